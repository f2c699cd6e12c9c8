// What the real binary does with the user's files and streams: nothing lost,
// no link followed by hand, no run left half-done, no number misread silently.
// The cases of another user's files run as nobody, where the tests run as root.
#include <signal.h>
#include <sys/resource.h>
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
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(dir, error);
        if (error) {
            // Paths longer than std::filesystem reaches.
            EXPECT_EQ(std::system(("rm -rf '" + dir.string() + "'").c_str()), 0);
        }
    }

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

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const std::string kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// What a user sees of a file.
struct FileState {
    std::string content;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    ino_t inode = 0;
};

FileState StateOf(const fs::path& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {ReadFile(path), info.st_mode & 07777, info.st_uid, info.st_gid, info.st_nlink, info.st_ino};
}

// Files of another user, and runs as that user, need root to set up.
class AnotherUsersFiles : public FilesAndStreams {
protected:
    void SetUp() override
    {
        FilesAndStreams::SetUp();
        if (!RunningAsRoot()) {
            GTEST_SKIP() << "needs root, to make files of another user and run as nobody";
        }
        if (Shell(kAsNobody + "test -x \"$R\"") != 0) {
            GTEST_SKIP() << "nobody cannot run the binary here (no setpriv, or a folder on its path closed to others)";
        }
        // A folder nobody owns and writes, with the source readable by all.
        ::chmod(dir.c_str(), 0755);
        ASSERT_EQ(::chown(dir.c_str(), kNobody, kNogroup), 0);
        ::chmod((dir / "code.bin").c_str(), 0644);
    }

    // A file of content, mode and owner.
    void MakeFile(const fs::path& path, const std::string& content, mode_t mode, uid_t owner)
    {
        WriteFile(path, content);
        EXPECT_EQ(::chown(path.c_str(), owner, owner == 0 ? 0 : kNogroup), 0);
        ::chmod(path.c_str(), mode);
    }
};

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
    // Started with signal ignored when ignored, stopped by it once its
    // temporary file is there. Returns the wait status.
    const auto stop = [this](int signal, bool ignored, bool& seen) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const struct rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (ignored) {
                ::signal(signal, SIG_IGN);
            }
            if (::chdir(dir.c_str()) != 0) {
                ::_exit(126);
            }
            ::execl(RIDURU_BINARY, RIDURU_BINARY, "s", "big.bin", "c", "R3000", "o", "out.txt", nullptr);
            ::_exit(127);
        }
        seen = false;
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
        return status;
    };
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,  SIGUSR2,
                             SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
    for (const int signal : signals) {
        WriteFile(dir / "out.txt", std::string("previous"));
        bool seen = false;
        const int status = stop(signal, false, seen);
        EXPECT_TRUE(seen) << "signal " << signal;
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ": the run ended on its own";
        EXPECT_EQ(WTERMSIG(status), signal) << "the shell shows " << 128 + signal;
        EXPECT_EQ(ReadFile(dir / "out.txt"), "previous");
        ExpectNoTemporaryFile();
    }

    // A signal the caller ignores stays ignored: the run goes on to the end.
    fs::resize_file(dir / "big.bin", std::uintmax_t{4} << 20);
    WriteFile(dir / "out.txt", std::string("previous"));
    bool seen = false;
    const int status = stop(SIGHUP, true, seen);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(dir / "out.txt"), RunRiduru({"s", "big.bin", "c", "R3000"}, dir).out.size());
    ExpectNoTemporaryFile();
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
    if (RunningAsRoot() && Shell(as + "test -x \"$R\"") != 0) {
        GTEST_SKIP() << "nobody cannot run the binary here (no setpriv, or a folder on its path closed to others)";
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
    EXPECT_NE(outcome.err.find("holds more than"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(dir / "out.txt"), "previous");
}

// A symbol file is read as a source is: one that is not a regular file, or
// whose size says nothing of what it holds, is refused at once; and the
// listing never goes into one, under any of its names.
TEST_F(FilesAndStreams, SymbolFilesAreReadAsSourcesAreAndNeverWritten)
{
    ASSERT_EQ(::mkfifo((dir / "fifo.sym").c_str(), 0600), 0);
    const std::string names = "00000004 second\n";
    WriteFile(dir / "names.sym", names);
    fs::create_hard_link(dir / "names.sym", dir / "other.sym");
    struct Case {
        const char* arguments;
        const char* err;
    };
    const Case cases[] = {
        {"--symbols=fifo.sym o out.txt", "riduru: symbol file 'fifo.sym' is not a regular file\n"},
        {"--symbols=/dev/zero o out.txt", "riduru: symbol file '/dev/zero' is not a regular file\n"},
        {"--symbols=/proc/self/status o out.txt",
         "riduru: symbol file '/proc/self/status' holds more than the 0 bytes its size says: it grew while it was "
         "read, or its size says nothing of its contents (as for files under /proc and /sys)\n"},
        {"--symbols=missing.sym o out.txt", "riduru: cannot read symbol file 'missing.sym': No such file or directory\n"},
        {"--symbols=names.sym o names.sym",
         "riduru: output file 'names.sym' is the symbol file 'names.sym'; the listing would replace it\n"},
        {"--symbols=fifo.sym --symbols=names.sym o other.sym",
         "riduru: symbol file 'fifo.sym' is not a regular file\n"},
        {"--symbols=names.sym o other.sym",
         "riduru: output file 'other.sym' is the symbol file 'names.sym'; the listing would replace it\n"},
        {"--symbols=names.sym >> names.sym",
         "riduru: standard output is the symbol file 'names.sym'; the listing would be written into it\n"},
        {"--symbols=names.sym 1<> other.sym",
         "riduru: standard output is the symbol file 'names.sym'; the listing would be written into it\n"},
        {"--symbols=names.sym o /dev/stdout >> names.sym",
         "riduru: output file '/dev/stdout' is the symbol file 'names.sym'; the listing would replace it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        WriteFile(dir / "out.txt", std::string("previous"));
        const std::string arguments = c.arguments;
        const std::string toStdout = arguments.find('>') == std::string::npos ? " > stdout.txt" : "";
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Shell("timeout 20 $R s code.bin c R3000 " + arguments + toStdout + " 2> err.txt"), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(ReadFile(dir / "err.txt"), c.err);
        EXPECT_EQ(ReadFile(dir / "out.txt"), "previous");
        EXPECT_EQ(ReadFile(dir / "names.sym"), names);
        if (!toStdout.empty()) {
            EXPECT_EQ(ReadFile(dir / "stdout.txt"), "");
        }
    }
    EXPECT_EQ(fs::hard_link_count(dir / "names.sym"), 2u);
    ExpectNoTemporaryFile();
    // The same file read, and the listing elsewhere: named as the file says.
    EXPECT_EQ(Shell("$R s code.bin c R3000 --symbols=names.sym o out.txt 2> err.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "err.txt"), "");
    EXPECT_NE(ReadFile(dir / "out.txt").find("second:"), std::string::npos) << ReadFile(dir / "out.txt");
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

namespace {

void ExpectKept(const FileState& before, const FileState& after, const std::string& where)
{
    EXPECT_EQ(after.mode, before.mode) << where;
    EXPECT_EQ(after.owner, before.owner) << where;
    EXPECT_EQ(after.group, before.group) << where;
    EXPECT_EQ(after.links, before.links) << where;
}

}  // namespace

TEST_F(AnotherUsersFiles, AFileTheShellCouldNotWriteIsRefusedBeforeAnyWork)
{
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
    };
    const Case cases[] = {
        {"protected.txt", 0444, kNobody},  // the user's own, write-protected
        {"roots.txt", 0644, 0},            // root's, in the user's own folder
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        MakeFile(dir / name, "GOLDEN\n", c.mode, c.owner);
        const FileState before = StateOf(dir / name);
        ASSERT_NE(Shell(kAsNobody + "sh -c 'echo changed > " + name + "' 2> /dev/null"), 0)
            << "the shell's > writes " << name;
        // /proc/self/mem fails when read: the output is refused first.
        for (const char* source : {"/proc/self/mem", "code.bin"}) {
            EXPECT_EQ(Shell(kAsNobody + "$R s " + source + " c R3000 o " + name + " 2> err.txt"), 1) << name;
            EXPECT_EQ(ReadFile(dir / "err.txt"), "riduru: cannot write output file '" + name + "': Permission denied\n");
        }
        const FileState after = StateOf(dir / name);
        EXPECT_EQ(after.content, "GOLDEN\n") << name;
        EXPECT_EQ(after.inode, before.inode) << name;
        ExpectKept(before, after, name);
    }
    ExpectNoTemporaryFile();
}

TEST_F(AnotherUsersFiles, ReplacedOnlyWhereTheRenameKeepsWhatTheUserSees)
{
    // Root's folders: one all may write, sticky; one only root may write.
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 01777);
    fs::create_directory(dir / "closed");
    ::chmod((dir / "closed").c_str(), 0755);
    MakeFile(dir / "own.txt", "old\n", 0640, kNobody);
    MakeFile(dir / "linked.txt", "old\n", 0644, kNobody);
    fs::create_hard_link(dir / "linked.txt", dir / "alias.txt");
    MakeFile(dir / "shared" / "roots.txt", "old\n", 0666, 0);
    MakeFile(dir / "closed" / "own.txt", "old\n", 0600, kNobody);
    MakeFile(dir / "theirs.txt", "old\n", 0600, kNobody);
    MakeFile(dir / "theirs-protected.txt", "old\n", 0444, kNobody);

    struct Case {
        const char* name;
        bool asNobody;
        bool renamed;  // a new inode took the name
    };
    const Case cases[] = {
        {"own.txt", true, true},                // the user's own, one link: replaced whole
        {"linked.txt", true, false},            // another name keeps the same file
        {"shared/roots.txt", true, false},      // root's file that all may write, in a sticky folder
        {"closed/own.txt", true, false},        // the user's file in a folder the user cannot write
        {"theirs.txt", false, false},           // root writing another user's file
        {"theirs-protected.txt", false, false}, // which root's > writes too
    };
    for (const Case& c : cases) {
        const FileState before = StateOf(dir / c.name);
        const std::string run = "$R s code.bin c R3000 o " + std::string(c.name);
        EXPECT_EQ(Shell((c.asNobody ? kAsNobody : std::string()) + run), 0) << c.name;
        const FileState after = StateOf(dir / c.name);
        EXPECT_EQ(after.content, listing) << c.name;
        EXPECT_EQ(after.inode != before.inode, c.renamed) << c.name;
        ExpectKept(before, after, c.name);
    }
    EXPECT_EQ(ReadFile(dir / "alias.txt"), listing);

    // A new file: the user's, with the mode the umask gives.
    EXPECT_EQ(Shell(kAsNobody + "sh -c 'umask 027; exec $R s code.bin c R3000 o new.txt'"), 0);
    const FileState made = StateOf(dir / "new.txt");
    EXPECT_EQ(made.content, listing);
    EXPECT_EQ(made.mode, 0640u);
    EXPECT_EQ(made.owner, kNobody);
    EXPECT_EQ(made.links, 1u);
    ExpectNoTemporaryFile();
    for (const char* folder : {"shared", "closed"}) {
        for (const auto& entry : fs::directory_iterator(dir / folder)) {
            EXPECT_EQ(entry.path().filename().string().find(".riduru-"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(AnotherUsersFiles, EveryCheckOfTheOutputComesBeforeTheSourceIsRead)
{
    fs::create_directory(dir / "closed");
    ::chmod((dir / "closed").c_str(), 0755);
    const std::string tooLong(256, 'n');
    struct Case {
        std::string name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"''", "riduru: cannot open output file '': No such file or directory\n"},
        {"closed/new.txt", "riduru: cannot create output file 'closed/new.txt': Permission denied\n"},
        {tooLong, "riduru: cannot open output file '" + tooLong + "': File name too long\n"},
        {"nowhere/new.txt", "riduru: cannot create output file 'nowhere/new.txt': No such file or directory\n"},
    };
    // /proc/self/mem fails when read: each message shows the output was checked first.
    for (const Case& c : cases) {
        EXPECT_EQ(Shell(kAsNobody + "$R s /proc/self/mem c R3000 o " + c.name + " 2> err.txt"), 1) << c.name;
        EXPECT_EQ(ReadFile(dir / "err.txt"), c.message);
    }
    EXPECT_TRUE(fs::is_empty(dir / "closed"));
    EXPECT_FALSE(fs::exists(dir / tooLong.substr(0, 255)));
    ExpectNoTemporaryFile();
}

TEST_F(FilesAndStreams, APathNearTheLengthLimitIsReplacedWhole)
{
    // 4,084 characters from the working folder, the last component two: a
    // temporary name beside it would be longer than any path the system takes.
    constexpr std::size_t kPath = 4084;
    std::string folders;
    while (kPath - 2 - folders.size() > 201) {
        folders += std::string(200, 'd') + "/";
    }
    folders += std::string(kPath - 2 - folders.size() - 1, 'e') + "/";
    const std::string path = folders + "ok";
    ASSERT_EQ(path.size(), kPath);
    ASSERT_EQ(Shell("mkdir -p " + folders + " && echo old > " + path), 0);
    const Outcome outcome = RunRiduru({"s", "code.bin", "c", "R3000", "o", path}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    WriteFile(dir / "expected.txt", listing);
    EXPECT_EQ(Shell("cmp -s " + path + " expected.txt"), 0);
    EXPECT_EQ(Shell("test -z \"$(find d* -name '.riduru-*')\""), 0) << "a temporary file is left";
    // Paths beyond what std::filesystem can remove.
    EXPECT_EQ(Shell("rm -rf d*"), 0);
}

TEST_F(FilesAndStreams, StandardOutputThatIsTheSourceIsRefused)
{
    const std::string source = ReadFile(dir / "code.bin");
    ::chmod((dir / "code.bin").c_str(), 0644);
    for (const char* redirection : {">> code.bin", "1<> code.bin", "> /dev/null >> code.bin"}) {
        EXPECT_EQ(Shell(std::string("$R s code.bin c R3000 ") + redirection + " 2> err.txt"), 1) << redirection;
        EXPECT_EQ(ReadFile(dir / "err.txt"),
                  "riduru: standard output is the source file 'code.bin'; the listing would be written into it\n");
        EXPECT_EQ(ReadFile(dir / "code.bin"), source) << redirection;
    }
    // Another name of the source, and o naming standard output.
    fs::create_hard_link(dir / "code.bin", dir / "second.bin");
    EXPECT_EQ(Shell("$R s code.bin c R3000 >> second.bin 2> /dev/null"), 1);
    EXPECT_EQ(Shell("$R s code.bin c R3000 o /dev/stdout >> code.bin 2> /dev/null"), 1);
    const FileState after = StateOf(dir / "code.bin");
    EXPECT_EQ(after.content, source);
    EXPECT_EQ(after.mode, 0644u);
    EXPECT_EQ(after.links, 2u);
    // Standard output elsewhere while o names another file is no concern.
    EXPECT_EQ(Shell("$R s code.bin c R3000 o out.txt >> code.bin"), 0);
    EXPECT_EQ(ReadFile(dir / "code.bin"), source);
    EXPECT_EQ(ReadFile(dir / "out.txt"), listing);
}

TEST_F(FilesAndStreams, ASourceThatCannotBeReadFailsTheRun)
{
    struct Case {
        const char* source;
        const char* message;  // the start of standard error
    };
    const Case cases[] = {
        {"/proc/self/mem", "riduru: cannot read source file '/proc/self/mem' past the 0 bytes its size says: "},
        {"/proc/self/pagemap", "riduru: cannot read source file '/proc/self/pagemap' past the 0 bytes its size says: "},
        {"/proc/self/clear_refs", "riduru: cannot "},
        {"/proc/cpuinfo", "riduru: source file '/proc/cpuinfo' holds more than the 0 bytes its size says: it grew"},
        {"/sys/kernel/mm/transparent_hugepage/enabled",
         "riduru: source file '/sys/kernel/mm/transparent_hugepage/enabled' ends at byte "},
    };
    WriteFile(dir / "out.txt", std::string("previous"));
    for (const Case& c : cases) {
        if (!fs::exists(c.source)) {
            continue;
        }
        for (const bool toFile : {false, true}) {
            std::vector<std::string> args{"s", c.source, "c", "R3000"};
            if (toFile) {
                args.insert(args.end(), {"o", "out.txt"});
            }
            const Outcome outcome = RunRiduru(args, dir);
            EXPECT_EQ(outcome.status, 1) << c.source;
            EXPECT_EQ(outcome.out, "") << c.source;
            EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        }
    }
    EXPECT_EQ(ReadFile(dir / "out.txt"), "previous");
    ExpectNoTemporaryFile();
}
