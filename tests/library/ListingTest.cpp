#include <algorithm>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "LabelTable.h"
#include "Listing.h"
#include "TestSupport.h"
#include "TextFormat.h"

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

struct Added {
    std::int32_t offset;
    std::string mnemonic;
    std::string operands;
    std::string comment;
};

// Lines through a listing as a run sends them: once to measure, once to write.
std::string LayOut(const LabelTable* labels, const RunConfig& config, const std::vector<Added>& lines,
                   ListingFormat format = ListingFormat::Text)
{
    Listing survey(labels, config, format);
    for (const Added& line : lines) {
        survey.AddLine(line.offset, line.mnemonic, line.operands, line.comment);
    }
    StringSink sink;
    OutputBuffer out(&sink, 64);
    Listing listing(labels, config, format);
    listing.WriteTo(out, survey.MaxOperandsLength());
    for (const Added& line : lines) {
        listing.AddLine(line.offset, line.mnemonic, line.operands, line.comment);
    }
    out.Flush();
    return sink.text;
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
    const std::string text = LayOut(&labels, Config(true),
                                    {{0x30, "ADDIU", Operands(21), ""}, {0x24, "BNE", Operands(13), "C"},
                                     {0x28, "BNE", Operands(13), "C"}});
    const std::string expected =
        "\t\t\tADDIU\t\t" + Operands(21) + "\t\t; 00000030\t \n"
        "LBL0001:\tBNE\t\t\t" + Operands(13) + "\t\t\t\t; 00000024\t C\n"
        "\t\t\tBNE\t\t\t" + Operands(13) + "\t\t\t\t; 00000028\t C\n";
    EXPECT_EQ(text, expected) << Visible(text);
}

TEST(Listing, OffsetFirstWithBaseAddress)
{
    LabelTable labels(0x1000 - 0x100);
    const std::string text =
        LayOut(&labels, Config(false, 0x1000, 0x100),
               {{0x124, "ADDIU", Operands(16), ""}, {0x124, "ADDIU", Operands(16), "C"}, {0x128, "LONGER", Operands(21), ""}});
    const std::string expected =
        "00001024 (00000124)\t\t\t\tADDIU\t\t" + Operands(16) + "\n"
        "00001024 (00000124)\t\t\t\tADDIU\t\t" + Operands(16) + "\t\t;  C\n"
        "00001028 (00000128)\t\t\t\tLONGER\t\t" + Operands(21) + "\n";
    EXPECT_EQ(text, expected) << Visible(text);
}

TEST(Listing, OffsetInCommentWithBaseAddress)
{
    LabelTable labels(0x1000 - 0x100);
    const std::string text =
        LayOut(&labels, Config(true, 0x1000, 0x100), {{0x124, "ADDIU", Operands(16), "C"}, {0x128, "X", Operands(21), ""}});
    const std::string expected =
        "\t\t\tADDIU\t\t" + Operands(16) + "\t\t; 00001024 (00000124)\t C\n"
        "\t\t\tX\t\t\t" + Operands(21) + "\t\t; 00001028 (00000128)\t \n";
    EXPECT_EQ(text, expected) << Visible(text);
}

TEST(Listing, HuntListingHasNoLabelColumn)
{
    EXPECT_EQ(LayOut(nullptr, Config(true), {{0, "", Operands(37), ""}}),
              "\t\t\t" + Operands(37) + "\t\t; 00000000\t \n");
}

TEST(Listing, FillerTabsFollowTheLongestOperands)
{
    // Longest operands 21: 13 characters get two fillers, 16 none (a multiple
    // of four), 20 none (n = 0 after the adjustment), 21 none.
    std::vector<Added> lines;
    for (const std::size_t n : {21u, 13u, 16u, 20u, 0u, 1u}) {
        lines.push_back({0, "NOP", Operands(n), "c"});
    }
    const std::string text = LayOut(nullptr, Config(false), lines);
    const std::string expected =
        "00000000\tNOP\t\t\t" + Operands(21) + "\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(13) + "\t\t\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(16) + "\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(20) + "\t\t;  c\n"
        "00000000\tNOP\t\t\t" + "\t\t\t\t\t\t;  c\n"
        "00000000\tNOP\t\t\t" + Operands(1) + "\t\t\t\t\t\t\t;  c\n";
    EXPECT_EQ(text, expected) << Visible(text);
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
        EXPECT_EQ(LayOut(nullptr, Config(false, c.base, c.start), {{c.offset, "NOP", "", ""}}),
                  std::string(c.field) + "NOP\t\t\t\n")
            << c.base;
    }
}

TEST(Listing, LabelsShowWhateverTheOrderOfLinesAndAcrossTheTopOfTheAddressSpace)
{
    // Keys wrap from 0xfffffffc to 0 between the second and the third line.
    LabelTable labels(0xFFFFFFF8u);
    labels.GetOrAddLabel(8);  // key 0
    labels.GetOrAddLabel(4);  // key 0xfffffffc
    std::vector<Added> lines;
    for (const std::int32_t offset : {0, 4, 8, 12, 4, 0, 8}) {
        lines.push_back({offset, "NOP", "", ""});
    }
    const std::string text = LayOut(&labels, Config(false), lines);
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
    EXPECT_EQ(LayOut(&labels, Config(true), {}), "");
}

TEST(Listing, FormatLineGivesOneLineWithoutItsLineFeed)
{
    LabelTable labels(0);
    labels.GetOrAddLabel(0x24);
    Listing listing(&labels, Config(true));
    listing.MeasureOperands(21);
    ListingLine line;
    line.offset = 0x24;
    line.mnemonic = "BNE";
    line.operands = "R4, R5, LBL0000";
    line.comment = "C";
    EXPECT_EQ(listing.FormatLine(line), "LBL0000:\tBNE\t\t\tR4, R5, LBL0000\t\t\t; 00000024\t C");
    EXPECT_EQ(Listing(&labels, Config(true), ListingFormat::JsonLines).FormatLine(line),
              "{\"offset\":36,\"address\":36,\"label\":\"LBL0000\",\"mnemonic\":\"BNE\",\"operands\":\"R4, R5, "
              "LBL0000\",\"comment\":\"C\"}");
}

TEST(Listing, MnemonicTabsAndEmptyTexts)
{
    EXPECT_EQ(LayOut(nullptr, Config(false), {{2, "JUMP", "(R5)", ""}, {4, "", "", ""}}),
              "00000002\tJUMP\t\t(R5)\n00000004\t\t\t\t\n");
}

TEST(Listing, LongListingsAreHandedOnInPieces)
{
    std::vector<Added> lines;
    const std::string comment(99, 'c');
    for (std::int32_t i = 0; i < 30000; ++i) {
        lines.push_back({i, "MNEM", std::to_string(i), comment});
    }
    const std::string text = LayOut(nullptr, Config(false), lines);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30000);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "00000000\tMNEM\t\t0\t\t\t;  " + comment + "\n");
    EXPECT_NE(text.find("0000752f\tMNEM\t\t29999\t\t;  "), std::string::npos);
}

namespace {

// A decoder of 16-bit words that lists each word's value: enough to exercise
// the range rule and the end-of-file line without a real instruction set.
class WordDecoder : public Decoder {
public:
    WordDecoder(LabelTable* labelTable, Listing* listing) : Decoder(labelTable, listing, 2) {}
    void Hunt(const RunConfig& config) override { BeginRange(config); }

protected:
    Instruction DecodeAt(std::int64_t offset) const override
    {
        Instruction instruction;
        instruction.offset = offset;
        std::uint16_t word = 0;
        if (image.Read16(offset, word)) {
            instruction.size = 2;
            instruction.word = word;
            instruction.mnemonic = "DC.W";
            instruction.operandsBound = 5;
        }
        return instruction;
    }
    void DescribeRow(const Instruction& instruction, std::string_view, LineText* operands,
                     LineText* comment) const override
    {
        if (operands != nullptr) {
            FormatText(*operands, "%d", {instruction.word});
        }
        if (comment != nullptr) {
            comment->Clear();
        }
    }
};

struct Walked {
    std::int32_t offset;
    std::string mnemonic;
    std::string operands;
    std::string comment;
};

std::vector<Walked> Walk(const std::vector<std::uint8_t>& bytes, std::int32_t start, std::int32_t end,
                         std::int32_t* rangeLength = nullptr)
{
    RunConfig config;
    config.image = bytes;
    config.imageSize = static_cast<std::int32_t>(bytes.size());
    config.startOffset = start;
    config.endOffset = end;
    OutputBuffer out;
    Listing listing(nullptr, config);
    listing.WriteTo(out, 0);
    std::vector<Walked> lines;
    listing.Observe([&lines](const ListingLine& line) {
        lines.push_back({line.offset, std::string(line.mnemonic), std::string(line.operands), std::string(line.comment)});
    });
    WordDecoder decoder(nullptr, &listing);
    decoder.Disassemble(config);
    if (rangeLength != nullptr) {
        *rangeLength = decoder.RangeLength();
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
