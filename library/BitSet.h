#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace VEDURIZEDUDIVOZIVO {

// A fixed number of bits, all clear at first, in two levels: a word of bits
// is read only when a bit of the summary says it holds one, and its memory,
// from calloc, is never touched before. So a large set with few bits set
// costs little more than its summary.
class BitSet {
public:
    BitSet() = default;
    explicit BitSet(std::uint64_t count)
        : words(Allocate((count + 63) / 64)), summary(Allocate((count + 4095) / 4096)), count(count)
    {
    }

    bool Test(std::uint64_t index) const
    {
        return SummaryBit(index >> 6) && ((words[index >> 6] >> (index & 63)) & 1) != 0;
    }
    // Safe from several threads at once. A bit already set is not written
    // again: threads that share a cache line then only read it.
    void Set(std::uint64_t index)
    {
        SetIn(words[index >> 6], std::uint64_t{1} << (index & 63));
        SetIn(summary[index >> 12], std::uint64_t{1} << ((index >> 6) & 63));
    }
    std::uint64_t Count() const { return count; }
    std::uint64_t WordCount() const { return (count + 63) / 64; }
    // The bits of word w; a word the summary says is empty is not read.
    std::uint64_t Word(std::uint64_t w) const { return SummaryBit(w) ? words[w] : 0; }

    // The first set bit at or after index, or Count() when there is none.
    std::uint64_t Next(std::uint64_t index) const
    {
        while (index < count) {
            const std::uint64_t w = index >> 6;
            // The next word that holds a bit, from the summary.
            const std::uint64_t marks = summary[w >> 6] >> (w & 63);
            if (marks == 0) {
                index = ((w | 63) + 1) << 6;
                continue;
            }
            const std::uint64_t next = w + static_cast<std::uint64_t>(__builtin_ctzll(marks));
            const std::uint64_t rest = next == w ? words[w] >> (index & 63) : words[next];
            if (rest == 0) {
                index = (next + 1) << 6;
                continue;
            }
            const std::uint64_t found = (next == w ? index : next << 6) + static_cast<std::uint64_t>(__builtin_ctzll(rest));
            return found < count ? found : count;
        }
        return count;
    }

private:
    static void SetIn(std::uint64_t& word, std::uint64_t bit)
    {
        std::atomic_ref<std::uint64_t> shared(word);
        if ((shared.load(std::memory_order_relaxed) & bit) == 0) {
            shared.fetch_or(bit, std::memory_order_relaxed);
        }
    }

    bool SummaryBit(std::uint64_t w) const { return ((summary[w >> 6] >> (w & 63)) & 1) != 0; }

    struct Free {
        void operator()(std::uint64_t* block) const { std::free(block); }
    };
    static std::uint64_t* Allocate(std::uint64_t wordCount)
    {
        void* block = std::calloc(wordCount == 0 ? 1 : static_cast<std::size_t>(wordCount), sizeof(std::uint64_t));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<std::uint64_t*>(block);
    }

    std::unique_ptr<std::uint64_t[], Free> words;
    std::unique_ptr<std::uint64_t[], Free> summary;  // a bit for each word that holds one
    std::uint64_t count = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
