// The real binary over small R3000 images, whole output compared byte for
// byte with golden files under tests/e2e/golden (RIDURU_REGENERATE=1
// rewrites them; review the diff).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(RIDURU_SOURCE_DIR) / "samples" / "r3000-boot.bin";

// A few words with labels of every kind, then three bytes of an unfinished
// word.
std::vector<std::uint8_t> LabelImage()
{
    auto image = riduru_test::Words32({
        0x40086000,  // 0: MFC0 R8, SR
        0x3c098001,  // 4: LUI R9, $8001
        0x10650002,  // 8: BEQ forward to 20
        0x08004007,  // 12: J to 0x8001001c, file offset 28
        0x00000000,  // 16: delay slot
        0x1465fffc,  // 20: BNE back to 8
        0x40856000,  // 24: MTC0 R5, SR
        0x8c650124,  // 28: LW
        0x0483ffff,  // 32: BGEZL to itself
        0x0460ff00,  // 36: BLTZ to below the start of the file
        0xa5280010,  // 40: SH
    });
    image.insert(image.end(), {0x3c, 0x1d, 0x00});
    return image;
}

struct GoldenRun {
    std::string golden;
    std::vector<std::string> options;  // after s <file> c R3000
    bool sample;                       // the sample image, else LabelImage
};

void PrintTo(const GoldenRun& run, std::ostream* out)
{
    *out << run.golden;
}

class R3000Golden : public testing::TestWithParam<GoldenRun> {};

TEST_P(R3000Golden, MatchesTheGoldenListing)
{
    const GoldenRun& run = GetParam();
    const fs::path dir = riduru_test::MakeTempDir();
    const fs::path image = dir / "image.bin";
    if (run.sample) {
        fs::copy_file(kSample, image);
    } else {
        riduru_test::WriteFile(image, LabelImage());
    }
    std::vector<std::string> args{"s", "image.bin", "c", "R3000"};
    args.insert(args.end(), run.options.begin(), run.options.end());
    const auto outcome = riduru_test::RunRiduru(args, dir);
    fs::remove_all(dir);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    riduru_test::ExpectGolden(run.golden, outcome.out);
}

INSTANTIATE_TEST_SUITE_P(R3000, R3000Golden, testing::Values(
    GoldenRun{"r3000-boot.txt", {"b", "0xBFC00000"}, true},
    GoldenRun{"r3000-boot-O.txt", {"b", "0xBFC00000", "O"}, true},
    GoldenRun{"r3000-labels-O.txt", {"b", "0x80010000", "O"}, false},
    GoldenRun{"r3000-range.txt", {"S", "8", "E", "36"}, false}),
    [](const testing::TestParamInfo<GoldenRun>& info) {
        std::string name = info.param.golden.substr(0, info.param.golden.find('.'));
        for (char& c : name) {
            c = c == '-' ? '_' : c;
        }
        return name;
    });

TEST(R3000Binary, HuntIsOneLine)
{
    const fs::path dir = riduru_test::MakeTempDir();
    riduru_test::WriteFile(dir / "image.bin", LabelImage());
    const auto outcome = riduru_test::RunRiduru({"s", "image.bin", "c", "R3000", "H", "S", "8"}, dir);
    fs::remove_all(dir);
    EXPECT_EQ(riduru_test::Visible(outcome.out),
              riduru_test::Visible("\t\t\tHunt is not implemented for this core\t\t; 00000000\t \n"));
}

}  // namespace
