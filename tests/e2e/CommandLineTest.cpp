// The real riduru binary on real files: whole standard output, standard
// error, output files and exit status.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

// Each test gets a temporary folder holding code.bin (four words, 16 bytes) and an empty
// empty.bin. Runs start in that folder, and ExpectOnlyInputs checks afterwards that a run left no
// other file.
class CommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        // ADDIU R5, R3, $0124 / BEQ R3, R5 back to the first word / NOP / LUI
        WriteFile(dir / "code.bin", Words32({0x24650124, 0x1065FFFE, 0x00000000, 0x3C05BFC0}));
        // A zero-byte source for the empty-listing cases.
        WriteFile(dir / "empty.bin", std::string_view{});
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Run(const std::vector<std::string>& args) { return RunRiduru(args, dir); }

    // No file besides the inputs was left behind.
    void ExpectOnlyInputs()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no set order, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"code.bin", "empty.bin"}));
    }

    fs::path dir;
};

// The text the classic command line prints to standard output when the source or core is missing,
// ending in a blank line. Many expected outputs below are built from it.
constexpr const char* kInvalidConfiguration = "INVALID CONFIGURATION\nMust provide source file and select core\n\n";

}  // namespace

// Each output is compared whole against a golden file. "L" followed by a full configuration prints
// the core list and then the listing.
TEST_F(CommandLine, InformationalOutputs)
{
    struct Case {
        std::vector<std::string> args;
        const char* golden;
    };
    const Case cases[] = {
        {{}, "cli-no-arguments.txt"},
        {{"h"}, "cli-help.txt"},
        {{"h", "h"}, "cli-help-twice.txt"},
        {{"L"}, "cli-core-list.txt"},
        {{"L", "s", "code.bin", "c", "R3000"}, "cli-core-list-then-listing.txt"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 0) << c.golden;
        EXPECT_EQ(outcome.err, "") << c.golden;
        ExpectGolden(c.golden, outcome.out);
    }
}

// In classic mode these configuration errors go to standard output and still exit with 0. Core
// names are case-sensitive, so "r3000" is refused. The offsets message has no final newline. "s
// missing.bin" without a core gives only the configuration text, with no file error.
TEST_F(CommandLine, CommandLineMessagesEndWithStatusZero)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"s", "code.bin", "c", "JRISC"}, std::string("ERROR: Unknown core 'JRISC'\n") + kInvalidConfiguration},
        {{"s", "code.bin", "c", "r3000"}, std::string("ERROR: Unknown core 'r3000'\n") + kInvalidConfiguration},
        {{"s", "code.bin", "c"}, std::string("ERROR: Missing option data for c\n") + kInvalidConfiguration},
        {{"c", "R3000", "s"}, std::string("ERROR: Missing option data for s\n") + kInvalidConfiguration},
        {{"s", "code.bin", "c", "R3000", "S", "8", "E", "8"},
         "INVALID OFFSETS\nEnd offset must be greater than start offset"},
        {{"s", "code.bin", "c", "R3000", "S", "-1", "E", "100"},
         "INVALID OFFSETS\nEnd offset must be greater than start offset"},
        {{"s", "missing.bin"}, kInvalidConfiguration},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 0) << c.out;
        EXPECT_EQ(outcome.out, c.out) << Visible(outcome.out);
        EXPECT_EQ(outcome.err, "");
    }
    // None of these runs leaves a file behind.
    ExpectOnlyInputs();
}

// The unrecognised "Z" is reported and the run goes on. Standard output is compared whole against
// the golden file.
TEST_F(CommandLine, UnrecognisedArgumentIsFollowedByTheListingOnTheSameLine)
{
    const Outcome outcome = Run({"s", "code.bin", "c", "R3000", "H", "Z", "c", "junk"});
    EXPECT_EQ(outcome.status, 0);
    ExpectGolden("cli-unrecognised-then-hunt.txt", outcome.out);
}

TEST_F(CommandLine, ListingToStandardOutput)
{
    Outcome outcome = Run({"s", "code.bin", "c", "R3000"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    ExpectGolden("cli-listing.txt", outcome.out);

    // An empty source gives an empty listing and still succeeds.
    outcome = Run({"s", "empty.bin", "c", "R3000"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
}

TEST_F(CommandLine, ListingToANewAndToAnExistingFile)
{
    // The standard-output listing is the reference that each output file must equal.
    const Outcome reference = Run({"s", "code.bin", "c", "R3000"});
    Outcome outcome = Run({"s", "code.bin", "c", "R3000", "o", "new.txt"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadFile(dir / "new.txt"), reference.out);

    // The old file is far longer than the listing, so any tail left from it would show in the
    // comparison. Its mode 0640 must survive the replacement.
    WriteFile(dir / "old.txt", std::string(10000, 'x'));
    ::chmod((dir / "old.txt").c_str(), 0640);
    outcome = Run({"s", "code.bin", "c", "R3000", "o", "old.txt"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(ReadFile(dir / "old.txt"), reference.out);
    // The stat structure is zero-initialised before the call fills it.
    struct stat info{};
    ::stat((dir / "old.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";

    // An empty listing still makes an empty file.
    outcome = Run({"s", "empty.bin", "c", "R3000", "o", "empty.txt"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(fs::exists(dir / "empty.txt"));
    EXPECT_EQ(ReadFile(dir / "empty.txt"), "");
}

// A missing source and a folder given as the source both fail with 1 and name the source. An
// existing output file keeps its old text, and a new one is never created.
TEST_F(CommandLine, MissingOrUnreadableSourceIsAnError)
{
    WriteFile(dir / "out.txt", std::string("previous"));
    fs::create_directory(dir / "folder");
    for (const char* source : {"missing.bin", "folder"}) {
        const Outcome outcome = Run({"s", source, "c", "R3000", "o", "out.txt"});
        EXPECT_EQ(outcome.status, 1) << source;
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(source), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadFile(dir / "out.txt"), "previous");
    }
    const Outcome outcome = Run({"s", "missing.bin", "c", "R3000", "o", "never.txt"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(fs::exists(dir / "never.txt"));
}

TEST_F(CommandLine, SourceWithoutReadPermission)
{
    // Root can read the file despite mode 0, so the test would not show the failure.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    // The file is not empty, so only its permissions make it unreadable.
    WriteFile(dir / "secret.bin", Words32({0}));
    ::chmod((dir / "secret.bin").c_str(), 0);
    const Outcome outcome = Run({"s", "secret.bin", "c", "R3000"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("secret.bin"), std::string::npos) << outcome.err;
}

// Each command, including help, the no-argument output and the short configuration message, must
// notice the failed write, exit with 1 and say "standard output".
TEST_F(CommandLine, FailedWritesAreReported)
{
    // Standard output that takes nothing.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"s", "code.bin", "c", "R3000"}, {"h"}, {}, {"s", "x"}}) {
        // /dev/full opens but refuses every write with ENOSPC. The third argument sends the
        // binary's standard output to that path.
        const Outcome outcome = RunRiduru(args, dir, "/dev/full");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find("standard output"), std::string::npos) << outcome.err;
    }
    // An output file in a folder that does not exist.
    Outcome outcome = Run({"s", "code.bin", "c", "R3000", "o", "nowhere/out.txt"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("nowhere/out.txt"), std::string::npos) << outcome.err;
    // An output file in a folder that nobody can write, root included.
    outcome = Run({"s", "code.bin", "c", "R3000", "o", "/proc/riduru-listing.txt"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("/proc/riduru-listing.txt"), std::string::npos) << outcome.err;
    // An output file that is a folder.
    fs::create_directory(dir / "folder");
    // The output path is a folder; the run must fail and leave it a folder.
    outcome = Run({"s", "code.bin", "c", "R3000", "o", "folder"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_F(CommandLine, AFailedWriteLeavesThePreviousFileAndNoTemporaryFile)
{
    // A file size limit of 512 bytes makes the write of a longer listing fail
    // part way; the shell ignores SIGXFSZ so that the write reports EFBIG.
    WriteFile(dir / "big.bin", std::vector<std::uint8_t>(4096, 0x24));
    WriteFile(dir / "out.txt", std::string("previous listing\n"));
    // Under sh, ulimit -f counts 512-byte blocks, so 1 allows 512 bytes. 4096 input bytes give a
    // longer listing. exec makes the exit status the binary's own, and standard error goes to
    // err.txt.
    const std::string command = "cd '" + dir.string() + "' && sh -c \"trap '' XFSZ; ulimit -f 1; exec " +
                                RIDURU_BINARY + " s big.bin c R3000 o out.txt\" 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(dir / "err.txt").find("cannot write output file 'out.txt'"), std::string::npos)
        << ReadFile(dir / "err.txt");
    // The old output must be intact. Once the files this test made are removed, ExpectOnlyInputs
    // shows that no other file remains.
    EXPECT_EQ(ReadFile(dir / "out.txt"), "previous listing\n");
    fs::remove(dir / "err.txt");
    fs::remove(dir / "big.bin");
    fs::remove(dir / "out.txt");
    ExpectOnlyInputs();
}

// For sizes 0 to 3 bytes, every core runs with and without H. Each size's outputs are joined under
// headings and compared against golden cli-tiny-N.txt.
TEST_F(CommandLine, TinyFilesOnEveryCore)
{
    const std::vector<std::uint8_t> bytes{0xd4, 0x00, 0xe4};
    for (std::size_t size = 0; size <= 3; ++size) {
        // Takes the first size bytes, so size 0 writes an empty file.
        WriteFile(dir / "tiny.bin", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + size));
        std::string all;
        for (const char* core : {"R3000", "JRISCG", "JRISCD"}) {
            for (const bool hunt : {false, true}) {
                std::vector<std::string> args{"s", "tiny.bin", "c", core, "O"};
                if (hunt) {
                    args.push_back("H");
                }
                const Outcome outcome = Run(args);
                EXPECT_EQ(outcome.status, 0);
                EXPECT_EQ(outcome.err, "");
                all += std::string(core) + (hunt ? " H" : "") + ":\n" + outcome.out;
            }
        }
        ExpectGolden("cli-tiny-" + std::to_string(size) + ".txt", all);
    }
}

TEST_F(CommandLine, DevicesAreWrittenDirectly)
{
    // /dev/null as the output must succeed and stay a character device, not be replaced by a
    // regular file.
    const Outcome outcome = Run({"s", "code.bin", "c", "R3000", "o", "/dev/null"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The negative start is refused even when the source is missing, which shows the check runs before
// reading. Starts of 20 and 17 lie past code.bin's 16 bytes.
TEST_F(CommandLine, OffsetsOutsideTheFile)
{
    // A negative start is refused before the file is read, a start beyond the
    // file after; neither touches the output file.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"s", "code.bin", "c", "R3000", "S", "-4", "o", "out.txt"},
             {"s", "missing.bin", "c", "R3000", "S", "-4", "o", "out.txt"},
             {"s", "code.bin", "c", "R3000", "S", "20", "o", "out.txt"},
             {"s", "code.bin", "c", "JRISCG", "S", "17", "H", "o", "out.txt"}}) {
        const Outcome outcome = Run(args);
        // args[5] is the value given to S, naming the case.
        EXPECT_EQ(outcome.status, 1) << args[5];
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("start offset"), std::string::npos) << outcome.err;
    }
    // The message for a negative start says "negative" even without a readable source.
    EXPECT_NE(Run({"s", "missing.bin", "c", "R3000", "S", "-4"}).err.find("negative"), std::string::npos);
    ExpectOnlyInputs();

    // Start equal to the size gives the empty listing; an end beyond the file
    // stops at its end.
    Outcome outcome = Run({"s", "code.bin", "c", "R3000", "S", "16"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    const Outcome whole = Run({"s", "code.bin", "c", "R3000", "S", "8"});
    // An end far past the 16 bytes lists the same as no end.
    outcome = Run({"s", "code.bin", "c", "R3000", "S", "8", "E", "0x7fffffff"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, whole.out);
    EXPECT_FALSE(outcome.out.empty());
}

TEST_F(CommandLine, HugeSourceIsRefusedWithoutLoadingIt)
{
    const auto path = dir / "huge.bin";
    {
        std::ofstream out(path, std::ios::binary);
    }
    // 2 << 30 is 2147483648 bytes, 2 GiB. Extending the file writes no data, so the test stays
    // small on disk.
    fs::resize_file(path, std::uintmax_t{2} << 30);  // sparse: no blocks are written
    const Outcome outcome = Run({"s", "huge.bin", "c", "R3000", "o", "out.txt"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("2 GiB"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

// Addresses above 0x7FFFFFFF must print as all eight hex digits of the base, here bfc00000.
TEST_F(CommandLine, HighBaseAddressesAreKeptWhole)
{
    const Outcome outcome = Run({"s", "code.bin", "c", "R3000", "b", "0xBFC00000", "O"});
    EXPECT_EQ(outcome.status, 0);
    ExpectGolden("cli-base-bfc00000.txt", outcome.out);
    EXPECT_NE(outcome.out.find("bfc00000 (00000000)"), std::string::npos);
}

// Only a prefix of standard output is compared, and a part of standard error. Every failing case
// must also leave standard output empty.
TEST_F(CommandLine, LongOptionsAndTheirExitStatus)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // the start of standard output
        std::string err;  // a part of standard error
    };
    // The plain listing is the expected output for the cases that list.
    const std::string listing = Run({"s", "code.bin", "c", "R3000"}).out;
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Riduru Disassembler\n", ""},
        {{"s", "code.bin", "--help", "c", "R3000"}, 0, "Riduru Disassembler\n", ""},
        {{"--version"}, 0, "Riduru Disassembler V00.00.04  Lib V00.00.10\n", ""},
        {{"s", "code.bin", "c", "R3000", "--endian"}, 1, "", "--endian needs a value"},
        {{"s", "code.bin", "c", "R3000", "--format=yaml"}, 1, "", "'yaml'"},
        {{"s", "code.bin", "c", "JRISCG", "--endian=little"}, 1, "", "big-endian"},
        {{"s", "code.bin", "c", "JRISCG", "--regions"}, 1, "", "option H"},
        {{"s", "code.bin", "c", "R3000", "H", "--regions"}, 1, "", "no region finder"},
        {{"s", "code.bin", "c", "R3000", "--origin=found"}, 1, "", "no region finder"},
        {{"s", "code.bin", "c", "JRISCG", "--origin=where"}, 1, "", "'where'"},
        {{"s", "code.bin", "c", "JRISCG", "H", "--origin=found"}, 1, "", "goes with --regions"},
        {{"s", "code.bin", "c", "JRISCG", "b", "0xF03000", "--origin=found"}, 1, "", "does not go with option b"},
        {{"s", "code.bin", "c", "JRISCG", "--origin=found"}, 1, "", "no region of code whose origin was found"},
        {{"s", "code.bin", "c", "R3000", "--endian=big", "--complete"}, 0, listing, ""},
        {{"s", "code.bin", "c", "R3000", "--bogus", "--complete"}, 0, "ERROR: Unrecognised command: --bogus" + listing, ""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        const std::string where = c.args.back();
        EXPECT_EQ(outcome.status, c.status) << where;
        // An empty expected prefix accepts any output; the later check then requires empty output
        // for the failures.
        EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out) << where;
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "") << where;
        } else {
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << where << ": " << outcome.err;
        }
        if (c.status != 0) {
            EXPECT_EQ(outcome.out, "") << where;
        }
    }
    const Outcome help = Run({"--help"});
    EXPECT_NE(help.out.find("Long options:\n"), std::string::npos);
    // Help must hold the long options and none of the classic configuration error text.
    EXPECT_EQ(help.out.find("INVALID"), std::string::npos);
    ExpectOnlyInputs();
}

TEST_F(CommandLine, RegionsOfJaguarCode)
{
    const auto samples = fs::path(RIDURU_SOURCE_DIR) / "samples";
    Outcome outcome = Run({"s", (samples / "jaguar-cart.bin").string(), "c", "JRISCG", "H", "--regions"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    ExpectGolden("jrisc-cart-regions.txt", outcome.out);
    outcome = Run({"s", (samples / "jaguar-cart.bin").string(), "c", "JRISCG", "H", "--regions", "--format=jsonl"});
    EXPECT_EQ(outcome.status, 0);
    ExpectGolden("jrisc-cart-regions.jsonl", outcome.out);
    // --origin=found adds where a region runs only where that was found: the
    // cartridge's routine jumps only relative.
    outcome = Run({"s", (samples / "jaguar-cart.bin").string(), "c", "JRISCG", "H", "--regions", "--origin=found"});
    EXPECT_EQ(outcome.status, 0);
    ExpectGolden("jrisc-cart-regions.txt", outcome.out);
    // Without --regions, H is the classic hunt.
    outcome = Run({"s", (samples / "jaguar-cart.bin").string(), "c", "JRISCG", "H"});
    EXPECT_EQ(outcome.out, "JRISC\t\tPossible code for JRISC\t\t; 0000003a\t \n"
                           "JRISC\t\tPossible code for JRISC\t\t; 00000040\t \n"
                           "JRISC\t\tPossible code for JRISC\t\t; 00000054\t \n");
}

TEST_F(CommandLine, LabelsStandOnTheAddressesShown)
{
    // A jump to its own address, the listing starting at offset 8 with a base.
    WriteFile(dir / "jump.bin", std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0xF0, 0, 0, 0, 0, 0, 0});
    // With b and S, offset 8 is shown at 0xBFC00000, and the label stands on that line.
    Outcome outcome = Run({"s", "jump.bin", "c", "R3000", "b", "0xBFC00000", "S", "8"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "LBL0000:\tJ\t\t\tLBL0000\t\t; bfc00000 (00000008)\t Jump to LBL0000 (bfc00000)\n"
              "\t\t\tNOP\t\t\t\t\t; bfc00004 (0000000c)\t \n")
        << Visible(outcome.out);

    // Every jump of the sample, listed from 0x10 at 0xBFC00010, names the
    // label of the line at the address its comment gives.
    const auto sample = fs::path(RIDURU_SOURCE_DIR) / "samples" / "r3000-boot.bin";
    outcome = Run({"s", sample.string(), "c", "R3000", "b", "0xBFC00010", "S", "0x10"});
    ASSERT_EQ(outcome.status, 0);
    // Lines are parsed by their layout: the address is the eight characters after the first "; ",
    // and a label is the text before a ':' that comes ahead of the first tab.
    std::map<std::string, std::string> labelAt;  // shown address -> its label, or empty
    std::vector<std::pair<std::string, std::string>> jumps;  // label named -> address in the comment
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string address = line.substr(line.find("; ") + 2, 8);
        // When a line has no ':', find gives npos, which is not less than the tab's position, so
        // the line has no label.
        labelAt[address] = line.find(':') < line.find('\t') ? line.substr(0, line.find(':')) : "";
        const std::size_t jump = line.find("Jump");
        // Only jumps whose comment names an LBL label are collected.
        if (jump != std::string::npos && line.find(" to LBL", jump) != std::string::npos) {
            const std::size_t label = line.find("LBL", jump);
            const std::size_t open = line.find('(', label);
            // The label runs up to the next space, and the address is the text inside the first
            // following parentheses.
            jumps.emplace_back(line.substr(label, line.find(' ', label) - label),
                               line.substr(open + 1, line.find(')', open) - open - 1));
        }
    }
    // The sample's listing from 0x10 holds four such jumps.
    ASSERT_EQ(jumps.size(), 4u) << outcome.out;
    for (const auto& [label, address] : jumps) {
        // The jump to the reset vector leaves the range: its line is not listed.
        if (labelAt.count(address) != 0) {
            EXPECT_EQ(labelAt[address], label) << "jump to " << address;
        }
    }
    // 0xBFC00000 is before the listed range, so it has no line.
    EXPECT_EQ(labelAt.count("bfc00000"), 0u);
}

// With --format=jsonl, what classic mode prints to standard output goes to standard error instead,
// and errors it would go on past exit with 1. Standard output holds only the JSON listing.
TEST_F(CommandLine, AMachineFormatKeepsStandardOutputToItself)
{
    const std::string json = Run({"s", "code.bin", "c", "R3000", "--format=jsonl"}).out;
    ASSERT_EQ(json.front(), '{');
    // With the listing sent to /dev/null, standard output holds just the help or core list, ready
    // to compare with standard error in jsonl mode.
    const std::string help = Run({"h", "s", "code.bin", "c", "R3000", "o", "/dev/null"}).out;
    const std::string cores = Run({"L", "s", "code.bin", "c", "R3000", "o", "/dev/null"}).out;
    const std::string invalid = kInvalidConfiguration;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        // What the classic program says and goes on after stops the run.
        {{"s", "code.bin", "c", "R3000", "--format=jsonl", "--bogus"}, 1, "", "ERROR: Unrecognised command: --bogus\n"},
        {{"s", "code.bin", "c", "R3000", "--bogus", "--format=jsonl"}, 1, "", "ERROR: Unrecognised command: --bogus\n"},
        {{"--format=jsonl", "s", "code.bin", "c", "R3000", "Z", "c", "junk"}, 1, "", "ERROR: Unrecognised command: Z\n"},
        {{"s", "code.bin", "c", "JRISC", "--format", "jsonl"}, 1, "", "ERROR: Unknown core 'JRISC'\n" + invalid},
        {{"s", "code.bin", "c", "Z", "c", "R3000", "--format=jsonl"}, 1, "", "ERROR: Unknown core 'Z'\n"},
        {{"--format=jsonl", "s", "code.bin", "c"}, 1, "", "ERROR: Missing option data for c\n" + invalid},
        {{"--format=jsonl", "s", "code.bin", "c", "R3000", "S", "8", "E", "8"}, 1, "",
         "INVALID OFFSETS\nEnd offset must be greater than start offset\n"},
        {{"--format=jsonl", "s", "code.bin"}, 1, "", invalid},
        {{"--format=jsonl", "h"}, 1, "", help + invalid},
        // Banner, help, core list and version are no failure.
        {{"h", "s", "code.bin", "c", "R3000", "--format=jsonl"}, 0, json, help},
        {{"L", "s", "code.bin", "c", "R3000", "--format=jsonl"}, 0, json, cores},
        {{"--format=jsonl", "--version"}, 0, "", "Riduru Disassembler V00.00.04  Lib V00.00.10\n"},
        {{"s", "code.bin", "c", "R3000", "--format=jsonl", "S", "0ab"},
         0, json, "riduru: warning: option S: 'ab' is ignored after the number in '0ab'; 0 is used\n"},
        // A later --format=text does not undo it.
        {{"--format=jsonl", "s", "code.bin", "c", "R3000", "--format=text", "--bogus"}, 1, "",
         "ERROR: Unrecognised command: --bogus\n"},
        // Nor does an output file.
        {{"s", "code.bin", "c", "R3000", "o", "out.jsonl", "--format=jsonl", "c", "Z"}, 1, "",
         "ERROR: Unknown core 'Z'\n" + invalid},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        const std::string where = c.args.back();
        EXPECT_EQ(outcome.status, c.status) << where;
        EXPECT_EQ(outcome.out, c.out) << where;
        EXPECT_EQ(outcome.err, c.err) << where << ": " << Visible(outcome.err);
    }
    // Under jsonl, --help writes its whole text to standard error and nothing to standard output.
    const Outcome longHelp = Run({"--format=jsonl", "--help"});
    EXPECT_EQ(longHelp.status, 0);
    EXPECT_EQ(longHelp.out, "");
    EXPECT_EQ(longHelp.err, Run({"--help"}).out);
    ExpectOnlyInputs();

    // Without a machine format, the classic command line is as it was.
    const Outcome classic = Run({"s", "code.bin", "c", "R3000", "--bogus"});
    EXPECT_EQ(classic.status, 0);
    EXPECT_EQ(classic.out, "ERROR: Unrecognised command: --bogus" + Run({"s", "code.bin", "c", "R3000"}).out);
    EXPECT_EQ(classic.err, "");
}

TEST_F(CommandLine, JsonFieldsOfEveryKindOfLine)
{
    const auto samples = fs::path(RIDURU_SOURCE_DIR) / "samples";
    const std::string boot = (samples / "r3000-boot.bin").string();
    const std::string cart = (samples / "jaguar-cart.bin").string();
    struct Case {
        std::vector<std::string> args;
        std::string keys;  // the keys of the lines, in order, each way they come
    };
    // The key order of a listed line. Each case's keys give the sorted distinct key lists of its
    // lines, joined with ';'.
    const std::string listed = "offset,address,bytes,label,mnemonic,operands,comment";
    const std::vector<Case> cases = {
        {{"s", boot, "c", "R3000"}, listed + ",ops;" + listed + ",target,ops"},
        {{"s", cart, "c", "JRISCG"}, listed + ",ops;" + listed + ",target,ops"},
        {{"s", cart, "c", "JRISCG", "H"}, "offset,address,bytes,mnemonic,operands,comment"},
        // The R3000 hunt's one line stands for no byte of the file.
        {{"s", boot, "c", "R3000", "H"}, "offset,address,mnemonic,operands,comment"},
        {{"s", cart, "c", "JRISCD", "H", "--regions"}, "start,end,variant,confidence"},
    };
    std::string expected;
    std::string files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> args = cases[i].args;
        args.push_back("--format=jsonl");
        const std::string file = "lines" + std::to_string(i) + ".jsonl";
        // The third argument sends standard output into the file, which the script reads later.
        EXPECT_EQ(RunRiduru(args, dir, (dir / file).string()).status, 0);
        files += " " + file;
        expected += cases[i].keys + "\n";
    }
    // The binary's runs were already checked above. Only the JSON key check needs python3.
    if (std::system("python3 -c '' 2> /dev/null") != 0) {
        GTEST_SKIP() << "no python3 to read JSON";
    }
    // The distinct key lists of each file's lines; a target and a variant
    // must be as documented.
    WriteFile(dir / "read.py", std::string("import json, sys\n"
                                           "for name in sys.argv[1:]:\n"
                                           "    keys = set()\n"
                                           "    for line in open(name):\n"
                                           "        o = json.loads(line)\n"
                                           "        keys.add(','.join(o))\n"
                                           "        if 'target' in o: assert list(o['target']) == ['label', 'address'], o\n"
                                           "        if 'variant' in o: assert o['variant'] in ('GPU', 'DSP', 'either'), o\n"
                                           "    print(';'.join(sorted(keys)))\n"));
    // read.py prints one line per file, in the order given, so the output lines up with the
    // expected string. Sorting puts "...,comment,ops" before "...,comment,target,ops", since 'o'
    // comes before 't'.
    const std::string command = "cd '" + dir.string() + "' && python3 read.py" + files + " > keys.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "keys.txt"), expected);
}
