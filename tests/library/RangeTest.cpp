// The one place offsets become addresses and the end of a listing is set;
// and the two-level bit set that marks the lines carrying a label.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/BitSet.h"
#include "base/Range.h"

using namespace VEDURIZEDUDIVOZIVO;

TEST(Range, TheEndIsTheEndOffsetOrTheFileWhicheverComesFirst)
{
    struct Case {
        std::int64_t fileSize, start, endOffset;
        std::int64_t end, loadEnd;  // with 3 bytes read beyond the end
    };
    const Case cases[] = {
        {100, 0, 0, 100, 100},   // no end offset: the file's end
        {100, 0, -5, 100, 100},  // a negative end offset too
        {100, 4, 40, 40, 43},    // an instruction at the end may take 3 bytes more
        {100, 4, 99, 99, 100},   // but never beyond the file
        {100, 4, 500, 100, 100}, // an end beyond the file stops at its end
        {100, 100, 0, 100, 100}, // a start at the end lists nothing
        {100, -4, 0, -4, 0},     // a negative start lists nothing and reads nothing
    };
    for (const Case& c : cases) {
        const Range range = Range::Of(c.fileSize, c.start, c.endOffset, 0, 3);
        EXPECT_EQ(range.End(), c.end) << c.start << " " << c.endOffset;
        EXPECT_EQ(range.LoadEnd(), c.loadEnd) << c.start << " " << c.endOffset;
        EXPECT_EQ(range.Empty(), c.start >= c.end);
    }
}

TEST(Range, TheStartSitsAtTheBaseAddressAndAddressesWrap)
{
    struct Case {
        std::uint32_t base;
        std::int64_t start, offset;
        std::uint32_t address;
    };
    const Case cases[] = {
        {0, 0x20, 0x24, 0x24},                   // no base: addresses are offsets
        {0x1000, 0x100, 0x124, 0x1024},          // the start offset maps to the base
        {0xBFC00000u, 0, 0x10, 0xBFC00010u},
        {0xFFFFFFFFu, 0, 0x2, 0x1},              // wrap-around at 32 bits
        {0x80010000u, 0x40, 0x3c, 0x8000fffcu},  // before the start
    };
    for (const Case& c : cases) {
        const Range range = Range::Of(0x1000, c.start, 0, c.base, 0);
        EXPECT_EQ(range.AddressOf(c.offset), c.address) << c.base;
        EXPECT_EQ(range.OffsetOf(c.address), c.offset) << c.base;
        EXPECT_EQ(range.HasBase(), c.base != 0);
    }
    const Range range = Range::Of(0x1000, 0x100, 0x200, 0x80000000u, 0);
    EXPECT_TRUE(range.ContainsAddress(0x80000000u));
    EXPECT_TRUE(range.ContainsAddress(0x800000FFu));
    EXPECT_FALSE(range.ContainsAddress(0x80000100u));
    EXPECT_FALSE(range.ContainsAddress(0x7FFFFFFFu));
}

TEST(BitSet, SetTestRankAndNextAcrossWordsAndSummaries)
{
    // Bits chosen to sit at the edges of 64-bit words and of the 4096-bit
    // stretches one summary word covers, with long empty runs between.
    const std::vector<std::uint64_t> bits{0, 1, 63, 64, 4095, 4096, 4097, 9000, 262143, 262144, 300000};
    BitSet set(300001);
    for (const std::uint64_t bit : bits) {
        set.Set(bit);
        set.Set(bit);  // setting twice changes nothing
    }
    EXPECT_EQ(set.CountRanks(), bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        EXPECT_TRUE(set.Test(bits[i])) << bits[i];
        EXPECT_EQ(set.Rank(bits[i]), i) << bits[i];
        EXPECT_EQ(set.Next(bits[i]), bits[i]);
        const std::uint64_t after = i + 1 < bits.size() ? bits[i + 1] : set.Count();
        EXPECT_EQ(set.Next(bits[i] + 1), after) << bits[i];
    }
    for (const std::uint64_t clear : {2u, 62u, 65u, 4094u, 8999u, 100000u, 262145u}) {
        EXPECT_FALSE(set.Test(clear)) << clear;
    }
    // An empty set: nothing found from anywhere.
    BitSet empty(5000);
    EXPECT_EQ(empty.CountRanks(), 0u);
    EXPECT_EQ(empty.Next(0), empty.Count());
    EXPECT_FALSE(empty.Test(4999));
}
