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
// costs little more than its summary. Once all bits are set, Rank counts the
// bits below an index; the count before each word sits beside its bits, so
// that a lookup far away costs one cache line.
class BitSet {
public:
    BitSet() = default;
    explicit BitSet(std::uint64_t count)
        : words(Allocate<Word>((count + 63) / 64)), summary(Allocate<std::uint64_t>((count + 4095) / 4096)),
          count(count)
    {
    }

    bool Test(std::uint64_t index) const
    {
        return SummaryBit(index >> 6) && ((words[index >> 6].bits >> (index & 63)) & 1) != 0;
    }

    // Safe from several threads at once. A bit already set is not written
    // again: threads that share a cache line then only read it.
    void Set(std::uint64_t index)
    {
        SetIn(words[index >> 6].bits, std::uint64_t{1} << (index & 63));
        SetIn(summary[index >> 12], std::uint64_t{1} << ((index >> 6) & 63));
    }

    std::uint64_t Count() const { return count; }

    // Asks for the cache line of index's word ahead of a Test or Rank.
    void Prefetch(std::uint64_t index) const { __builtin_prefetch(&words[index >> 6]); }

    // Counts the bits before every word that holds one; returns all bits set.
    std::uint64_t CountRanks()
    {
        std::uint64_t before = 0;
        for (std::uint64_t w = NextWord(0); w < WordCount(); w = NextWord(w + 1)) {
            words[w].rankBefore = static_cast<std::uint32_t>(before);
            before += CountBits(words[w].bits);
        }
        return before;
    }
    // The number of bits set below index, which is set; after CountRanks.
    std::uint64_t Rank(std::uint64_t index) const
    {
        const Word& word = words[index >> 6];
        return word.rankBefore + CountBits(word.bits & ((std::uint64_t{1} << (index & 63)) - 1));
    }

    // The first set bit at or after index, or Count() when there is none.
    std::uint64_t Next(std::uint64_t index) const
    {
        while (index < count) {
            const std::uint64_t w = NextWord(index >> 6);
            if (w >= WordCount()) {
                return count;
            }
            const std::uint64_t rest = w == index >> 6 ? words[w].bits >> (index & 63) : words[w].bits;
            if (rest != 0) {
                const std::uint64_t found =
                    (w == index >> 6 ? index : w << 6) + static_cast<std::uint64_t>(__builtin_ctzll(rest));
                return found < count ? found : count;
            }
            index = (w + 1) << 6;
        }
        return count;
    }

private:
    struct Word {
        std::uint64_t bits;
        std::uint64_t rankBefore;  // bits set in the words before, by CountRanks
    };

    std::uint64_t WordCount() const { return (count + 63) / 64; }

    // The first word at or after w that the summary marks, or WordCount().
    std::uint64_t NextWord(std::uint64_t w) const
    {
        while (w < WordCount()) {
            const std::uint64_t marks = summary[w >> 6] >> (w & 63);
            if (marks != 0) {
                return w + static_cast<std::uint64_t>(__builtin_ctzll(marks));
            }
            w = (w | 63) + 1;
        }
        return WordCount();
    }

    bool SummaryBit(std::uint64_t w) const { return ((summary[w >> 6] >> (w & 63)) & 1) != 0; }

    static void SetIn(std::uint64_t& word, std::uint64_t bit)
    {
        std::atomic_ref<std::uint64_t> shared(word);
        if ((shared.load(std::memory_order_relaxed) & bit) == 0) {
            shared.fetch_or(bit, std::memory_order_relaxed);
        }
    }

    // Bits set in a word, without relying on a popcount instruction.
    static std::uint64_t CountBits(std::uint64_t word)
    {
        word = word - ((word >> 1) & 0x5555555555555555u);
        word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
        word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return (word * 0x0101010101010101u) >> 56;
    }

    struct Free {
        void operator()(void* block) const { std::free(block); }
    };
    template <typename T>
    static T* Allocate(std::uint64_t items)
    {
        void* block = std::calloc(items == 0 ? 1 : static_cast<std::size_t>(items), sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }

    std::unique_ptr<Word[], Free> words;
    std::unique_ptr<std::uint64_t[], Free> summary;  // a bit for each word that holds one
    std::uint64_t count = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
