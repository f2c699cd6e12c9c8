// The real binary under the system's limits: a run that cannot start the
// threads it would use still finishes, with the same text; a run that needs
// no byte of its source reads none.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageGenerator.h"
#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

class Limits : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        ::chmod(dir.c_str(), 0777);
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

    fs::path dir;
};

}  // namespace

TEST_F(Limits, ARunThatCannotStartItsThreadsFinishesWithoutThem)
{
    // A process limit binds only an unprivileged user.
    std::string as;
    if (::geteuid() == 0) {
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        if (Shell(as + "test -x \"$R\"") != 0) {
            GTEST_SKIP() << "nobody cannot run the binary here (no setpriv, or a folder on its path closed to others)";
        }
    }
    if (Shell("prlimit --nproc=1 true") != 0) {
        GTEST_SKIP() << "no prlimit to lower the process limit";
    }
    // Large enough for pass 2 in pieces on several threads, and for the
    // region finder to search both alignments at once.
    WriteFile(dir / "r3000.bin", riduru_bench::R3000Image(1u << 20));
    WriteFile(dir / "jaguar.bin", riduru_bench::JaguarImage(1u << 20));
    ::chmod((dir / "r3000.bin").c_str(), 0644);
    ::chmod((dir / "jaguar.bin").c_str(), 0644);
    const std::vector<std::string> runs = {"s r3000.bin c R3000 b 0x80010000", "s jaguar.bin c JRISCG H --regions",
                                           "s jaguar.bin c JRISCD O o /dev/stdout"};
    for (const std::string& run : runs) {
        ASSERT_EQ(Shell("$R " + run + " > expected.txt"), 0) << run;
        // At most one process, or two, for the user: no thread, or one.
        for (const int processes : {1, 2}) {
            const auto started = std::chrono::steady_clock::now();
            // The leak checker of a sanitizer build needs a thread of its own.
            const int status = Shell("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 timeout 120 " + as +
                                     "prlimit --nproc=" + std::to_string(processes) + " $R " + run +
                                     " > limited.txt 2> err.txt");
            EXPECT_NE(status, 124) << run << ": hangs with " << processes << " process(es)";
            EXPECT_EQ(status, 0) << run << ": " << ReadFile(dir / "err.txt");
            EXPECT_EQ(ReadFile(dir / "err.txt"), "");
            EXPECT_EQ(Shell("cmp -s expected.txt limited.txt"), 0) << run << " with " << processes;
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        }
    }
}

TEST_F(Limits, TheR3000HuntReadsNothing)
{
    if (Shell("/usr/bin/time -f %M true > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no GNU time (/usr/bin/time) to measure the run's memory";
    }
    // A sparse file of 1 GiB: read, it would take a gigabyte of memory.
    {
        std::ofstream out(dir / "huge.bin", std::ios::binary);
    }
    fs::resize_file(dir / "huge.bin", std::uintmax_t{1} << 30);
    const std::string line = "\t\t\tHunt is not implemented for this core\t\t; 00000000\t \n";
    for (const std::string args : {"s huge.bin c R3000 H", "s huge.bin c R3000 H S 0x100", "s /proc/self/mem c R3000 H"}) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Shell("/usr/bin/time -o memory.txt -f %M $R " + args + " > out.txt 2> err.txt"), 0)
            << args << ": " << ReadFile(dir / "err.txt");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << args;
        EXPECT_EQ(ReadFile(dir / "out.txt"), line) << args;
        EXPECT_LT(std::stol(ReadFile(dir / "memory.txt")), 100 * 1024) << args << ": kilobytes at most in memory";
    }
    // Offsets are checked as for any run.
    EXPECT_EQ(Shell("$R s huge.bin c R3000 H S 0x7fffffff 2> err.txt"), 1);
    EXPECT_NE(ReadFile(dir / "err.txt").find("beyond the end"), std::string::npos) << ReadFile(dir / "err.txt");
}
