#pragma once

// The R3000 group tests' cases and how they decode one word in process.

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace r3000_test {

// A word and the line it must give.
struct Case {
    std::uint32_t word;
    std::string mnemonic;
    std::string operands;
    std::string comment;
};

inline std::ostream& operator<<(std::ostream& out, const Case& c)
{
    char word[16];
    std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(c.word));
    return out << word << " " << c.mnemonic;
}

// The decoder's own options: --complete and --endian=little.
struct Mode {
    bool complete = false;
    bool littleEndian = false;
};
inline constexpr Mode kClassic{false, false};
inline constexpr Mode kComplete{true, false};

// The words least significant byte first.
inline std::vector<std::uint8_t> Reversed(const std::vector<std::uint8_t>& bigEndian)
{
    std::vector<std::uint8_t> bytes(bigEndian);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

// A listing in process, as the run driver makes it: the image from
// startOffset on, startOffset at baseAddress.
inline riduru_test::Decoded Decode(const std::vector<std::uint8_t>& bytes, Mode mode, std::int32_t startOffset = 0,
                                   std::uint32_t baseAddress = 0)
{
    auto config = VEDURIZEDUDIVOZIVO::RunConfig::ForImage(bytes, 0, startOffset, 0, baseAddress);  // R3000
    config.complete = mode.complete;
    config.littleEndian = mode.littleEndian;
    return riduru_test::Run(config);
}

// The word at file offset 256 of an image with base address 0x1000, so that
// the first label a word records is LBL0000; stored in the mode's byte order.
inline riduru_test::Line DecodeAt256(std::uint32_t word, Mode mode = kClassic)
{
    std::vector<std::uint8_t> image(256, 0);
    const auto bytes = riduru_test::Words32({word});
    image.insert(image.end(), bytes.begin(), bytes.end());
    const auto run = Decode(mode.littleEndian ? Reversed(image) : image, mode, 256, 0x1000);
    EXPECT_EQ(run.lines.size(), 1u);
    return run.lines.empty() ? riduru_test::Line{} : run.lines.front();
}

}  // namespace r3000_test
