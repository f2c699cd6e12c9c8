#pragma once

#include <cstdint>
#include <span>

namespace VEDURIZEDUDIVOZIVO {

// What one run is given. The run driver fills it once; decoders read the
// image and the offsets, the listing and label table take the base address
// and the offset placement.
struct RunConfig {
    std::span<const std::uint8_t> image;  // the whole source file as loaded
    std::int32_t imageSize = 0;           // bytes loaded
    std::int32_t startOffset = 0;         // first instruction to decode
    std::int32_t endOffset = 0;           // 0 or less: the end of the file
    std::uint32_t baseAddress = 0;        // address of the start offset; full 32-bit range
    std::int32_t coreId = -1;
    bool offsetInComment = true;          // false: the offset field starts the line
};

}  // namespace VEDURIZEDUDIVOZIVO
