// What the real binary does with the user's files and streams: nothing lost,
// no link followed by hand, no run left half-done, no number misread silently.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

class FilesAndStreams : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        // ADDIU R5, R3, $0124 / BEQ R3, R5 back to the first word / NOP / LUI
        WriteFile(dir / "code.bin", Words32({0x24650124, 0x1065FFFE, 0x00000000, 0x3C05BFC0}));
        listing = RunRiduru({"s", "code.bin", "c", "R3000"}, dir).out;
        ASSERT_FALSE(listing.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    // A shell command in the test's folder; $R is the binary. Returns the
    // exit status as the shell reports it.
    int Shell(const std::string& command)
    {
        const std::string line = "cd '" + dir.string() + "' && export R='" + RIDURU_BINARY + "' && " + command;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // No file of the run's own was left in the folder.
    void ExpectNoTemporaryFile()
    {
        for (const auto& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path().filename().string().find(".riduru-"), std::string::npos)
                << "left behind: " << entry.path();
        }
    }

    fs::path dir;
    std::string listing;
};

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

}  // namespace

TEST_F(FilesAndStreams, AnOpenStandardStreamIsWrittenAsItIsOpen)
{
    EXPECT_EQ(Shell("echo keep > log.txt; $R s code.bin c R3000 o /dev/stdout >> log.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "log.txt"), "keep\n" + listing);

    EXPECT_EQ(Shell("{ echo HEADER; $R s code.bin c R3000 o /dev/stdout; echo FOOTER; } > report.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "report.txt"), "HEADER\n" + listing + "FOOTER\n");

    EXPECT_EQ(Shell("echo keep > err.txt; $R s code.bin c R3000 o /dev/stderr 2>> err.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "err.txt"), "keep\n" + listing);

    for (const char* name : {"/dev/fd/3", "/proc/self/fd/3"}) {
        WriteFile(dir / "three.txt", std::string("keep\n"));
        EXPECT_EQ(Shell(std::string("$R s code.bin c R3000 o ") + name + " 3>> three.txt"), 0) << name;
        EXPECT_EQ(ReadFile(dir / "three.txt"), "keep\n" + listing) << name;
    }

    // Another name of the file standard output goes to.
    EXPECT_EQ(Shell("echo keep > same.txt; ln -s same.txt alias.txt; $R s code.bin c R3000 o alias.txt >> same.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "same.txt"), "keep\n" + listing);
    ExpectNoTemporaryFile();
}

TEST_F(FilesAndStreams, TheSourceIsNeverReplacedByItsListing)
{
    const std::string source = ReadFile(dir / "code.bin");
    fs::create_symlink("code.bin", dir / "link.bin");
    fs::create_hard_link(dir / "code.bin", dir / "second.bin");
    for (const char* output : {"code.bin", "./code.bin", "link.bin", "second.bin"}) {
        const Outcome outcome = RunRiduru({"s", "code.bin", "c", "R3000", "o", output}, dir);
        EXPECT_EQ(outcome.status, 1) << output;
        EXPECT_NE(outcome.err.find("source"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(ReadFile(dir / "code.bin"), source) << output;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    ExpectNoTemporaryFile();
}

TEST_F(FilesAndStreams, LinksAreOpenedByTheKernelAndWrittenInPlace)
{
    WriteFile(dir / "target.txt", std::string("old"));
    fs::create_symlink("target.txt", dir / "link.txt");
    Outcome outcome = RunRiduru({"s", "code.bin", "c", "R3000", "o", "link.txt"}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadFile(dir / "target.txt"), listing);

    // A dangling link creates its target.
    fs::create_symlink("made.txt", dir / "dangling.txt");
    outcome = RunRiduru({"s", "code.bin", "c", "R3000", "o", "dangling.txt"}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
    EXPECT_EQ(ReadFile(dir / "made.txt"), listing);
    ExpectNoTemporaryFile();
}

TEST_F(FilesAndStreams, TheKernelsProtectionOfLinksInSharedFoldersApplies)
{
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "needs root to leave a link owned by another user";
    }
    if (ReadFile("/proc/sys/fs/protected_symlinks").rfind('1', 0) != 0) {
        GTEST_SKIP() << "fs.protected_symlinks is off on this machine: the kernel follows any link";
    }
    // Another user's link in a world-writable sticky folder, pointing at a
    // file only root may write.
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 01777);
    WriteFile(dir / "secret.txt", std::string("root only"));
    ::chmod((dir / "secret.txt").c_str(), 0600);
    fs::create_symlink(dir / "secret.txt", dir / "shared" / "trap.txt");
    ASSERT_EQ(::lchown((dir / "shared" / "trap.txt").c_str(), 65534, 65534), 0);
    const Outcome outcome = RunRiduru({"s", "code.bin", "c", "R3000", "o", "shared/trap.txt"}, dir);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(ReadFile(dir / "secret.txt"), "root only");
}

TEST_F(FilesAndStreams, AStoppedRunRemovesItsTemporaryFile)
{
    // A large sparse image keeps the run busy long enough to be stopped.
    {
        std::ofstream out(dir / "big.bin", std::ios::binary);
    }
    fs::resize_file(dir / "big.bin", std::uintmax_t{96} << 20);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        WriteFile(dir / "out.txt", std::string("previous"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::chdir(dir.c_str());
            ::execl(RIDURU_BINARY, RIDURU_BINARY, "s", "big.bin", "c", "R3000", "o", "out.txt", nullptr);
            ::_exit(127);
        }
        // Stop it once its temporary file is there.
        bool seen = false;
        for (int i = 0; i < 20000 && !seen; ++i) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                seen = seen || entry.path().filename().string().rfind(".riduru-", 0) == 0;
            }
            if (!seen) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(seen);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ": the run ended on its own";
        EXPECT_EQ(WTERMSIG(status), signal) << "the shell shows " << 128 + signal;
        EXPECT_EQ(ReadFile(dir / "out.txt"), "previous");
        ExpectNoTemporaryFile();
    }
}

TEST_F(FilesAndStreams, AFileSizeLimitIsAWriteError)
{
    WriteFile(dir / "big.bin", std::vector<std::uint8_t>(4096, 0x24));
    WriteFile(dir / "out.txt", std::string("previous listing\n"));
    EXPECT_EQ(Shell("ulimit -f 1; $R s big.bin c R3000 o out.txt 2> err.txt"), 1);
    EXPECT_NE(ReadFile(dir / "err.txt").find("cannot write output file 'out.txt'"), std::string::npos)
        << ReadFile(dir / "err.txt");
    EXPECT_EQ(ReadFile(dir / "out.txt"), "previous listing\n");

    // The same when standard output is a regular file.
    EXPECT_EQ(Shell("ulimit -f 1; $R s big.bin c R3000 > stdout.txt 2> err.txt"), 1);
    EXPECT_NE(ReadFile(dir / "err.txt").find("standard output"), std::string::npos) << ReadFile(dir / "err.txt");
    ExpectNoTemporaryFile();
}

TEST_F(FilesAndStreams, NewFilesUnderAnyUmaskAndNamesOfAnyLength)
{
    // Root may write any file, so the case is only a case for another user.
    const std::string as = RunningAsRoot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    if (RunningAsRoot() && Shell("command -v setpriv > /dev/null") != 0) {
        GTEST_SKIP() << "no setpriv to run as an unprivileged user";
    }
    ::chmod(dir.c_str(), 0777);
    ::chmod((dir / "code.bin").c_str(), 0644);
    EXPECT_EQ(Shell(as + "sh -c 'umask 222; $R s code.bin c R3000 o readonly.txt'"), 0);
    EXPECT_EQ(ReadFile(dir / "readonly.txt"), listing);
    struct stat info{};
    ::stat((dir / "readonly.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0444u);

    const std::string name(255, 'n');
    EXPECT_EQ(Shell(as + "$R s code.bin c R3000 o " + name), 0);
    EXPECT_EQ(ReadFile(dir / name), listing);
    ExpectNoTemporaryFile();
}

TEST_F(FilesAndStreams, SourcesThatAreNotWhatTheySeem)
{
    // A FIFO without a writer is refused at once, not waited on.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Shell("timeout 20 $R s fifo c R3000 2> err.txt"), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_NE(ReadFile(dir / "err.txt").find("not a regular file"), std::string::npos) << ReadFile(dir / "err.txt");

    // A file that holds more than its size says.
    WriteFile(dir / "out.txt", std::string("previous"));
    const Outcome outcome = RunRiduru({"s", "/proc/cpuinfo", "c", "R3000", "o", "out.txt"}, dir);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("changed"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(dir / "out.txt"), "previous");
}

TEST_F(FilesAndStreams, NumbersReadInAWayTheUserMayNotMeanAreNamed)
{
    struct Case {
        std::vector<std::string> args;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {{"b", "$80010000"}, "riduru: warning: option b: '$80010000' has no digits; 0x0 is used\n"},
        {{"b", "0X80010000"},
         "riduru: warning: option b: 'X80010000' is ignored after the number in '0X80010000'; 0x0 is used\n"},
        {{"S", "12ab"}, "riduru: warning: option S: 'ab' is ignored after the number in '12ab'; 12 is used\n"},
        {{"b", "0x1FFFFFFFF"}, "riduru: warning: option b: '0x1FFFFFFFF' is out of range; 0xffffffff is used\n"},
        {{"E", "99999999999"}, "riduru: warning: option E: '99999999999' is out of range; 2147483647 is used\n"},
        {{"b", "0x80010000"}, ""},
        {{"S", "x10"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"s", "code.bin", "c", "R3000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = RunRiduru(args, dir);
        EXPECT_EQ(outcome.err, c.warning) << c.args[1];
        EXPECT_EQ(outcome.status, 0) << c.args[1];
    }
    // The value and the listing stay what the classic reading gives.
    EXPECT_EQ(RunRiduru({"s", "code.bin", "c", "R3000", "b", "$80010000"}, dir).out, listing);
    EXPECT_EQ(RunRiduru({"s", "code.bin", "c", "R3000", "S", "4ab"}, dir).out,
              RunRiduru({"s", "code.bin", "c", "R3000", "S", "4"}, dir).out);
}
