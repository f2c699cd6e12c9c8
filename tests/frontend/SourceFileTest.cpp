// The source file read as a run reads it, changed between its size and its
// bytes: the message says what happened.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "RunError.h"
#include "SourceFile.h"
#include "TestSupport.h"

using namespace riduru;
namespace fs = std::filesystem;

namespace {

// The message of the read of [from, to) of source.
std::string ReadError(const SourceFile& source, std::int64_t from, std::int64_t to)
{
    try {
        source.Read(from, to);
    } catch (const RunError& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(SourceFile, AChangeWhileReadSaysWhatHappened)
{
    const fs::path dir = riduru_test::MakeTempDir();
    const fs::path path = dir / "code.bin";
    riduru_test::WriteFile(path, std::string(64, 'x'));
    {
        const SourceFile source(path.c_str());
        EXPECT_EQ(source.Read(0, 64).View().size(), 64u);
        fs::resize_file(path, 40);
        const std::string shrank = ReadError(source, 0, 64);
        EXPECT_NE(shrank.find("ends at byte 40, short of the 64 bytes its size says: it shrank"), std::string::npos)
            << shrank;
        fs::resize_file(path, 80);
        const std::string grew = ReadError(source, 16, 64);
        EXPECT_NE(grew.find("holds more than the 64 bytes its size says: it grew"), std::string::npos) << grew;
    }
    // The read past the size fails: the run fails with it.
    const SourceFile memory("/proc/self/mem");
    const std::string error = ReadError(memory, 0, 0);
    EXPECT_NE(error.find("cannot read source file '/proc/self/mem' past the 0 bytes its size says: "), std::string::npos)
        << error;
    fs::remove_all(dir);
}
