#include <gtest/gtest.h>

#include "CoreTable.h"
#include "LabelTable.h"
#include "Listing.h"

using namespace VEDURIZEDUDIVOZIVO;

TEST(CoreTable, FindCoreComparesWholeNamesExactly)
{
    EXPECT_EQ(FindCore("R3000"), 0);
    EXPECT_EQ(FindCore("JRISCG"), 1);
    EXPECT_EQ(FindCore("JRISCD"), 2);
    for (const char* text : {"r3000", "R300", "R3000 ", "", "JRISC", "jriscd"}) {
        EXPECT_EQ(FindCore(text), -1) << text;
    }
}

TEST(CoreTable, CreateDecoderBuildsEachCoreAndRejectsOtherIds)
{
    RunConfig config;
    LabelTable labels(0);
    Listing listing(&labels, config);
    for (std::int32_t id = 0; id < 3; ++id) {
        const auto decoder = CreateDecoder(id, &labels, &listing);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->RangeLength(), 0);
        EXPECT_EQ(decoder->CurrentOffset(), 0);
    }
    for (const std::int32_t id : {-1, 3, 1000}) {
        try {
            CreateDecoder(id, &labels, &listing);
            ADD_FAILURE() << "no exception for id " << id;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Unimplemented core");
        }
    }
}

TEST(CoreTable, LibraryVersion)
{
    EXPECT_EQ(LibraryVersion(), "00.00.10");
}
