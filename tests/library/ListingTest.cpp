#include <algorithm>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "LabelTable.h"
#include "Listing.h"
#include "TestSupport.h"

using namespace VEDURIZEDUDIVOZIVO;
using riduru_test::Visible;

namespace {

RunConfig Config(bool offsetInComment, std::uint32_t baseAddress = 0, std::int32_t startOffset = 0)
{
    RunConfig config;
    config.offsetInComment = offsetInComment;
    config.baseAddress = baseAddress;
    config.startOffset = startOffset;
    return config;
}

std::string Text(const Listing& listing)
{
    std::ostringstream out;
    EXPECT_TRUE(listing.WriteTo(out));
    return out.str();
}

// Lines of the layout's worked examples: an operands text of n characters.
std::string Operands(std::size_t n)
{
    return std::string(n, 'x');
}

}  // namespace

TEST(Listing, DefaultLayoutWithAndWithoutALabel)
{
    LabelTable labels(0);
    labels.GetOrAddLabel(0x100);  // LBL0000 elsewhere
    labels.GetOrAddLabel(0x24);   // LBL0001 on the line
    Listing listing(&labels, Config(true));
    listing.AddLine(0x30, "ADDIU", Operands(21), "");
    listing.AddLine(0x24, "BNE", Operands(13), "C");
    listing.AddLine(0x28, "BNE", Operands(13), "C");
    const std::string expected =
        "\t\t\tADDIU\t\t" + Operands(21) + "\t\t; 00000030\t \n"
        "LBL0001:\tBNE\t\t\t" + Operands(13) + "\t\t\t\t; 00000024\t C\n"
        "\t\t\tBNE\t\t\t" + Operands(13) + "\t\t\t\t; 00000028\t C\n";
    EXPECT_EQ(Text(listing), expected) << Visible(Text(listing));
}

TEST(Listing, OffsetFirstWithBaseAddress)
{
    LabelTable labels(0x1000);
    Listing listing(&labels, Config(false, 0x1000, 0x100));
    listing.AddLine(0x124, "ADDIU", Operands(16), "");
    listing.AddLine(0x124, "ADDIU", Operands(16), "C");
    listing.AddLine(0x128, "LONGER", Operands(21), "");
    const std::string expected =
        "00001024 (00000124)\t\t\t\tADDIU\t\t" + Operands(16) + "\n"
        "00001024 (00000124)\t\t\t\tADDIU\t\t" + Operands(16) + "\t\t;  C\n"
        "00001028 (00000128)\t\t\t\tLONGER\t\t" + Operands(21) + "\n";
    EXPECT_EQ(Text(listing), expected) << Visible(Text(listing));
}

TEST(Listing, OffsetInCommentWithBaseAddress)
{
    LabelTable labels(0x1000);
    Listing listing(&labels, Config(true, 0x1000, 0x100));
    listing.AddLine(0x124, "ADDIU", Operands(16), "C");
    listing.AddLine(0x128, "X", Operands(21), "");
    const std::string expected =
        "\t\t\tADDIU\t\t" + Operands(16) + "\t\t; 00001024 (00000124)\t C\n"
        "\t\t\tX\t\t\t" + Operands(21) + "\t\t; 00001028 (00000128)\t \n";
    EXPECT_EQ(Text(listing), expected) << Visible(Text(listing));
}

TEST(Listing, HuntListingHasNoLabelColumn)
{
    Listing listing(nullptr, Config(true));
    listing.AddLine(0, "", Operands(37), "");
    EXPECT_EQ(Text(listing), "\t\t\t" + Operands(37) + "\t\t; 00000000\t \n");
}

TEST(Listing, FillerTabsFollowTheLongestOperands)
{
    // Longest operands 21: 13 characters get two fillers, 16 none (a multiple
    // of four), 20 none (n = 0 after the adjustment), 21 none.
    Listing listing(nullptr, Config(false));
    for (const std::size_t n : {21u, 13u, 16u, 20u, 0u, 1u}) {
        listing.AddLine(0, "NOP", Operands(n), "c");
    }
    const std::string expected =
        "00000000\tNOP\t\t\t" + Operands(21) + "\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(13) + "\t\t\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(16) + "\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(20) + "\t\t;  c\n"
        "00000000\tNOP\t\t\t" + "\t\t\t\t\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(1) + "\t\t\t\t\t\t\t;  c\n";
    EXPECT_EQ(Text(listing), expected) << Visible(Text(listing));
    EXPECT_EQ(listing.MaxOperandsLength(), 21u);
}

TEST(Listing, OffsetFieldForSmallNegativeAndHighBases)
{
    struct Case {
        std::uint32_t base;
        std::int32_t start;
        std::int32_t offset;
        const char* field;
    };
    const Case cases[] = {
        {0, 0, 0x10, "00000010\t"},
        {1, 0, 0x10, "00000011 (00000010)\t"},
        {0xBFC00000u, 0, 0x10, "bfc00010 (00000010)\t"},
        {0x80010000u, 0x40, 0x44, "80010004 (00000044)\t"},
        {0xFFFFFFFFu, 0, 0x2, "00000001 (00000002)\t"},
    };
    for (const Case& c : cases) {
        Listing listing(nullptr, Config(false, c.base, c.start));
        listing.AddLine(c.offset, "NOP", "", "");
        EXPECT_EQ(Text(listing), std::string(c.field) + "NOP\t\t\t\n") << c.base;
    }
}

TEST(Listing, LabelsShowWhateverTheOrderOfLinesAndAcrossTheTopOfTheAddressSpace)
{
    // Keys wrap from 0xfffffffc to 0 between the second and the third line.
    LabelTable labels(0xFFFFFFF8u);
    labels.GetOrAddLabel(8);  // key 0
    labels.GetOrAddLabel(4);  // key 0xfffffffc
    Listing listing(&labels, Config(false));
    for (const std::int32_t offset : {0, 4, 8, 12, 4, 0, 8}) {
        listing.AddLine(offset, "NOP", "", "");
    }
    const std::string text = Text(listing);
    EXPECT_EQ(text,
              "00000000\t\t\t\tNOP\t\t\t\n"
              "00000004\tLBL0001:\tNOP\t\t\t\n"
              "00000008\tLBL0000:\tNOP\t\t\t\n"
              "0000000c\t\t\t\tNOP\t\t\t\n"
              "00000004\tLBL0001:\tNOP\t\t\t\n"
              "00000000\t\t\t\tNOP\t\t\t\n"
              "00000008\tLBL0000:\tNOP\t\t\t\n")
        << Visible(text);
}

TEST(Listing, EmptyListingWritesNothing)
{
    LabelTable labels(0);
    Listing listing(&labels, Config(true));
    EXPECT_EQ(Text(listing), "");
}

TEST(Listing, MnemonicTabsAndStoredTexts)
{
    Listing listing(nullptr, Config(false));
    listing.AddLine(2, "JUMP", "(R5)", "");
    listing.AddLine(4, "", "", "");
    EXPECT_EQ(Text(listing), "00000002\tJUMP\t\t(R5)\n00000004\t\t\t\t\n");
    const ListingLine line = listing.Line(0);
    EXPECT_EQ(line.offset, 2);
    EXPECT_EQ(line.mnemonic, "JUMP");
    EXPECT_EQ(line.operands, "(R5)");
    EXPECT_EQ(line.comment, "");
}

TEST(Listing, ManyLinesSpanStorageBlocks)
{
    Listing listing(nullptr, Config(false));
    const std::string comment(99, 'c');
    for (std::int32_t i = 0; i < 300000; ++i) {
        listing.AddLine(i, "MNEM", std::to_string(i), comment);
    }
    ASSERT_EQ(listing.LineCount(), 300000u);
    for (const std::int32_t i : {0, 4095, 4096, 4097, 266239, 266240, 266241, 299999}) {
        const ListingLine line = listing.Line(static_cast<std::size_t>(i));
        EXPECT_EQ(line.offset, i);
        EXPECT_EQ(line.operands, std::to_string(i));
        EXPECT_EQ(line.comment, comment);
        EXPECT_EQ(line.mnemonic, "MNEM");
    }
    std::ostringstream out;
    ASSERT_TRUE(listing.WriteTo(out));
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 300000);
    EXPECT_NE(text.find("\tMNEM\t\t299999\t"), std::string::npos);
}

namespace {

std::string Numbered(int i)
{
    std::string name = "M";
    name += std::to_string(i);
    return name;
}

}  // namespace

TEST(Listing, KeepsEveryDistinctMnemonicEvenBeyondTwoHundredFiftyFive)
{
    Listing listing(nullptr, Config(false));
    std::string reused = "SAME";
    for (int i = 0; i < 600; ++i) {
        listing.AddLine(i, Numbered(i), "", "");
        // The same address holding another text is still told apart.
        reused[0] = static_cast<char>('A' + i % 26);
        listing.AddLine(i, reused, "op", "c");
    }
    listing.AddLine(600, std::string_view{}, "", "");
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(listing.Line(2 * i).mnemonic, Numbered(i));
        reused[0] = static_cast<char>('A' + i % 26);
        EXPECT_EQ(listing.Line(2 * i + 1).mnemonic, reused);
        EXPECT_EQ(listing.Line(2 * i + 1).operands, "op");
        EXPECT_EQ(listing.Line(2 * i + 1).comment, "c");
    }
    EXPECT_EQ(listing.Line(1200).mnemonic, "");
}

namespace {

// A decoder of 16-bit words that lists each word's value: enough to exercise
// the range rule and the end-of-file line without a real instruction set.
class WordDecoder : public Decoder {
public:
    using Decoder::Decoder;
    void Disassemble(const RunConfig& config) override
    {
        const std::int64_t end = BeginRange(config);
        for (std::int64_t offset = config.startOffset; offset < end; offset += 2) {
            currentOffset = static_cast<std::int32_t>(offset);
            std::uint16_t word = 0;
            if (!image.Read16(offset, word)) {
                AddIncompleteLine(offset);
                break;
            }
            listing->AddLine(currentOffset, "DC.W", std::to_string(word), "");
        }
    }
    void Hunt(const RunConfig& config) override { BeginRange(config); }
};

std::vector<ListingLine> Walk(const std::vector<std::uint8_t>& bytes, std::int32_t start, std::int32_t end,
                              std::int32_t* rangeLength = nullptr)
{
    static std::vector<std::unique_ptr<Listing>> keep;
    RunConfig config;
    config.image = bytes;
    config.imageSize = static_cast<std::int32_t>(bytes.size());
    config.startOffset = start;
    config.endOffset = end;
    keep.push_back(std::make_unique<Listing>(nullptr, config));
    WordDecoder decoder(nullptr, keep.back().get());
    decoder.Disassemble(config);
    if (rangeLength != nullptr) {
        *rangeLength = decoder.RangeLength();
    }
    std::vector<ListingLine> lines;
    for (std::size_t i = 0; i < keep.back()->LineCount(); ++i) {
        lines.push_back(keep.back()->Line(i));
    }
    return lines;
}

}  // namespace

TEST(DecoderRange, EndOffsetZeroOrNegativeMeansEndOfFile)
{
    const auto bytes = riduru_test::Bytes({0, 1, 0, 2, 0, 3, 0, 4});
    std::int32_t length = 0;
    EXPECT_EQ(Walk(bytes, 0, 0, &length).size(), 4u);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(Walk(bytes, 0, -5, &length).size(), 4u);
    EXPECT_EQ(length, 8);
    const auto lines = Walk(bytes, 2, 6, &length);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].offset, 2);
    EXPECT_EQ(lines[1].offset, 4);
    EXPECT_EQ(length, 4);
}

TEST(DecoderRange, NothingOutsideTheFileIsRead)
{
    const auto bytes = riduru_test::Bytes({0, 1, 0, 2, 0x3c});
    // An end beyond the file stops at the file's end; the odd byte left is
    // listed on its own.
    auto lines = Walk(bytes, 0, 100);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].mnemonic, "DC.B");
    EXPECT_EQ(lines[2].operands, "$3c");
    EXPECT_EQ(lines[2].comment, "Incomplete instruction at end of file");
    EXPECT_TRUE(Walk(bytes, 5, 0).empty());
    EXPECT_TRUE(Walk(bytes, 6, 0).empty());
    EXPECT_TRUE(Walk(bytes, -2, 4).empty());
    EXPECT_TRUE(Walk(bytes, 0x7fffffff, 0).empty());
    EXPECT_TRUE(Walk({}, 0, 0).empty());
}
