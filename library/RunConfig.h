#pragma once

#include <cstdint>
#include <span>

namespace VEDURIZEDUDIVOZIVO {

// What one run is given. The run driver fills it once; decoders read the
// image and the offsets, the listing and label table take the addresses and
// the offset placement.
struct RunConfig {
    // The bytes of the file that the run reads: the range and the few bytes an
    // instruction at its end may take beyond it. image[0] is the file's byte
    // at imageOffset; offsets everywhere else are file offsets.
    std::span<const std::uint8_t> image;
    std::int64_t imageOffset = 0;
    std::int32_t imageSize = 0;           // the file's size
    std::int32_t startOffset = 0;         // first instruction to decode
    std::int32_t endOffset = 0;           // 0 or less: the end of the file
    std::uint32_t baseAddress = 0;        // address of the start offset; full 32-bit range
    std::int32_t coreId = -1;
    bool offsetInComment = true;          // false: the offset field starts the line
    bool littleEndian = false;            // R3000 words least significant byte first
    bool complete = false;                // R3000: every MIPS I instruction, not the classic fallbacks

    // The one address model: the address a file offset is shown at, and the
    // key of a label on it, is AddressBase() + offset. The start offset sits
    // at the base address; without a base, addresses are file offsets.
    std::uint32_t AddressBase() const
    {
        return baseAddress != 0 ? baseAddress - static_cast<std::uint32_t>(startOffset) : 0;
    }
    std::uint32_t AddressOf(std::int64_t offset) const
    {
        return AddressBase() + static_cast<std::uint32_t>(offset);
    }
};

}  // namespace VEDURIZEDUDIVOZIVO
