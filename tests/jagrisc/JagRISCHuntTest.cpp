/*
 * Tests the hunt mode of riduru_test::Decode on both cores, which lists only the offsets where a
 * JR word is directly followed by a NOP word. The HuntCase rows pin down which words are read:
 * their alignment, the range ends, the file's end and bad starts. Every match becomes the same
 * fixed line apart from its offset, and the listing test checks how such lines are written in two
 * text layouts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "JagRISCTestSupport.h"
#include "TestSupport.h"

namespace {

using jagrisc_test::kCores;
using jagrisc_test::Offsets;
using riduru_test::Bytes;
using riduru_test::Decode;
using riduru_test::Line;

// Bytes are scanned from start up to end, where end 0 means the whole file; offsets lists the JR
// offsets expected to match.
struct HuntCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::int32_t start;
    std::int32_t end;
    std::vector<std::int32_t> offsets;
};

// Only the top six bits of a word count, so 0xD7FF still reads as JR. Words are read at start +
// 2k, so a pair at odd offsets is found only from an odd start. The JR must start before end while
// its NOP may lie past it, but both must lie wholly inside the file.
const HuntCase kHuntCases[] = {
    {"one pair", Bytes({0xD4, 0x00, 0xE4, 0x00}), 0, 0, {0}},
    {"low ten bits ignored", Bytes({0xD7, 0xFF, 0xE7, 0xFF}), 0, 0, {0}},
    {"JR without NOP", Bytes({0xD4, 0x00, 0x00, 0x00, 0x00, 0x00}), 0, 0, {}},
    {"NOP before JR", Bytes({0xE4, 0x00, 0xD4, 0x00, 0x00, 0x00}), 0, 0, {}},
    {"pairs back to back", Bytes({0xD4, 0x00, 0xE4, 0x00, 0xD4, 0x00, 0xE4, 0x00}), 0, 0, {0, 4}},
    {"JR before a pair", Bytes({0xD4, 0x00, 0xD4, 0x00, 0xE4, 0x00}), 0, 0, {2}},
    {"odd pair, even start", Bytes({0x00, 0xD4, 0x00, 0xE4, 0x00, 0x00}), 0, 0, {}},
    {"odd pair, odd start", Bytes({0x00, 0xD4, 0x00, 0xE4, 0x00, 0x00}), 1, 5, {1}},
    {"even pair, odd start", Bytes({0xD4, 0x00, 0xE4, 0x00, 0x00, 0x00}), 1, 0, {}},
    {"NOP beyond the end offset", Bytes({0x00, 0x00, 0xD4, 0x00, 0xE4, 0x00, 0x00, 0x00}), 0, 3, {2}},
    {"NOP at the end offset", Bytes({0x00, 0x00, 0xD4, 0x00, 0xE4, 0x00, 0x00, 0x00}), 0, 4, {2}},
    {"JR at the end offset", Bytes({0x00, 0x00, 0xD4, 0x00, 0xE4, 0x00, 0x00, 0x00}), 0, 2, {}},
    {"JR in the last word", Bytes({0xE4, 0x00, 0xD4, 0x00}), 0, 0, {}},
    {"NOP cut by the file's end", Bytes({0xD4, 0x00, 0xE4}), 0, 0, {}},
    {"odd JR in the last word", Bytes({0x00, 0xD4, 0x00, 0xE4}), 1, 0, {}},
    {"end beyond the file", Bytes({0xD4, 0x00, 0xE4, 0x00}), 0, 100, {0}},
    {"start at the end", Bytes({0xD4, 0x00, 0xE4, 0x00}), 4, 0, {}},
    {"negative start", Bytes({0xD4, 0x00, 0xE4, 0x00}), -2, 0, {}},
    {"empty file", {}, 0, 0, {}},
};

TEST(JagRISCHunt, JrFollowedByNop)
{
    for (const HuntCase& c : kHuntCases) {
        for (const std::int32_t core : kCores) {
            SCOPED_TRACE(testing::Message() << c.what << " " << jagrisc_test::CoreName(core));
            // The base is 0 and the last true selects the hunt.
            const auto result = Decode(core, c.bytes, c.start, c.end, 0, true);
            EXPECT_EQ(Offsets(result.lines), c.offsets);
            for (const Line& line : result.lines) {
                // A match carries "JRISC" as its mnemonic, the phrase in its operands field and an
                // empty comment.
                EXPECT_EQ(line, (Line{line.offset, "JRISC", "Possible code for JRISC", ""}));
            }
        }
    }
}

TEST(JagRISCHunt, ListingHasNoLabelColumn)
{
    const auto bytes = Bytes({0xD4, 0x00, 0xE4, 0x00, 0xD4, 0x00, 0xE4, 0x00});
    // In the default layout the offset follows "; " at the end of the line.
    EXPECT_EQ(Decode(jagrisc_test::kGpu, bytes, 0, 0, 0, true).text,
              "JRISC\t\tPossible code for JRISC\t\t; 00000000\t \n"
              "JRISC\t\tPossible code for JRISC\t\t; 00000004\t \n");
    // With the seventh argument false the address leads, so base 0x1000 plus offset 0 gives
    // "00001000 (00000000)", with the file offset in parentheses. In neither layout does a line
    // start with a label.
    EXPECT_EQ(Decode(jagrisc_test::kDsp, bytes, 0, 0, 0x1000, true, false).text,
              "00001000 (00000000)\tJRISC\t\tPossible code for JRISC\n"
              "00001004 (00000004)\tJRISC\t\tPossible code for JRISC\n");
}

}  // namespace
