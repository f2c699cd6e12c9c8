#include <gtest/gtest.h>

#include "LabelTable.h"

using namespace VEDURIZEDUDIVOZIVO;

TEST(LabelTable, NumbersInOrderOfFirstRegistrationAndReusesKeys)
{
    LabelTable table(0);
    EXPECT_EQ(table.GetOrAddLabel(0x100), 0);
    EXPECT_EQ(table.GetOrAddLabel(0x40), 1);
    EXPECT_EQ(table.GetOrAddLabel(0x100), 0);
    EXPECT_EQ(table.Labels().size(), 2u);
    EXPECT_EQ(table.LabelText(0x100), "LBL0000");
    EXPECT_EQ(table.LabelText(0x40), "LBL0001");
}

TEST(LabelTable, KeysAddTheBaseAddress)
{
    LabelTable table(0x1000);
    table.GetOrAddLabel(32);
    EXPECT_EQ(table.LabelText(0x1020), "LBL0000");
    EXPECT_EQ(table.LabelText(32), "");
    EXPECT_EQ(table.FindLabel(0x1020), (std::pair<std::uint32_t, std::int32_t>{0x1020, 0}));
}

TEST(LabelTable, KeysWrapAroundAtThirtyTwoBits)
{
    LabelTable table(0xFFFFFFF0u);
    table.GetOrAddLabel(0x20);
    EXPECT_EQ(table.LabelText(0x10), "LBL0000");
    // A decoder that forms a key in full hands over key minus base.
    LabelTable high(0xBFC00000u);
    high.GetOrAddLabel(0x00000400u - 0xBFC00000u);
    EXPECT_EQ(high.LabelText(0x400), "LBL0000");
}

TEST(LabelTable, MissingLabelsGiveEmptyTextAndFindLabelThrows)
{
    LabelTable table(0);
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
    LabelTable table(0);
    for (std::uint32_t i = 0; i <= 0x10000; ++i) {
        table.GetOrAddLabel(i * 4);
    }
    EXPECT_EQ(table.LabelText(10 * 4), "LBL000a");
    EXPECT_EQ(table.LabelText(16 * 4), "LBL0010");  // the seventeenth label
    EXPECT_EQ(table.LabelText(0xFFFF * 4), "LBLffff");
    EXPECT_EQ(table.LabelText(0x10000 * 4), "LBL10000");
    // The index keeps every key findable after growing many times.
    for (std::uint32_t i = 0; i <= 0x10000; i += 977) {
        EXPECT_EQ(table.Lookup(i * 4), static_cast<std::int32_t>(i));
    }
}
