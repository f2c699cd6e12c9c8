// A PlayStation's byte order, and the window chosen by address
// (--start-address, --stop-address), through the real binary.
#include <cstdint>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

// The sample files come from the source tree through RIDURU_SOURCE_DIR, not from the test's
// temporary folder.
const fs::path kSamples = fs::path(RIDURU_SOURCE_DIR) / "samples";

// Each test gets a new temporary folder, removed afterwards. Run starts the binary with that
// folder, so relative names such as "big.bin" or "listing.txt" land there.
class AddressWindow : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Run(const std::vector<std::string>& args) { return RunRiduru(args, dir); }

    fs::path dir;
};

// Reverses the bytes inside each whole 4-byte word. Trailing bytes that do not fill a word are
// kept as they are, so 01 02 03 04 05 becomes 04 03 02 01 05. The vector is taken by value, so the
// caller's copy is unchanged.
std::vector<std::uint8_t> WordsSwapped(std::vector<std::uint8_t> bytes)
{
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

}  // namespace

// A PlayStation is little-endian, and so is the sample: --machine=playstation
// reads it so unless --endian says otherwise; the same words stored the other
// way list the same with --endian=big. Without the machine, big stays.
TEST_F(AddressWindow, APlayStationReadsLittleEndianUnlessTold)
{
    const std::string sample = (kSamples / "r3000-playstation.bin").string();
    // big.bin holds the same words as the sample, stored in the other byte order, so reading it as
    // big-endian should give the sample's listing.
    WriteFile(dir / "big.bin", WordsSwapped(ReadFileBytes(sample)));
    const std::vector<std::string> ps = {"c", "R3000", "b", "0x80010000", "--machine=playstation"};
    // Puts "s FILE" before the PlayStation options and any extra ones. Each run must exit with 0
    // and write nothing to standard error; the lambda returns standard output.
    const auto run = [&](const std::string& file, std::vector<std::string> more) {
        std::vector<std::string> args = {"s", file};
        args.insert(args.end(), ps.begin(), ps.end());
        args.insert(args.end(), more.begin(), more.end());
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        return outcome.out;
    };
    const std::string listing = run(sample, {});
    // These two texts appear only when the words are read in the sample's own byte order. They
    // anchor the comparisons that follow.
    EXPECT_NE(listing.find("R9 = mem($1070 + R8) (I_STAT)"), std::string::npos) << listing;
    EXPECT_NE(listing.find("RTPS"), std::string::npos) << listing;
    EXPECT_EQ(run(sample, {"--endian=little"}), listing);
    EXPECT_EQ(run("big.bin", {"--endian=big"}), listing);
    // Reading the sample as big-endian must change the listing, which shows that --endian wins
    // over the machine's default.
    EXPECT_NE(run(sample, {"--endian=big"}), listing);
    // Without --machine, an explicit big-endian run lists the same as the default, while
    // little-endian differs.
    const Outcome plain = Run({"s", sample, "c", "R3000", "--complete"});
    EXPECT_EQ(plain.out, Run({"s", sample, "c", "R3000", "--complete", "--endian=big"}).out);
    EXPECT_NE(plain.out, Run({"s", sample, "c", "R3000", "--complete", "--endian=little"}).out);
}

// A window by address lists what the same window by file offset lists, in a
// raw image through b and in an executable through its header's addresses.
TEST_F(AddressWindow, AddressesListAsTheirOffsets)
{
    const std::string boot = (kSamples / "r3000-boot.bin").string();
    const std::string exe = (kSamples / "r3000-compiled.exe").string();
    struct Case {
        std::vector<std::string> byAddress;
        std::vector<std::string> byOffset;
    };
    // Each case pairs an address window with the offset window expected to list the same. In the
    // first case, with base 0xBFC00000, start 0xBFC00020 is offset 0x20 and stop 0xBFC00040 is
    // offset 0x40. The offset run moves b to 0xBFC00020 because b is the address of the start
    // offset. The decimal 3217031292 is 0xBFC0007C, offset 0x7C. In the executable, 0x80010310
    // sits at offset 0xB10.
    const Case cases[] = {
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--start-address=0xBFC00020", "--stop-address=0xBFC00040"},
         {"s", boot, "c", "R3000", "b", "0xBFC00020", "S", "0x20", "E", "0x40"}},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--stop-address", "0xbfc00010"},
         {"s", boot, "c", "R3000", "b", "0xBFC00000", "E", "0x10"}},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--start-address=3217031292"},
         {"s", boot, "c", "R3000", "b", "0xBFC0007C", "S", "0x7c"}},
        // b stands at S: the address counts from there.
        {{"s", boot, "c", "R3000", "b", "0x80000000", "S", "0x10", "--stop-address=0x80000010"},
         {"s", boot, "c", "R3000", "b", "0x80000000", "S", "0x10", "E", "0x20"}},
        {{"s", exe, "c", "R3000", "--input=auto", "--start-address=0x80010310", "--stop-address=0x80010318"},
         {"s", exe, "c", "R3000", "--input=auto", "S", "0xB10", "E", "0xB18"}},
        {{"s", exe, "c", "R3000", "--input=psx-exe", "--format=jsonl", "--stop-address=0x80010800"},
         {"s", exe, "c", "R3000", "--input=psx-exe", "--format=jsonl"}},
    };
    for (const Case& c : cases) {
        // The last argument names the failing case in gtest's output.
        SCOPED_TRACE(c.byAddress.back());
        const Outcome byAddress = Run(c.byAddress);
        const Outcome byOffset = Run(c.byOffset);
        EXPECT_EQ(byAddress.status, 0) << byAddress.err;
        EXPECT_FALSE(byAddress.out.empty());
        EXPECT_EQ(byAddress.out, byOffset.out);
        // Standard error must match too, so any warning is the same whichever way the window is
        // given.
        EXPECT_EQ(byAddress.err, byOffset.err);
    }

    // An ELF file's sections give the addresses too.
    const Outcome elf = Run({"s", (kSamples / "r3000-compiled.elf").string(), "c", "R3000", "--input=auto",
                             "--start-address=0x80010310", "--stop-address=0x80010314"});
    // A binary that reports it was built without ELF input skips the ELF check. Otherwise there
    // must be two lines, the second at address 80010310.
    if (elf.err.find("built without ELF input") == std::string::npos) {
        EXPECT_EQ(elf.status, 0) << elf.err;
        const std::vector<std::string> lines = Lines(elf.out);
        ASSERT_EQ(lines.size(), 2u) << Visible(elf.out);
        EXPECT_NE(lines[1].find("; 80010310 ("), std::string::npos) << Visible(lines[1]);
    }
}

// An address outside the code, or where nothing gives addresses, is refused
// in words with exit status 1, and so is a window given both ways.
TEST_F(AddressWindow, AddressesOutsideTheCodeAreRefused)
{
    const std::string boot = (kSamples / "r3000-boot.bin").string();
    const std::string exe = (kSamples / "r3000-compiled.exe").string();
    struct Refusal {
        std::vector<std::string> args;
        const char* err;
    };
    // A message ending in '\x01' is checked only up to that mark. The rest holds the file's name
    // and what the code spans. 0x1g has a non-hex digit and 0x100000000 does not fit in 32 bits;
    // both give the ADDR message.
    const Refusal refusals[] = {
        {{"s", boot, "c", "R3000", "--start-address=0x20"},
         "riduru: --start-address needs addresses, and a raw image has none without a base address: give b (the "
         "address of the start offset), or list an executable\n"},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--start-address=0xBFBFFFFC"},
         "riduru: --start-address 0xbfbffffc lies outside the code of '\x01"},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--stop-address=0xC0000000"},
         "riduru: --stop-address 0xc0000000 lies outside the code of '\x01"},
        {{"s", exe, "c", "R3000", "--input=auto", "--start-address=0x80000000"},
         "riduru: --start-address 0x80000000 lies outside the code of '\x01"},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "S", "4", "--start-address=0xBFC00008"},
         "riduru: --start-address and S both say where the listing starts; give one of them\n"},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "E", "8", "--stop-address=0xBFC00008"},
         "riduru: --stop-address and E both say where the listing stops; give one of them\n"},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--start-address=0xBFC00008", "--stop-address=0xBFC00008"},
         "riduru: --stop-address 0xbfc00008 is not past --start-address 0xbfc00008\n"},
        {{"s", exe, "c", "R3000", "--input=auto", "b", "0x80020000", "--start-address=0x80020000"},
         "riduru: --start-address takes the addresses the file's header gives, and b moves them; leave b out\n"},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--start-address=0x1g"},
         "riduru: option --start-address does not know the value '0x1g': ADDR\n"},
        {{"s", boot, "c", "R3000", "b", "0xBFC00000", "--stop-address=0x100000000"},
         "riduru: option --stop-address does not know the value '0x100000000': ADDR\n"},
    };
    for (const Refusal& refusal : refusals) {
        std::vector<std::string> args = refusal.args;
        SCOPED_TRACE(args.back());
        // Naming an output file lets the last check show that a refused run creates none.
        args.insert(args.end(), {"o", "listing.txt"});
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        const std::string err = refusal.err;
        // Marked messages are checked by their prefix and by the text that always follows the
        // file's name.
        if (err.ends_with('\x01')) {
            // The file's name, then what the code holds.
            EXPECT_TRUE(outcome.err.starts_with(err.substr(0, err.size() - 1))) << outcome.err;
            EXPECT_NE(outcome.err.find("', which holds 0x"), std::string::npos) << outcome.err;
        } else {
            EXPECT_EQ(outcome.err, err);
        }
        // Every refusal happens before the output file is created.
        EXPECT_FALSE(fs::exists(dir / "listing.txt"));
    }
}
