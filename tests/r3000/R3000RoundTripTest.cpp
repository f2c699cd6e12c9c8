// An independent oracle: R3000RoundTrip.s is assembled, linked and stripped
// to raw bytes by the MIPS binutils, and riduru's listing of those bytes must
// give, line by line, the mnemonic and operands written beside each source
// line. Field mix-ups (register order, immediates, branch and jump targets)
// that a test written from the same reading as the decoder would repeat show
// up here.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "r3000/R3000Tables.h"

namespace {

namespace fs = std::filesystem;
namespace tables = VEDURIZEDUDIVOZIVO::R3000Tables;

const fs::path kSourceDir = RIDURU_SOURCE_DIR;

std::optional<fs::path> FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        std::error_code error;
        if (fs::is_regular_file(candidate, error) &&
            (fs::status(candidate, error).permissions() & fs::perms::owner_exec) != fs::perms::none) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The MIPS binutils, or why they cannot be used. Missing tools skip the
// tests on a developer's machine and fail them in CI, which installs them.
struct Toolchain {
    fs::path as;
    fs::path ld;
    fs::path objcopy;
    std::string missing;

    static Toolchain Find()
    {
        Toolchain tools;
        for (auto [name, path] : {std::pair{"mips-linux-gnu-as", &tools.as}, std::pair{"mips-linux-gnu-ld", &tools.ld},
                                  std::pair{"mips-linux-gnu-objcopy", &tools.objcopy}}) {
            if (const auto found = FindOnPath(name)) {
                *path = *found;
            } else {
                tools.missing += std::string(tools.missing.empty() ? "" : ", ") + name;
            }
        }
        return tools;
    }

    // Raw code bytes of source, linked at address; "" and a failure on error.
    std::string Build(const fs::path& source, std::uint32_t address, const fs::path& dir) const
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(address));
        const auto log = (dir / "tools.log").string();
        const auto object = (dir / "code.o").string();
        const auto linked = (dir / "code.elf").string();
        const auto raw = (dir / "code.bin").string();
        const std::vector<std::string> commands{
            Quoted(as.string()) + " -mips1 -EB -o " + Quoted(object) + " " + Quoted(source.string()),
            Quoted(ld.string()) + " -EB -e 0 -Ttext " + text + " -o " + Quoted(linked) + " " + Quoted(object),
            Quoted(objcopy.string()) + " -O binary -j .text " + Quoted(linked) + " " + Quoted(raw),
        };
        for (const auto& command : commands) {
            if (std::system((command + " >>" + Quoted(log) + " 2>&1").c_str()) != 0) {
                ADD_FAILURE() << "failed: " << command << "\n" << riduru_test::ReadFile(log);
                return {};
            }
        }
        return raw;
    }
};

#define REQUIRE_TOOLCHAIN(tools)                                                              \
    do {                                                                                      \
        if (!(tools).missing.empty()) {                                                       \
            if (std::getenv("CI") != nullptr) {                                               \
                FAIL() << "MIPS binutils not found on PATH: " << (tools).missing;             \
            }                                                                                 \
            GTEST_SKIP() << "MIPS binutils not found on PATH: " << (tools).missing;           \
        }                                                                                     \
    } while (false)

// An instruction line of the source and what riduru must list for it.
struct Expected {
    int sourceLine;
    std::string text;
};

struct Source {
    std::vector<Expected> instructions;  // one word each, in order
    std::map<std::string, std::size_t> symbols;  // name -> index of the next instruction
};

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

Source ReadSource(const fs::path& path)
{
    Source source;
    std::ifstream in(path);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const auto hash = line.find('#');
        const std::string code = Trim(line.substr(0, hash));
        if (code.empty() || code.starts_with('.')) {
            continue;
        }
        if (code.ends_with(':')) {
            source.symbols[code.substr(0, code.size() - 1)] = source.instructions.size();
            continue;
        }
        EXPECT_NE(hash, std::string::npos) << "line " << number << " has no expected text";
        source.instructions.push_back({number, Trim(line.substr(hash + 1))});
    }
    return source;
}

// One line of a listing made with option O.
struct Listed {
    std::string label;
    std::string mnemonic;
    std::string operands;
};

std::vector<Listed> ParseListing(const std::string& text)
{
    std::vector<Listed> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        Listed listed;
        std::size_t at = line.find('\t') + 1;  // past the offset field
        if (line.compare(at, 3, "\t\t\t") == 0) {
            at += 3;
        } else {
            const auto colon = line.find(":\t", at);
            listed.label = line.substr(at, colon - at);
            at = colon + 2;
        }
        const auto mnemonicEnd = line.find('\t', at);
        listed.mnemonic = line.substr(at, mnemonicEnd - at);
        at = std::min(line.size(), mnemonicEnd + (listed.mnemonic.size() >= 4 ? 2 : 3));
        listed.operands = line.substr(at, line.find('\t', at) - at);
        lines.push_back(listed);
    }
    return lines;
}

class R3000RoundTrip : public testing::TestWithParam<std::uint32_t> {};

TEST_P(R3000RoundTrip, ListsWhatTheAssemblerWasGiven)
{
    const Toolchain tools = Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const std::uint32_t address = GetParam();
    const fs::path source = kSourceDir / "tests" / "r3000" / "R3000RoundTrip.s";
    const fs::path dir = riduru_test::MakeTempDir();
    const std::string raw = tools.Build(source, address, dir);
    ASSERT_FALSE(raw.empty());

    std::vector<std::string> args{"s", raw, "c", "R3000", "O"};
    if (address != 0) {
        char base[16];
        std::snprintf(base, sizeof base, "0x%08x", static_cast<unsigned>(address));
        args.insert(args.end(), {"b", base});
    }
    const auto outcome = riduru_test::RunRiduru(args, dir);
    fs::remove_all(dir);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const Source expected = ReadSource(source);
    const auto listed = ParseListing(outcome.out);
    // The assembler pads the section with zero words.
    ASSERT_GE(listed.size(), expected.instructions.size());
    for (std::size_t i = expected.instructions.size(); i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].mnemonic + listed[i].operands, "NOP") << "padding word " << i;
    }

    std::set<std::string> mnemonics;
    for (std::size_t i = 0; i < expected.instructions.size(); ++i) {
        std::string want = expected.instructions[i].text;
        // "@name": the label on the line of that symbol.
        for (auto at = want.find('@'); at != std::string::npos; at = want.find('@')) {
            auto end = want.find_first_of(" ,", at);
            end = end == std::string::npos ? want.size() : end;
            const std::string name = want.substr(at + 1, end - at - 1);
            const auto symbol = expected.symbols.find(name);
            ASSERT_NE(symbol, expected.symbols.end()) << "unknown symbol " << name;
            ASSERT_LT(symbol->second, listed.size());
            const std::string& label = listed[symbol->second].label;
            EXPECT_FALSE(label.empty()) << "no label on the line of " << name;
            want.replace(at, end - at, label.empty() ? "<no label>" : label);
        }
        const Listed& got = listed[i];
        const std::string have = got.operands.empty() ? got.mnemonic : got.mnemonic + " " + got.operands;
        EXPECT_EQ(have, want) << "R3000RoundTrip.s line " << expected.instructions[i].sourceLine;
        mnemonics.insert(got.mnemonic);
    }

    // The source holds every row of every table.
    for (const auto* table : {tables::kPrimary.data(), tables::kSpecial.data(), tables::kCop0Function.data()}) {
        for (std::size_t i = 0; i < 64; ++i) {
            EXPECT_TRUE(mnemonics.contains(std::string(table[i].mnemonic))) << table[i].mnemonic;
        }
    }
    for (const auto* table : {tables::kRegimm.data(), tables::kCop0.data(), tables::kCop1.data()}) {
        for (std::size_t i = 0; i < 32; ++i) {
            EXPECT_TRUE(mnemonics.contains(std::string(table[i].mnemonic))) << table[i].mnemonic;
        }
    }
}

// At 0 the jump targets are the file offsets; at the reset vector they carry
// the region bits of the delay slot.
INSTANTIATE_TEST_SUITE_P(LinkAddress, R3000RoundTrip, testing::Values(0x00000000u, 0xbfc00000u));

TEST(R3000Sample, TheImageIsTheAssembledSource)
{
    const Toolchain tools = Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const fs::path dir = riduru_test::MakeTempDir();
    const std::string raw = tools.Build(kSourceDir / "samples" / "r3000-boot.s", 0xbfc00000, dir);
    ASSERT_FALSE(raw.empty());
    const std::string built = riduru_test::ReadFile(raw);
    fs::remove_all(dir);
    EXPECT_EQ(built, riduru_test::ReadFile(kSourceDir / "samples" / "r3000-boot.bin"))
        << "samples/r3000-boot.bin is out of date with samples/r3000-boot.s";
}

}  // namespace
