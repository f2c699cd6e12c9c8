#pragma once

#include <algorithm>
#include <cstdint>

namespace VEDURIZEDUDIVOZIVO {

// The stretch of a file a run lists, and the addresses its bytes are shown
// at. Everything that turns a file offset into an address, or asks where the
// listing stops, asks here: the rule is written once.
//
// The start offset sits at the base address; without a base (or with base 0)
// an address is the file offset itself. The listing stops at the end offset
// when one is given (above 0), else at the end of the file, and never beyond
// the file; an instruction that starts before the end is listed whole, so a
// run reads up to `beyond` bytes past the end, within the file.
class Range {
public:
    Range() = default;

    // endOffset 0 or less: the end of the file. A negative start lists nothing.
    static constexpr Range Of(std::int64_t fileSize, std::int64_t start, std::int64_t endOffset,
                              std::uint32_t base, unsigned beyond)
    {
        Range range;
        range.fileSize = std::max<std::int64_t>(fileSize, 0);
        range.start = start;
        const std::int64_t end = endOffset > 0 ? endOffset : range.fileSize;
        range.end = start < 0 ? start : std::max(start, std::min(end, range.fileSize));
        range.base = base;
        range.hasBase = base != 0;
        range.beyond = beyond;
        range.addressOfZero = base != 0 ? base - static_cast<std::uint32_t>(start) : 0;
        return range;
    }

    // The same where the start's address is known whatever it is, 0 too: the
    // code of an executable, at the address its header gives.
    static constexpr Range At(std::int64_t fileSize, std::int64_t start, std::int64_t endOffset, std::uint32_t base,
                              unsigned beyond)
    {
        Range range = Of(fileSize, start, endOffset, base, beyond);
        range.hasBase = true;
        range.addressOfZero = base - static_cast<std::uint32_t>(start);
        return range;
    }

    constexpr std::int64_t Start() const { return start; }
    constexpr std::int64_t End() const { return end; }
    constexpr std::int64_t FileSize() const { return fileSize; }
    constexpr bool Empty() const { return start >= end; }
    // Whether a base address was given: the offset field then shows addresses.
    constexpr bool HasBase() const { return hasBase; }
    constexpr std::uint32_t Base() const { return base; }

    // The bytes a run reads: the range and what its last instruction takes.
    constexpr std::int64_t LoadStart() const { return std::max<std::int64_t>(start, 0); }
    constexpr std::int64_t LoadEnd() const { return std::max(LoadStart(), std::min(end + beyond, fileSize)); }

    // The address a file offset is shown at, and the label key of a line there.
    constexpr std::uint32_t AddressOf(std::int64_t offset) const
    {
        return addressOfZero + static_cast<std::uint32_t>(offset);
    }
    // The file offset an address stands on, when it stands in the first 4 GiB.
    constexpr std::int64_t OffsetOf(std::uint32_t address) const { return address - addressOfZero; }
    constexpr bool Contains(std::int64_t offset) const { return offset >= start && offset < end; }
    constexpr bool ContainsAddress(std::uint32_t address) const { return Contains(OffsetOf(address)); }

private:
    std::int64_t fileSize = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint32_t base = 0;
    bool hasBase = false;
    unsigned beyond = 0;
    std::uint32_t addressOfZero = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
