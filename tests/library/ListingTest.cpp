/*
 * Tests how a Listing lays out lines through a syntax: the label column, the offset field with and
 * without a base address, filler tabs after the operands, the comment that can carry the offset,
 * and JSON lines. LayOut copies a run's two passes. A survey listing measures the longest
 * operands, which sets the syntax's operands width, and a second listing then writes through an
 * OutputBuffer into a StringSink. The DecoderRange tests decode Jaguar bytes through
 * riduru_test::Decode to check how start and end offsets are bounded by the file.
 */
#include <algorithm>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/TextFormat.h"
#include "isa/RunConfig.h"
#include "listing/Listing.h"
#include "output/LabelTable.h"
#include "syntax/Syntaxes.h"

using namespace VEDURIZEDUDIVOZIVO;
using riduru_test::Visible;

namespace {

RunConfig Config(bool offsetInComment, std::uint32_t baseAddress = 0, std::int32_t startOffset = 0)
{
    RunConfig config;
    // The range maps offsets to shown addresses: with base 0x1000 and start 0x100, offset 0x124
    // shows as 00001024.
    config.range = Range::Of(0x10000000, startOffset, 0, baseAddress, 0);
    config.offsetInComment = offsetInComment;
    return config;
}

struct Added {
    std::int32_t offset;
    std::string mnemonic;
    std::string operands;
    std::string comment;
};

// Lines through a listing as a run sends them: once to measure, once to
// write; each line carries the label the table has for its address.
std::string LayOut(const LabelTable* labels, const RunConfig& config, const std::vector<Added>& lines,
                   ListingFormat format = ListingFormat::Text)
{
    const auto syntax = CreateSyntax(format, config);
    const auto add = [&](Listing& listing) {
        for (const Added& line : lines) {
            ListingLine added;
            added.offset = line.offset;
            added.mnemonic = line.mnemonic;
            added.operands = line.operands;
            added.comment = line.comment;
            // The label is looked up by the address the range gives the offset, not by the offset
            // itself. Without a table, every line gets an empty label.
            const std::string label = labels != nullptr ? labels->LabelText(config.range.AddressOf(line.offset)) : "";
            added.label = label;
            listing.AddLine(added);
        }
    };
    // The second argument tells the listing whether it has a label column at all.
    Listing survey(*syntax, labels != nullptr);
    add(survey);
    // The written pass pads to this width, so the survey must see every line before anything is
    // written.
    syntax->SetOperandsWidth(survey.MaxOperandsLength());
    StringSink sink;
    OutputBuffer out(&sink, 64);
    Listing listing(*syntax, labels != nullptr);
    // WriteTo is set before the lines are added, and the lines then reach out as they are added.
    listing.WriteTo(out);
    add(listing);
    // Hands on whatever the buffer still holds once the last line is in.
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
    LabelTable labels;
    labels.GetOrAddLabel(0x100);  // LBL0000 elsewhere
    labels.GetOrAddLabel(0x24);   // LBL0001 on the line
    const std::string text = LayOut(&labels, Config(true),
                                    {{0x30, "ADDIU", Operands(21), ""}, {0x24, "BNE", Operands(13), "C"},
                                     {0x28, "BNE", Operands(13), "C"}});
    // An unlabelled line starts with three tabs, and a labelled one with the label, a colon and
    // one tab. With the offset in the comment, every line ends with a semicolon, the eight-digit
    // offset, a tab and a space, even when the comment is empty.
    const std::string expected =
        "\t\t\tADDIU\t\t" + Operands(21) + "\t\t; 00000030\t \n"
        "LBL0001:\tBNE\t\t\t" + Operands(13) + "\t\t\t\t; 00000024\t C\n"
        "\t\t\tBNE\t\t\t" + Operands(13) + "\t\t\t\t; 00000028\t C\n";
    EXPECT_EQ(text, expected) << Visible(text);
}

TEST(Listing, OffsetFirstWithBaseAddress)
{
    LabelTable labels;
    const std::string text =
        LayOut(&labels, Config(false, 0x1000, 0x100),
               {{0x124, "ADDIU", Operands(16), ""}, {0x124, "ADDIU", Operands(16), "C"}, {0x128, "LONGER", Operands(21), ""}});
    // With the offset first, the address comes first, then the offset in parentheses when a base
    // is set. A line with no comment ends at its operands, with no fillers.
    const std::string expected =
        "00001024 (00000124)\t\t\t\tADDIU\t\t" + Operands(16) + "\n"
        "00001024 (00000124)\t\t\t\tADDIU\t\t" + Operands(16) + "\t\t;  C\n"
        "00001028 (00000128)\t\t\t\tLONGER\t\t" + Operands(21) + "\n";
    EXPECT_EQ(text, expected) << Visible(text);
}

TEST(Listing, OffsetInCommentWithBaseAddress)
{
    LabelTable labels;
    const std::string text =
        LayOut(&labels, Config(true, 0x1000, 0x100), {{0x124, "ADDIU", Operands(16), "C"}, {0x128, "X", Operands(21), ""}});
    const std::string expected =
        "\t\t\tADDIU\t\t" + Operands(16) + "\t\t; 00001024 (00000124)\t C\n"
        "\t\t\tX\t\t\t" + Operands(21) + "\t\t; 00001028 (00000128)\t \n";
    EXPECT_EQ(text, expected) << Visible(text);
}

TEST(Listing, HuntListingHasNoLabelColumn)
{
    // Without a label table there is no label column; the three tabs are those of the empty
    // mnemonic.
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
    // Every line puts two tabs plus its fillers between the operands and the comment field.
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
    // The shown address is base plus offset minus start, wrapping at 32 bits. Base 0xffffffff with
    // offset 2 shows 00000001, and base 0x80010000 with start 0x40 and offset 0x44 shows 80010004.
    // Base 0 drops the parenthesised offset; base 1 already keeps it.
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
    // Addresses wrap from 0xfffffffc to 0 between the second and the third line.
    LabelTable labels;
    labels.GetOrAddLabel(0);
    labels.GetOrAddLabel(0xFFFFFFFCu);
    std::vector<Added> lines;
    for (const std::int32_t offset : {0, 4, 8, 12, 4, 0, 8}) {
        lines.push_back({offset, "NOP", "", ""});
    }
    // Base 0xfffffff8 maps offset 4 to 0xfffffffc and offset 8 to 0, the two labelled addresses.
    // Each repeat of an offset shows the same label, whatever the order of the lines.
    const std::string text = LayOut(&labels, Config(false, 0xFFFFFFF8u), lines);
    EXPECT_EQ(text,
              "fffffff8 (00000000)\t\t\t\tNOP\t\t\t\n"
              "fffffffc (00000004)\tLBL0001:\tNOP\t\t\t\n"
              "00000000 (00000008)\tLBL0000:\tNOP\t\t\t\n"
              "00000004 (0000000c)\t\t\t\tNOP\t\t\t\n"
              "fffffffc (00000004)\tLBL0001:\tNOP\t\t\t\n"
              "fffffff8 (00000000)\t\t\t\tNOP\t\t\t\n"
              "00000000 (00000008)\tLBL0000:\tNOP\t\t\t\n")
        << Visible(text);
}

TEST(Listing, EmptyListingWritesNothing)
{
    LabelTable labels;
    // With no lines, not even a line feed is written.
    EXPECT_EQ(LayOut(&labels, Config(true), {}), "");
}

TEST(Listing, FormatLineGivesOneLineWithoutItsLineFeed)
{
    const RunConfig config = Config(true);
    ListingLine line;
    line.offset = 0x24;
    line.mnemonic = "BNE";
    line.operands = "R4, R5, LBL0000";
    line.comment = "C";
    line.label = "LBL0000";
    const auto text = CreateSyntax(ListingFormat::Text, config);
    text->SetOperandsWidth(21);
    // FormatLine gives the text a listing would write, without its line feed. A width of 21 puts
    // three tabs after these 15-character operands.
    EXPECT_EQ(Listing(*text, true).FormatLine(line), "LBL0000:\tBNE\t\t\tR4, R5, LBL0000\t\t\t; 00000024\t C");
    const auto json = CreateSyntax(ListingFormat::JsonLines, config);
    // Through the JSON lines syntax the same line becomes one object, with offset and address in
    // decimal and no padding.
    EXPECT_EQ(Listing(*json, true).FormatLine(line),
              "{\"offset\":36,\"address\":36,\"label\":\"LBL0000\",\"mnemonic\":\"BNE\",\"operands\":\"R4, R5, "
              "LBL0000\",\"comment\":\"C\"}");
}

TEST(Listing, MnemonicTabsAndEmptyTexts)
{
    // A four-letter mnemonic gets two tabs and an empty one three, so a line with no texts keeps
    // its tabs.
    EXPECT_EQ(LayOut(nullptr, Config(false), {{2, "JUMP", "(R5)", ""}, {4, "", "", ""}}),
              "00000002\tJUMP\t\t(R5)\n00000004\t\t\t\t\n");
}

TEST(Listing, LongListingsAreHandedOnInPieces)
{
    std::vector<Added> lines;
    const std::string comment(99, 'c');
    // Thirty thousand lines of over a hundred characters each are written through the buffered
    // output; every line must arrive whole.
    for (std::int32_t i = 0; i < 30000; ++i) {
        lines.push_back({i, "MNEM", std::to_string(i), comment});
    }
    const std::string text = LayOut(nullptr, Config(false), lines);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30000);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "00000000\tMNEM\t\t0\t\t\t;  " + comment + "\n");
    // 0x752f is 29999, the last offset.
    EXPECT_NE(text.find("0000752f\tMNEM\t\t29999\t\t;  "), std::string::npos);
}

namespace {

struct Walked {
    std::int32_t offset;
    std::string mnemonic;
    std::string operands;
    std::string comment;
};

// The lines a Jaguar listing of bytes gives over a range: 16-bit words, so
// that every even offset starts a line.
std::vector<Walked> Walk(const std::vector<std::uint8_t>& bytes, std::int32_t start, std::int32_t end)
{
    std::vector<Walked> lines;
    // Core 1 is kGpu in the Jaguar test support's numbering.
    for (const riduru_test::Line& line : riduru_test::Decode(1, bytes, start, end).lines) {
        lines.push_back({line.offset, line.mnemonic, line.operands, line.comment});
    }
    return lines;
}

}  // namespace

TEST(DecoderRange, EndOffsetZeroOrNegativeMeansEndOfFile)
{
    // Eight bytes make four 16-bit words. An end of 0 or below runs to the file's end, and the
    // range 2 to 6 lists the words at 2 and 4 but not 6.
    const auto bytes = riduru_test::Bytes({0, 1, 0, 2, 0, 3, 0, 4});
    EXPECT_EQ(Walk(bytes, 0, 0).size(), 4u);
    EXPECT_EQ(Walk(bytes, 0, -5).size(), 4u);
    const auto lines = Walk(bytes, 2, 6);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].offset, 2);
    EXPECT_EQ(lines[1].offset, 4);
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
    // A start at or past the file's size, a negative start and an empty file all give no lines.
    EXPECT_TRUE(Walk(bytes, 5, 0).empty());
    EXPECT_TRUE(Walk(bytes, 6, 0).empty());
    EXPECT_TRUE(Walk(bytes, -2, 4).empty());
    EXPECT_TRUE(Walk(bytes, 0x7fffffff, 0).empty());
    EXPECT_TRUE(Walk({}, 0, 0).empty());
}
