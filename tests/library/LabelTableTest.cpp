/*
 * Tests LabelTable. Labels are numbered in order of first registration, reused when an address
 * repeats, and named LBL with at least four lowercase hex digits. LabelText gives an empty text
 * and FindLabel throws for an address without a label. ExpectLines and NoteTarget prepare keys
 * ahead of numbering without using up numbers, including line ranges that wrap past the top of the
 * address space.
 */
#include <gtest/gtest.h>

#include "output/LabelTable.h"

using namespace VEDURIZEDUDIVOZIVO;

TEST(LabelTable, NumbersInOrderOfFirstRegistrationAndReusesKeys)
{
    LabelTable table;
    EXPECT_EQ(table.GetOrAddLabel(0x100), 0);
    EXPECT_EQ(table.GetOrAddLabel(0x40), 1);
    // A repeated key returns its first number and adds nothing, so Count stays 2.
    EXPECT_EQ(table.GetOrAddLabel(0x100), 0);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.LabelText(0x100), "LBL0000");
    EXPECT_EQ(table.LabelText(0x40), "LBL0001");
}

TEST(LabelTable, KeysAreAddresses)
{
    LabelTable table;
    table.GetOrAddLabel(0x1020);
    EXPECT_EQ(table.LabelText(0x1020), "LBL0000");
    // Only the exact address has a label; 0x20, which shares the low bits of 0x1020, misses.
    EXPECT_EQ(table.LabelText(0x20), "");
    EXPECT_EQ(table.FindLabel(0x1020), (std::pair<std::uint32_t, std::int32_t>{0x1020, 0}));
}

TEST(LabelTable, MissingLabelsGiveEmptyTextAndFindLabelThrows)
{
    LabelTable table;
    EXPECT_EQ(table.LabelText(0), "");
    EXPECT_THROW(table.FindLabel(0), LabelNotFoundException);
    try {
        table.FindLabel(4);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Label not found");
    }
}

TEST(LabelTable, NamesAreHexadecimalWithAtLeastFourDigits)
{
    LabelTable table;
    // Registers 65537 keys numbered 0 to 0x10000, so the last name needs a fifth digit.
    for (std::uint32_t i = 0; i <= 0x10000; ++i) {
        table.GetOrAddLabel(i * 4);
    }
    EXPECT_EQ(table.LabelText(10 * 4), "LBL000a");
    EXPECT_EQ(table.LabelText(16 * 4), "LBL0010");  // the seventeenth label
    EXPECT_EQ(table.LabelText(0xFFFF * 4), "LBLffff");
    EXPECT_EQ(table.LabelText(0x10000 * 4), "LBL10000");
    // The index keeps every key findable after growing many times.
    for (std::uint32_t i = 0; i <= 0x10000; i += 977) {
        // Stepping by 977 samples keys spread across the whole range.
        EXPECT_EQ(table.Lookup(i * 4), static_cast<std::int32_t>(i));
    }
}

TEST(LabelTable, LabelsOnLinesAndElsewhereShareOneNumbering)
{
    // Lines at 0x1100, 0x1104 ... 0x113c; targets noted before they are numbered.
    LabelTable table;
    table.ExpectLines(0x1100, 16, 4);
    // 0x1108 is noted twice and 0x1102 lies between two lines. Noting gives no number: the first
    // GetOrAddLabel still returns 0.
    for (const std::uint32_t key : {0x1108u, 0x1200u, 0x1100u, 0x1102u, 0x1108u}) {
        table.NoteTarget(key);
    }
    EXPECT_EQ(table.GetOrAddLabel(0x1108), 0);  // a line
    EXPECT_EQ(table.GetOrAddLabel(0x1200), 1);  // beyond the lines
    EXPECT_EQ(table.GetOrAddLabel(0x1102), 2);  // between two lines
    EXPECT_EQ(table.GetOrAddLabel(0x1108), 0);
    EXPECT_EQ(table.GetOrAddLabel(0x1100), 3);
    EXPECT_EQ(table.Lookup(0x1100), 3);
    // 0x1104 is a line that was never labelled, so Lookup gives -1.
    EXPECT_EQ(table.Lookup(0x1104), -1);
    EXPECT_EQ(table.LabelText(0x1102), "LBL0002");
    // A line key that was not noted still gets its label, and is found.
    EXPECT_EQ(table.GetOrAddLabel(0x113c), 4);
    EXPECT_EQ(table.Lookup(0x113c), 4);
    EXPECT_EQ(table.LabelText(0x1200), "LBL0001");
    EXPECT_EQ(table.Count(), 5);
}

TEST(LabelTable, LineKeysWrapAroundTheAddressSpace)
{
    LabelTable table;
    table.ExpectLines(0xFFFFFFF8u, 8, 2);  // 0xfffffff8 to 0x6
    table.NoteTarget(0x4);
    table.NoteTarget(0xFFFFFFFAu);
    // 0x4 is numbered first although 0xfffffffa comes before it on the lines, because registration
    // order decides numbers.
    EXPECT_EQ(table.GetOrAddLabel(0x4), 0);
    EXPECT_EQ(table.GetOrAddLabel(0xFFFFFFFAu), 1);
    EXPECT_EQ(table.LabelText(0x4), "LBL0000");
    EXPECT_EQ(table.LabelText(0xFFFFFFFAu), "LBL0001");
    EXPECT_EQ(table.LabelText(0x8), "");  // beyond the last line
}
