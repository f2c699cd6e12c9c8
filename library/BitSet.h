#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace VEDURIZEDUDIVOZIVO {

// A fixed number of bits, all clear at first. The memory comes from calloc,
// so the pages of a large set with few bits set are never touched.
class BitSet {
public:
    BitSet() = default;
    explicit BitSet(std::uint64_t count) : words(Allocate((count + 63) / 64)), count(count) {}

    bool Test(std::uint64_t index) const { return ((words[index >> 6] >> (index & 63)) & 1) != 0; }
    void Set(std::uint64_t index) { words[index >> 6] |= std::uint64_t{1} << (index & 63); }
    std::uint64_t Count() const { return count; }
    std::uint64_t WordCount() const { return (count + 63) / 64; }
    std::uint64_t Word(std::uint64_t index) const { return words[index]; }

    // The first set bit at or after index, or Count() when there is none.
    std::uint64_t Next(std::uint64_t index) const
    {
        while (index < count) {
            const std::uint64_t rest = words[index >> 6] >> (index & 63);
            if (rest != 0) {
                index += static_cast<std::uint64_t>(__builtin_ctzll(rest));
                return index < count ? index : count;
            }
            index = (index | 63) + 1;
        }
        return count;
    }

private:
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
    std::uint64_t count = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
