// Names of every accepted length through the real binary: on lines and on
// branch, jump and MOVEI targets, in the text listing, JSON lines and the
// source of both families, which assembles back; one character more is
// refused. Then an ELF section name with control bytes, and the warning of
// source that cannot give the bytes back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JsonReader.h"
#include "MadMacAssembler.h"
#include "R3000Toolchain.h"
#include "TestElf.h"
#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(RIDURU_SOURCE_DIR) / "samples";

class LongNames : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Run(const std::vector<std::string>& args) { return RunRiduru(args, dir); }

    fs::path dir;
};

// A valid name of length characters, told apart by its first.
std::string NameOf(char first, std::size_t length)
{
    return first + std::string(length - 1, 'x');
}

struct Program {
    const char* sample;
    const char* core;
    std::uint32_t base;
    std::vector<std::uint32_t> named;  // a line, and the targets of branches, jumps or a MOVEI
};

const Program kPrograms[] = {
    {"r3000-boot.bin", "R3000", 0xBFC00000, {0xBFC00000, 0xBFC0005C, 0xBFC0007C}},
    {"jaguar-gpu.bin", "JRISCG", 0xF03000, {0xF03000, 0xF03010, 0xF03030, 0xF03034}},
};

TEST_F(LongNames, EveryLengthUpToTheLimitWorksInEveryFormat)
{
    const auto tools = r3000_test::Toolchain::Find();
    for (const std::size_t length : {std::size_t{3100}, std::size_t{4100}, std::size_t{40000}, std::size_t{65535}}) {
        for (const Program& program : kPrograms) {
            SCOPED_TRACE(std::string(program.core) + " " + std::to_string(length));
            std::string symbols;
            std::vector<std::string> names;
            for (std::size_t i = 0; i < program.named.size(); ++i) {
                names.push_back(NameOf(static_cast<char>('a' + i), length));
                char address[16];
                std::snprintf(address, sizeof address, "%08x ", program.named[i]);
                symbols += address + names.back() + "\n";
            }
            WriteFile(dir / "long.sym", symbols);
            char base[16];
            std::snprintf(base, sizeof base, "0x%08x", program.base);
            const std::vector<std::string> run = {"s", (kSamples / program.sample).string(), "c", program.core,
                                                  "b", base, "--symbols=long.sym"};
            for (const char* format : {"text", "jsonl", "asm"}) {
                SCOPED_TRACE(format);
                std::vector<std::string> args = run;
                args.push_back(std::string("--format=") + format);
                args.insert(args.end(), {"o", "out"});
                const Outcome outcome = Run(args);
                ASSERT_EQ(outcome.status, 0) << outcome.err;
                EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
                const std::string text = ReadFile(dir / "out");
                for (const std::string& name : names) {
                    EXPECT_NE(text.find(name + (std::string_view(format) == "jsonl" ? "\"" : ":")), std::string::npos);
                }
                if (std::string_view(format) == "jsonl") {
                    std::size_t targets = 0;
                    for (const std::string& line : Lines(text)) {
                        const auto object = JsonReader(line).Document();
                        ASSERT_TRUE(object.has_value()) << line.substr(0, 200);
                        if (object->Has("target")) {
                            const std::string& label = (*object)["target"]["label"].text;
                            targets += label.size() == length;
                        }
                    }
                    EXPECT_GE(targets, 2u);
                }
                if (std::string_view(format) != "asm") {
                    continue;
                }
                if (std::string_view(program.core) == "R3000") {
                    // Every name stands in the operands of a branch or a jump too.
                    for (std::size_t i = 1; i < names.size(); ++i) {
                        EXPECT_NE(text.find(names[i] + "\t"), std::string::npos);
                    }
                    if (!tools.missing.empty()) {
                        continue;
                    }
                    const std::string raw = tools.Reassemble(dir / "out", program.base, dir, false);
                    ASSERT_FALSE(raw.empty()) << ReadFile(dir / "tools.log");
                    EXPECT_EQ(ReadFileBytes(raw), ReadFileBytes(kSamples / program.sample));
                } else {
                    const auto assembled = AssembleMadMac(text, false);
                    EXPECT_EQ(assembled.error, "");
                    EXPECT_EQ(assembled.bytes, ReadFileBytes(kSamples / program.sample));
                }
            }
        }
    }
    // One character more is refused, naming the line, and nothing is written.
    WriteFile(dir / "long.sym", "bfc0005c " + NameOf('a', 65536) + "\n");
    const Outcome refused = Run({"s", (kSamples / "r3000-boot.bin").string(), "c", "R3000", "b", "0xBFC00000",
                                 "--symbols=long.sym", "--format=asm", "o", "refused.s"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("long.sym:1: the name \"axxx"), std::string::npos) << refused.err.substr(0, 300);
    EXPECT_NE(refused.err.find("is longer than 65535"), std::string::npos) << refused.err.substr(0, 300);
    EXPECT_FALSE(fs::exists(dir / "refused.s"));
}

// A section name with a line feed and an escape sequence splits no line and
// drives no terminal: the text listing and the messages show it escaped, JSON
// lines as a JSON string.
TEST_F(LongNames, SectionNamesWithControlBytesAreEscaped)
{
    const std::string name = ".te\nxt\x1b[2J";
    input_test::TestElf elf;
    elf.sections.push_back({name, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80010000,
                            Words32({0x24020001, 0x03E00008, 0})});
    elf.sections.push_back({".other\x07", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80020000, Words32({0})});
    WriteFile(dir / "code.elf", elf.Build());

    const Outcome text = Run({"s", "code.elf", "c", "R3000", "--input=elf"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(text.out.starts_with("; section .te\\x0axt\\x1b[2J: 12 bytes at 80010000 (file offset "))
        << Visible(text.out);
    EXPECT_NE(text.out.find("; section .other\\x07: 4 bytes at 80020000"), std::string::npos) << Visible(text.out);
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\x07'), std::string::npos);

    const Outcome json = Run({"s", "code.elf", "c", "R3000", "--input=elf", "--format=jsonl"});
    ASSERT_EQ(json.status, 0) << json.err;
    bool found = false;
    for (const std::string& line : Lines(json.out)) {
        const auto object = JsonReader(line).Document();
        ASSERT_TRUE(object.has_value()) << Visible(line);
        found = found || (object->Has("section") && (*object)["section"].text == name);
    }
    EXPECT_TRUE(found);

    const Outcome refused = Run({"s", "code.elf", "c", "R3000", "--input=elf", "--format=asm"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("(the file has .te\\x0axt\\x1b[2J, .other\\x07)"), std::string::npos)
        << Visible(refused.err);
    const Outcome missing = Run({"s", "code.elf", "c", "R3000", "--input=elf", "--section=.none"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("it has .te\\x0axt\\x1b[2J, .other\\x07"), std::string::npos) << Visible(missing.err);
}

// GNU assembler source warns where it cannot give the listed bytes back: a
// first address that is not a multiple of 4, or a listing that starts between
// 16-byte boundaries and ends before the next. The MadMac family's source
// gives back any window (an odd one as bytes) and never warns.
TEST_F(LongNames, SourceThatCannotGiveTheBytesBackIsWarnedOf)
{
    struct Case {
        std::vector<std::string> window;
        const char* core;
        const char* sample;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {{"b", "0xBFC00002"}, "R3000", "r3000-boot.bin",
         "riduru: warning: --format=asm: the listing starts at bfc00002, not a multiple of 4: GNU as aligns every "
         "word, so the source does not assemble back to the listed bytes\n"},
        {{"S", "2"}, "R3000", "r3000-boot.bin",
         "riduru: warning: --format=asm: the listing starts at 00000002, not a multiple of 4: GNU as aligns every "
         "word, so the source does not assemble back to the listed bytes\n"},
        {{"S", "4", "E", "8", "b", "0xBFC00004"}, "R3000", "r3000-boot.bin",
         "riduru: warning: --format=asm: the listing starts at bfc00004 and ends before bfc00010, the first 16-byte "
         "boundary: ld pads it to there, so the source does not assemble back to the listed bytes\n"},
        {{"S", "4", "E", "16", "b", "0xBFC00004"}, "R3000", "r3000-boot.bin", ""},
        {{"S", "2", "b", "0xBFC00000"}, "R3000", "r3000-boot.bin", ""},
        {{"S", "4"}, "R3000", "r3000-boot.bin", ""},
        {{"S", "1", "b", "0xF03001"}, "JRISCG", "jaguar-gpu.bin", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"s", (kSamples / c.sample).string(), "c", c.core};
        args.insert(args.end(), c.window.begin(), c.window.end());
        args.push_back("--format=asm");
        SCOPED_TRACE(args[4] + " " + args[5]);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, c.warning);
        EXPECT_FALSE(outcome.out.empty());
        // The classic listing of the same window says nothing.
        args.pop_back();
        EXPECT_EQ(Run(args).err, "");
    }
}

}  // namespace
