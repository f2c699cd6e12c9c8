// The walk over the range, the end of the file, hunt mode, and the labels of
// branches and jumps as they show in operands, comments and the label column.

#include <cstdint>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using riduru_test::Decode;
using riduru_test::Decoded;
using riduru_test::Line;
using riduru_test::Words32;

constexpr std::int32_t kR3000 = 0;
constexpr std::uint32_t kNop = 0x00000000;

// The label column of every listed line, "" where it is empty (default
// layout: the label column starts each line).
std::vector<std::string> LabelColumn(const Decoded& decoded)
{
    std::vector<std::string> labels;
    std::istringstream text(decoded.text);
    for (std::string line; std::getline(text, line);) {
        labels.push_back(line.starts_with("\t\t\t") ? "" : line.substr(0, line.find(':')));
    }
    return labels;
}

std::vector<std::int32_t> Offsets(const Decoded& decoded)
{
    std::vector<std::int32_t> offsets;
    for (const Line& line : decoded.lines) {
        offsets.push_back(line.offset);
    }
    return offsets;
}

// ---- The walk ----

TEST(R3000Range, WholeFileWhenNoEndIsGiven)
{
    // 0x03e00008 is JR R31. With no end given, both words of the 8-byte file are listed.
    const auto decoded = Decode(kR3000, Words32({kNop, 0x03e00008}));
    EXPECT_EQ(Offsets(decoded), (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(decoded.lines[1].mnemonic, "JR");
}

TEST(R3000Range, StartAndEndSelectWordsByFileOffset)
{
    std::vector<std::uint32_t> words(8, kNop);
    words[4] = 0x03e00008;
    std::vector<std::uint8_t> image;
    for (const auto w : words) {
        const auto b = Words32({w});
        image.insert(image.end(), b.begin(), b.end());
    }
    // The JR sits at index 4, file offset 16. Start 16 and end 24 list the words at 16 and 20 but
    // not the one at 24, so the end is excluded.
    const auto decoded = Decode(kR3000, image, 16, 24);
    EXPECT_EQ(Offsets(decoded), (std::vector<std::int32_t>{16, 20}));
    EXPECT_EQ(decoded.lines[0].mnemonic, "JR");
}

TEST(R3000Range, AWordWhoseFirstByteIsBeforeTheEndIsDecodedWhole)
{
    // The end, 6, falls inside the word at 4, so that word is listed whole; the word at 8 starts
    // past the end and is left out.
    const auto decoded = Decode(kR3000, Words32({kNop, 0x03e00008, kNop}), 0, 6);
    EXPECT_EQ(Offsets(decoded), (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(decoded.lines[1].mnemonic, "JR");
}

TEST(R3000Range, AnEndBeyondTheFileStopsAtTheFile)
{
    EXPECT_EQ(Offsets(Decode(kR3000, Words32({kNop, kNop}), 0, 4096)), (std::vector<std::int32_t>{0, 4}));
}

TEST(R3000Range, NothingIsDecodedFromAStartAtOrBeyondTheEnd)
{
    // A start equal to the file size, one past it, or a negative start, and an empty image, each
    // give no lines.
    EXPECT_TRUE(Decode(kR3000, Words32({kNop, kNop}), 8).lines.empty());
    EXPECT_TRUE(Decode(kR3000, Words32({kNop, kNop}), 100).lines.empty());
    EXPECT_TRUE(Decode(kR3000, Words32({kNop, kNop}), -4, 8).lines.empty());
    EXPECT_TRUE(Decode(kR3000, {}).lines.empty());
}

TEST(R3000Range, WordsAreReadMostSignificantByteFirst)
{
    // The bytes read in file order give 0x24650124: opcode 9, rs = 3, rt = 5, immediate 0x124.
    const auto decoded = Decode(kR3000, riduru_test::Bytes({0x24, 0x65, 0x01, 0x24}));
    ASSERT_EQ(decoded.lines.size(), 1u);
    EXPECT_EQ(decoded.lines[0].operands, "R5, R3, $0124");
}

// ---- The end of the file ----

struct Tail {
    // The bytes left after the last whole word, and the DC.B operands they must give.
    std::vector<int> bytes;
    std::string operands;
};

// Test names say how many bytes are left, the same on every run.
void PrintTo(const Tail& tail, std::ostream* out)
{
    *out << tail.bytes.size() << " bytes left";
}

class R3000IncompleteWord : public testing::TestWithParam<Tail> {};

TEST_P(R3000IncompleteWord, IsListedAsBytesAndEndsTheWalk)
{
    const Tail& tail = GetParam();
    auto image = Words32({0x03e00008});
    // One to three bytes follow the JR. An end of 0 still lists the whole file, as the expected
    // offsets 0 and 4 show.
    for (const int b : tail.bytes) {
        image.push_back(static_cast<std::uint8_t>(b));
    }
    const auto decoded = Decode(kR3000, image, 0, 0, 0x1000);
    const std::vector<Line> expected{
        {0, "JR", "R31", "Jump to addr in R31 "},
        {4, "DC.B", tail.operands, "Incomplete instruction at end of file"},
    };
    EXPECT_EQ(decoded.lines, expected);
}

// The name lambda gives names like 3BytesLeft. They come from the byte count, so they stay the
// same from run to run.
INSTANTIATE_TEST_SUITE_P(R3000, R3000IncompleteWord, testing::Values(
    Tail{{0x3c}, "$3c"},
    Tail{{0x3c, 0x1d}, "$3c, $1d"},
    Tail{{0x3c, 0x1d, 0xff}, "$3c, $1d, $ff"}),
    [](const testing::TestParamInfo<Tail>& info) { return std::to_string(info.param.bytes.size()) + "BytesLeft"; });

TEST(R3000EndOfFile, AnUnalignedStartEndsInTheBytesLeft)
{
    // Start 2 reads bytes 00 00 03 e0 as the word 0x000003e0: function 0x20 with all registers 0,
    // and shift field (0x3e0 >> 6) & 31 = 15, hence the warning. The two bytes at 6 are left over.
    const auto decoded = Decode(kR3000, Words32({0x00000000, 0x03e00008}), 2);
    const std::vector<Line> expected{
        {2, "ADD", "R0, R0, R0", "R0 = R0 + R0 !! Bits 6-10 should be zero"},
        {6, "DC.B", "$00, $08", "Incomplete instruction at end of file"},
    };
    EXPECT_EQ(decoded.lines, expected);
}

TEST(R3000EndOfFile, ShowsInTheListingLikeAnyLine)
{
    const auto decoded = Decode(kR3000, riduru_test::Bytes({0x3c, 0x1d}), 0, 0, 0, false, false);
    EXPECT_EQ(riduru_test::Visible(decoded.text),
              riduru_test::Visible("00000000\t\t\t\tDC.B\t\t$3c, $1d\t\t;  Incomplete instruction at end of file\n"));
}

// ---- Hunt ----

TEST(R3000Hunt, IsOneLineAtOffsetZero)
{
    // With hunt on, the output is one line at offset 0 whatever the start: start 16 over six words
    // still lists nothing else.
    const auto decoded = Decode(kR3000, Words32({kNop, kNop, kNop, kNop, kNop, kNop}), 16, 0, 0x1000, true);
    EXPECT_EQ(decoded.lines, (std::vector<Line>{{0, "", "Hunt is not implemented for this core", ""}}));
    EXPECT_EQ(riduru_test::Visible(decoded.text),
              riduru_test::Visible("\t\t\tHunt is not implemented for this core\t\t; 00000ff0 (00000000)\t \n"));
}

// ---- Branch labels ----

TEST(R3000Labels, ForwardBackwardAndOwnLine)
{
    // Targets are the delay slot plus offset × 4. The BEQ at 0 reaches 4 + 8 = 12, the BGTZ at 8
    // reaches 12 - 4 = 8, the BNE at 12 reaches 16 - 16 = 0, and the BLTZ at 16 reaches 20 - 8 =
    // 12. Numbering by first use gives 12 LBL0000, 8 LBL0001 and 0 LBL0002.
    const auto decoded = Decode(kR3000, Words32({
        0x10650002,  // 0: BEQ forward to 12
        kNop,        // 4
        0x1c60ffff,  // 8: BGTZ to itself
        0x1465fffc,  // 12: BNE back to 0
        0x0460fffe,  // 16: BLTZ back to 12
    }));
    EXPECT_EQ(decoded.lines[0].operands, "R3, R5, LBL0000");
    EXPECT_EQ(decoded.lines[2].operands, "R3, LBL0001");
    EXPECT_EQ(decoded.lines[3].operands, "R3, R5, LBL0002");
    EXPECT_EQ(decoded.lines[4].comment, "Branch on R3 < 0 LBL0000");
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"LBL0002", "", "LBL0001", "LBL0000", ""}));
}

TEST(R3000Labels, NumbersFollowTheOrderOfFirstUseNotTheAddress)
{
    // Target 16 is first used, at offset 0, and becomes LBL0000; target 0 becomes LBL0001. The
    // BGEZ at 8 reaches 12 + 4 = 16 and reuses LBL0000, so offset 0 carries the higher number.
    const auto decoded = Decode(kR3000, Words32({
        0x10000003,  // 0: to 16
        0x1000fffe,  // 4: to 0
        0x04010001,  // 8: BGEZ to 16 again
        kNop,
        kNop,
    }));
    EXPECT_EQ(decoded.lines[0].operands, "R0, R0, LBL0000");
    EXPECT_EQ(decoded.lines[1].operands, "R0, R0, LBL0001");
    EXPECT_EQ(decoded.lines[2].operands, "R0, LBL0000");
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"LBL0001", "", "", "", "LBL0000"}));
}

TEST(R3000Labels, TargetsOutsideTheRangeAreNamedButShowOnNoLine)
{
    // Only offsets 4 and 8 are listed. The BEQ reaches 8 + 64 = 72, past the range, and the BLTZ
    // reaches 12 - 64, below zero. Both get names, but no listed line carries them.
    const auto decoded = Decode(kR3000, Words32({kNop, 0x10000010, 0x0460fff0, kNop}), 4, 12);
    EXPECT_EQ(decoded.lines[0].comment, "If R0 == R0 bra LBL0000");
    EXPECT_EQ(decoded.lines[1].comment, "Branch on R3 < 0 LBL0001");
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", ""}));
}

TEST(R3000Labels, ATargetBelowOffsetZeroWrapsAround)
{
    // At offset 0 with base 0, 0xfff0 targets 0xffffffc4.
    const auto decoded = Decode(kR3000, Words32({0x0460fff0, kNop}));
    EXPECT_EQ(decoded.lines[0], (Line{0, "BLTZ", "R3, LBL0000", "Branch on R3 < 0 LBL0000"}));
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", ""}));
}

TEST(R3000Labels, KeysAreTheBasePlusTheFileOffset)
{
    // BLTZ at 256 with base 0x1000 records 0x10c4: the line at file offset 0xc4.
    std::vector<std::uint8_t> image(256, 0);
    const auto word = Words32({0x0460fff0});
    image.insert(image.end(), word.begin(), word.end());
    const auto decoded = Decode(kR3000, image, 0, 0, 0x1000);
    const auto labels = LabelColumn(decoded);
    ASSERT_EQ(labels.size(), 65u);
    EXPECT_EQ(labels[0xc4 / 4], "LBL0000");
    EXPECT_EQ(decoded.lines[64].operands, "R3, LBL0000");
}

TEST(R3000Labels, BranchesWrapAroundTheTopOfTheAddressSpace)
{
    // Base 0xfffffff0: the BEQ at 0xfffffffc jumps over zero to 0x00000004,
    // file offset 0x14.
    const auto decoded = Decode(kR3000, Words32({kNop, kNop, kNop, 0x10000001, kNop, kNop}), 0, 0, 0xfffffff0);
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", "", "", "", "", "LBL0000"}));
}

TEST(R3000Labels, AHalfwordStoreRecordsNoLabel)
{
    // The SH's $0000 offset records no label; the only label is at 8, the target of the BEQ at 4
    // (8 + 0).
    const auto decoded = Decode(kR3000, Words32({0xa4650000, 0x10000000, kNop}), 0, 0, 0x1000);
    EXPECT_EQ(decoded.lines[0], (Line{0, "SH", "R5, $0000(R3)", "mem($0000 + R3) = R5"}));
    EXPECT_EQ(decoded.lines[1].operands, "R0, R0, LBL0000");
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", "", "LBL0000"}));
}

// ---- Jump labels: the target keeps the top four bits of the delay slot ----

TEST(R3000Jumps, WithALowBaseTheKeyIsTheTargetFieldTimesFour)
{
    // Target field 4 × 4 = 16, shown in hex as 10. With base 0 that is the line at index 4. The
    // JAL uses the same field and gets the same label.
    const auto decoded = Decode(kR3000, Words32({0x08000004, kNop, 0x0c000004, kNop, kNop}));
    EXPECT_EQ(decoded.lines[0], (Line{0, "J", "LBL0000", "Jump to LBL0000 (10)"}));
    EXPECT_EQ(decoded.lines[2], (Line{8, "JAL", "LBL0000", "Jump and Link to LBL0000 (10)"}));
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", "", "", "", "LBL0000"}));
}

TEST(R3000Jumps, KeepTheRegionOfAHighBase)
{
    // Base 0xbfc00000: target field 0x3f00004 gives 0xbfc00010, file offset 16.
    const auto decoded = Decode(kR3000, Words32({0x0bf00004, kNop, 0x0ff00004, kNop, kNop}), 0, 0, 0xbfc00000);
    EXPECT_EQ(decoded.lines[0], (Line{0, "J", "LBL0000", "Jump to LBL0000 (bfc00010)"}));
    EXPECT_EQ(decoded.lines[2], (Line{8, "JAL", "LBL0000", "Jump and Link to LBL0000 (bfc00010)"}));
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", "", "", "", "LBL0000"}));
}

TEST(R3000Jumps, TakeTheRegionOfTheDelaySlotNotOfTheJump)
{
    // The J at 0x0ffffffc has its delay slot at 0x10000000: the target is
    // 0x10000000 | 8, file offset 0x10.
    const auto decoded = Decode(kR3000, Words32({kNop, 0x08000002, kNop, kNop, kNop}), 0, 0, 0x0ffffff8);
    EXPECT_EQ(decoded.lines[1].comment, "Jump to LBL0000 (10000008)");
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", "", "", "", "LBL0000"}));
}

TEST(R3000Jumps, ATargetOutsideTheImageShowsOnNoLine)
{
    // Field 0x100 × 4 = 0x400, which lies below the base 0x1000, so the label has no line in the
    // image.
    const auto decoded = Decode(kR3000, Words32({0x08000100, kNop}), 0, 0, 0x1000);
    EXPECT_EQ(decoded.lines[0].comment, "Jump to LBL0000 (400)");
    EXPECT_EQ(LabelColumn(decoded), (std::vector<std::string>{"", ""}));
}

}  // namespace
