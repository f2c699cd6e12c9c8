#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"

namespace jagrisc_test {

inline constexpr std::int32_t kGpu = 1;
inline constexpr std::int32_t kDsp = 2;
inline constexpr std::int32_t kCores[] = {kGpu, kDsp};

inline const char* CoreName(std::int32_t core)
{
    return core == kGpu ? "JRISCG" : "JRISCD";
}

// Big-endian bytes of 16-bit words.
inline std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w));
    }
    return bytes;
}

inline std::vector<std::int32_t> Offsets(const std::vector<riduru_test::Line>& lines)
{
    std::vector<std::int32_t> offsets;
    for (const auto& line : lines) {
        offsets.push_back(line.offset);
    }
    return offsets;
}

}  // namespace jagrisc_test
