// An independent oracle: R3000RoundTrip.s is assembled, linked and stripped
// to raw bytes by the MIPS binutils, and riduru's listing of those bytes must
// give, line by line, the mnemonic and operands written beside each source
// line. Field mix-ups (register order, immediates, branch and jump targets)
// that a test written from the same reading as the decoder would repeat show
// up here.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "R3000Listings.h"
#include "R3000Toolchain.h"
#include "TestSupport.h"
#include "r3000/R3000Tables.h"

namespace {

namespace fs = std::filesystem;
namespace tables = VEDURIZEDUDIVOZIVO::R3000Tables;
using r3000_test::Toolchain;

const fs::path kSourceDir = RIDURU_SOURCE_DIR;
const fs::path kRoundTripSource = kSourceDir / "tests" / "r3000" / "R3000RoundTrip.s";

// An instruction line of the source and what riduru must list for it, with
// --complete and without.
struct Expected {
    int sourceLine;
    std::string complete;
    std::string classic;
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
        const std::string text = hash == std::string::npos ? "" : line.substr(hash + 1);
        const auto bar = text.find(" | ");
        const std::string complete = Trim(text.substr(0, bar));
        source.instructions.push_back(
            {number, complete, bar == std::string::npos ? complete : Trim(text.substr(bar + 3))});
    }
    return source;
}

// The mnemonic of every row a word can reach from a start.
void CollectMnemonics(const tables::Group& group, std::set<std::string>& mnemonics)
{
    for (std::uint32_t i = 0; i < group.size; ++i) {
        const tables::Row& row = group.rows[i];
        if (!row.leaf) {
            CollectMnemonics(*row.next, mnemonics);
        } else {
            mnemonics.insert(std::string(row.mnemonic));
        }
    }
}

struct Mode {
    std::uint32_t address;
    bool complete;
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << (mode.complete ? "complete at " : "classic at ") << r3000_test::Hex(mode.address);
}

r3000_test::ListingOptions Options(const Mode& mode, bool littleEndian)
{
    return {mode.address, mode.complete, littleEndian};
}

class R3000RoundTrip : public testing::TestWithParam<Mode> {};

TEST_P(R3000RoundTrip, ListsWhatTheAssemblerWasGiven)
{
    const Toolchain tools = Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const Mode mode = GetParam();
    const fs::path dir = riduru_test::MakeTempDir();
    const std::string raw = tools.Build(kRoundTripSource, mode.address, dir);
    ASSERT_FALSE(raw.empty());
    const auto outcome = r3000_test::List(raw, Options(mode, false), dir);
    fs::remove_all(dir);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const Source expected = ReadSource(kRoundTripSource);
    const auto listed = r3000_test::ParseListing(outcome.out);
    // The assembler pads the section with zero words.
    ASSERT_GE(listed.size(), expected.instructions.size());
    for (std::size_t i = expected.instructions.size(); i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].mnemonic + listed[i].operands, "NOP") << "padding word " << i;
    }

    std::set<std::string> mnemonics;
    for (std::size_t i = 0; i < expected.instructions.size(); ++i) {
        std::string want = mode.complete ? expected.instructions[i].complete : expected.instructions[i].classic;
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
        const r3000_test::Listed& got = listed[i];
        const std::string have = got.operands.empty() ? got.mnemonic : got.mnemonic + " " + got.operands;
        EXPECT_EQ(have, want) << "R3000RoundTrip.s line " << expected.instructions[i].sourceLine;
        mnemonics.insert(got.mnemonic);
    }

    // The source reaches every row of the mode's tables.
    std::set<std::string> rows;
    CollectMnemonics(mode.complete ? tables::kComplete : tables::kClassic, rows);
    for (const std::string& mnemonic : rows) {
        EXPECT_TRUE(mnemonics.contains(mnemonic)) << mnemonic;
    }
}

// The same source assembled least significant byte first and listed with
// --endian=little gives the very same listing.
TEST_P(R3000RoundTrip, LittleEndianCodeListsTheSame)
{
    const Toolchain tools = Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const Mode mode = GetParam();
    const fs::path dir = riduru_test::MakeTempDir();
    const std::string big = tools.Build(kRoundTripSource, mode.address, dir, false);
    const std::string little = tools.Build(kRoundTripSource, mode.address, dir, true);
    ASSERT_FALSE(big.empty());
    ASSERT_FALSE(little.empty());
    ASSERT_NE(riduru_test::ReadFile(big), riduru_test::ReadFile(little));
    const auto bigListing = r3000_test::List(big, Options(mode, false), dir);
    const auto littleListing = r3000_test::List(little, Options(mode, true), dir);
    fs::remove_all(dir);
    ASSERT_EQ(littleListing.status, 0) << littleListing.err;
    EXPECT_FALSE(bigListing.out.empty());
    EXPECT_EQ(littleListing.out, bigListing.out);
}

// At 0 the jump targets are the file offsets; at the reset vector they carry
// the region bits of the delay slot.
INSTANTIATE_TEST_SUITE_P(LinkAddress, R3000RoundTrip,
                         testing::Values(Mode{0x00000000u, false}, Mode{0xbfc00000u, false},
                                         Mode{0x00000000u, true}, Mode{0xbfc00000u, true}),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.complete ? "Complete" : "Classic") +
                                    (info.param.address != 0 ? "AtResetVector" : "AtZero");
                         });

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
