// The real binary on the two sample images, whole output compared with the
// files under tests/e2e/golden (RIDURU_REGENERATE=1 rewrites them).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// One run of the binary: the golden file to compare against, the sample under samples to read, and
// the arguments that follow the sample's path.
struct GoldenCase {
    const char* golden;
    const char* sample;
    std::vector<std::string> options;
};

// Every case passes "c" with JRISCG for the GPU sample or JRISCD for the DSP sample, then its own
// further options.
const GoldenCase kGoldenCases[] = {
    {"jrisc-gpu.txt", "jaguar-gpu.bin", {"c", "JRISCG"}},
    {"jrisc-gpu-base.txt", "jaguar-gpu.bin", {"c", "JRISCG", "b", "0xf03000"}},
    {"jrisc-gpu-O.txt", "jaguar-gpu.bin", {"c", "JRISCG", "O"}},
    {"jrisc-gpu-base-O.txt", "jaguar-gpu.bin", {"c", "JRISCG", "b", "0xf03000", "O"}},
    {"jrisc-gpu-hunt.txt", "jaguar-gpu.bin", {"c", "JRISCG", "H"}},
    {"jrisc-dsp.txt", "jaguar-dsp.bin", {"c", "JRISCD"}},
    {"jrisc-dsp-base.txt", "jaguar-dsp.bin", {"c", "JRISCD", "b", "0xf1b000"}},
    {"jrisc-dsp-O.txt", "jaguar-dsp.bin", {"c", "JRISCD", "O"}},
    {"jrisc-dsp-range-base-O.txt", "jaguar-dsp.bin", {"c", "JRISCD", "S", "6", "E", "0x18", "b", "0xf1b006", "O"}},
    {"jrisc-dsp-hunt-O.txt", "jaguar-dsp.bin", {"c", "JRISCD", "H", "O"}},
};

TEST(JagRISCGolden, SampleListings)
{
    const auto workDir = riduru_test::MakeTempDir();
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.golden);
        // The sample's path is built from RIDURU_SOURCE_DIR, so it resolves whatever directory the
        // test runs in.
        std::vector<std::string> args{"s", (std::filesystem::path(RIDURU_SOURCE_DIR) / "samples" / c.sample).string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto outcome = riduru_test::RunRiduru(args, workDir);
        // A case passes only with exit status 0, nothing on stderr, and stdout equal to the golden
        // text.
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        riduru_test::ExpectGolden(c.golden, outcome.out);
    }
    // EXPECT failures do not stop the loop, so the shared work folder is removed once all cases
    // have run.
    std::filesystem::remove_all(workDir);
}

}  // namespace
