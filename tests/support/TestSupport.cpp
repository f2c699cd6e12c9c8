/*
 * Shared helpers for the tests: they run a listing in process or the riduru binary as a child
 * process, build byte images, and read, write and compare files. Run calls WriteListing with an
 * observer that records each line and a StringSink that keeps the text; for a text disassembly
 * only, it then recovers labels from that text. Decode builds a config from raw bytes and goes
 * through Run. RunRiduru spawns the binary with its output sent to files, then reads those files
 * and removes them. ExpectGolden either rewrites a golden file or compares text against it,
 * depending on the environment.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "RunDriver.h"
#include "api/ListingRun.h"
#include "listing/Listing.h"

extern char** environ;

namespace riduru_test {

using namespace VEDURIZEDUDIVOZIVO;

// Example: "a\tb\n" becomes "a→b↵\n", which keeps the line break after the arrow. A byte such as
// 0x01 becomes \x01, while DEL and bytes from 0x80 up pass through unchanged.
std::string Visible(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\t') {
            out += "→";
        } else if (c == '\n') {
            out += "↵\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << "{" << line.offset << ", \"" << Visible(line.mnemonic) << "\", \"" << Visible(line.operands)
               << "\", \"" << Visible(line.comment) << "\"}";
}

Decoded Run(const RunConfig& config, RunKind kind, ListingFormat format)
{
    Decoded result;
    ListingRequest request;
    request.kind = kind;
    request.format = format;
    // Each field is copied into an owned std::string, so the recorded lines outlive the run.
    request.observer = [&result](const ListingLine& line) {
        result.lines.push_back(
            {line.offset, std::string(line.mnemonic), std::string(line.operands), std::string(line.comment)});
    };
    StringSink sink;
    WriteListing(config, request, sink);
    result.text = sink.text;
    // Hunt runs and JSON lines return with labels left empty.
    if (kind != RunKind::Disassemble || format != ListingFormat::Text) {
        return result;
    }
    // The label column: a label and a colon before the first tab; with O,
    // the offset field and its tab come first.
    std::size_t lineStart = 0;
    for (const Line& line : result.lines) {
        // The loop assumes each recorded line is exactly one text line, in the same order, because
        // lineStart moves one line feed per recorded line. Example: for "start:\tNOP", labelStart
        // is 0, the tab is at 6 and the byte before it is ':', so the label is "start". A line
        // that begins with its tab has tab == labelStart and gets no label.
        const std::size_t labelStart = config.offsetInComment ? lineStart : result.text.find('\t', lineStart) + 1;
        const std::size_t tab = result.text.find('\t', labelStart);
        if (tab > labelStart && result.text[tab - 1] == ':') {
            result.labels[line.offset] = result.text.substr(labelStart, tab - 1 - labelStart);
        }
        lineStart = result.text.find('\n', lineStart) + 1;
    }
    return result;
}

Decoded Decode(std::int32_t coreId, const std::vector<std::uint8_t>& bytes, std::int32_t startOffset,
               std::int32_t endOffset, std::uint32_t baseAddress, bool hunt, bool offsetInComment)
{
    RunConfig config = RunConfig::ForImage(bytes, coreId, startOffset, endOffset, baseAddress);
    config.offsetInComment = offsetInComment;
    return Run(config, hunt ? RunKind::Hunt : RunKind::Disassemble);
}

// Each int keeps only its low 8 bits, so -1 and 0x1FF both become 0xFF.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

std::vector<std::uint8_t> Words32(std::initializer_list<std::uint32_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t w : words) {
        // The most significant byte comes first: 0x12345678 gives 12 34 56 78.
        bytes.push_back(static_cast<std::uint8_t>(w >> 24));
        bytes.push_back(static_cast<std::uint8_t>(w >> 16));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w));
    }
    return bytes;
}

std::filesystem::path MakeTempDir()
{
    // The generator is seeded once per process. The pid in the name keeps concurrent test
    // processes apart, and the random part keeps calls within one process apart.
    static std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        auto path = std::filesystem::temp_directory_path() /
                    ("riduru-test-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000));
        // create_directory returns false when the name already exists, so the loop tries another
        // name; other errors throw.
        if (std::filesystem::create_directory(path)) {
            return path;
        }
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each line feed: "a\n\nb" gives "a", "" and "b", and a final line feed adds no
    // empty line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An empty file and a file that cannot be opened both give an empty string.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path);
    return {text.begin(), text.end()};
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    // trunc ensures that a shorter text leaves no tail of an older file behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Outcome RunRiduru(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                  const std::string& stdoutPath)
{
    const auto outPath = stdoutPath.empty() ? (workDir / ".stdout").string() : stdoutPath;
    const auto errPath = (workDir / ".stderr").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the child never waits for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string dir = workDir.string();
    // File actions run in the order they were added. The opens above therefore resolve relative
    // paths from the test's own directory, and only the program then runs in workDir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    std::vector<char*> argv;
    std::string program = RIDURU_BINARY;
    argv.push_back(program.data());
    // posix_spawn takes non-const char* arguments, so the strings are copied. program and copies
    // must stay alive until posix_spawn returns.
    std::vector<std::string> copies(args);
    for (auto& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    Outcome outcome;
    pid_t pid = 0;
    // If the spawn fails, status stays at its default of -1 and out and err stay empty.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        ADD_FAILURE() << "cannot start " << program;
        return outcome;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The result is the exit code, or 128 plus the signal number when a signal ended the process:
    // a process killed by signal 11 gives 139.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // When the caller gives stdoutPath, that file is left in place and out stays empty.
    if (stdoutPath.empty()) {
        outcome.out = ReadFile(outPath);
        std::filesystem::remove(outPath);
    }
    outcome.err = ReadFile(errPath);
    std::filesystem::remove(errPath);
    return outcome;
}

void ExpectGolden(const std::string& name, const std::string& text)
{
    const auto path = std::filesystem::path(RIDURU_SOURCE_DIR) / "tests" / "e2e" / "golden" / name;
    const char* regenerate = std::getenv("RIDURU_REGENERATE");
    // Only the exact value "1" regenerates. Regenerating writes the file and returns without
    // comparing, so the test passes.
    if (regenerate != nullptr && std::string_view(regenerate) == "1") {
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, text);
        return;
    }
    // ASSERT returns from this function on failure, so the comparison is skipped.
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path
                                               << " (run with RIDURU_REGENERATE=1 to create it)";
    const std::string expected = ReadFile(path);
    EXPECT_EQ(expected, text) << "golden " << name << " differs\nexpected:\n"
                              << Visible(expected) << "\nactual:\n"
                              << Visible(text);
}

}  // namespace riduru_test
