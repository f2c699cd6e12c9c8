/*
 * Checks the core table. FindCore maps exact core names to ids 0 to 2 and gives -1 for anything
 * else. CreateDecoder builds, for every entry of kCores, a decoder whose Step matches that entry,
 * and throws a runtime_error for other ids. LibraryVersion returns a fixed text.
 */
#include <gtest/gtest.h>

#include "cores/CoreTable.h"

using namespace VEDURIZEDUDIVOZIVO;

TEST(CoreTable, FindCoreComparesWholeNamesExactly)
{
    EXPECT_EQ(FindCore("R3000"), 0);
    EXPECT_EQ(FindCore("JRISCG"), 1);
    EXPECT_EQ(FindCore("JRISCD"), 2);
    // Lower case, a dropped character, a trailing space, the empty text and a bare prefix of both
    // Jaguar names all miss, so the match is exact.
    for (const char* text : {"r3000", "R300", "R3000 ", "", "JRISC", "jriscd"}) {
        EXPECT_EQ(FindCore(text), -1) << text;
    }
}

TEST(CoreTable, CreateDecoderBuildsEachCoreAndRejectsOtherIds)
{
    RunConfig config;
    for (const CoreEntry& core : kCores) {
        config.coreId = core.id;
        const auto decoder = CreateDecoder(config);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->Step(), core.step);
    }
    // -1 and 3 sit just outside the ids the table holds; 1000 is far beyond them.
    for (const std::int32_t id : {-1, 3, 1000}) {
        config.coreId = id;
        try {
            CreateDecoder(config);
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
