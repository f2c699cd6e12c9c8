// The program map on the command line: --analyze and --entry, the listing
// it makes of a small hand-made program, and the options it refuses.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

class Analyze : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        // At 0x80010000: a function that builds the address of a string in
        // a JAL's delay slot and calls a second function; then a word of
        // padding, the string "Hi!" and a word that points at the second
        // function.
        WriteFile(dir / "program.bin", Words32({0x3C048001,    // LUI $a0, 0x8001
                                                0x0C004005,    // JAL 0x80010014
                                                0x24840020,    // ADDIU $a0, $a0, 0x20
                                                0x03E00008,    // JR $ra
                                                0x00000000,    // NOP
                                                0x03E00008,    // JR $ra
                                                0x00000000,    // NOP
                                                0x00000000,    // padding
                                                0x48692100,    // "Hi!"
                                                0x80010014}));  // a pointer to the second function
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"s", "program.bin", "c", "R3000", "b", "0x80010000"});
        return RunRiduru(args, dir);
    }

    fs::path dir;
};

TEST_F(Analyze, TheTextListingShowsFunctionsDataAndTheMapsNames)
{
    const Outcome run = Run({"--analyze"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "; function func_80010000, 80010000 to 80010014\n"
              "func_80010000:\tLUI\t\t\tR4, $8001\t\t\t; 80010000 (00000000)\t Load Upper R4 = $8001\n"
              "\t\t\tJAL\t\t\tfunc_80010014\t\t; 80010004 (00000004)\t Jump and Link to func_80010014 (80010014)\n"
              "\t\t\tADDIU\t\tR4, R4, $0020\t\t; 80010008 (00000008)\t R4 = R4 + $0020\n"
              "\t\t\tJR\t\t\tR31\t\t\t\t; 8001000c (0000000c)\t Jump to addr in R31 \n"
              "\t\t\tNOP\t\t\t\t\t\t\t; 80010010 (00000010)\t \n"
              "; function func_80010014, 80010014 to 8001001c\n"
              "func_80010014:\tJR\t\t\tR31\t\t\t\t; 80010014 (00000014)\t Jump to addr in R31 \n"
              "\t\t\tNOP\t\t\t\t\t\t\t; 80010018 (00000018)\t \n"
              "\t\t\tDC.L\t\t$00000000\t\t\t; 8001001c (0000001c)\t \n"
              "D_80010020:\tDC.B\t\t\"Hi!\",0\t\t\t; 80010020 (00000020)\t \n"
              "\t\t\tDC.L\t\tfunc_80010014\t\t; 80010024 (00000024)\t \n");
}

TEST_F(Analyze, JsonLinesSayWhatEachLineIsAndWhereItsAddressesPoint)
{
    const Outcome run = Run({"--analyze", "--format=jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\n', at);
        lines.push_back(run.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 10u) << run.out;
    // Each line's map fields close it, after the classic ones.
    const std::vector<std::string> tails = {
        R"("kind":"code","function":"func_80010000","symbols":[{"target":2147549216,"symbol":"D_80010020","part":"hi","operand":1}]})",
        R"("kind":"code","function":"func_80010000","symbols":[{"target":2147549204,"symbol":"func_80010014","part":"whole","operand":0}]})",
        R"("kind":"code","function":"func_80010000","symbols":[{"target":2147549216,"symbol":"D_80010020","part":"lo","operand":2}]})",
        R"("kind":"code","function":"func_80010000"})",
        R"("kind":"code","function":"func_80010000"})",
        R"("kind":"code","function":"func_80010014"})",
        R"("kind":"code","function":"func_80010014"})",
        R"("mnemonic":"DC.L","operands":"$00000000","comment":"","kind":"data"})",
        R"("label":"D_80010020","mnemonic":"DC.B","operands":"\"Hi!\",0","comment":"","kind":"string"})",
        R"("mnemonic":"DC.L","operands":"func_80010014","comment":"","kind":"data","symbols":[{"target":2147549204,"symbol":"func_80010014","part":"whole"}]})",
    };
    for (std::size_t i = 0; i < tails.size(); ++i) {
        ASSERT_GE(lines[i].size(), tails[i].size());
        EXPECT_EQ(lines[i].substr(lines[i].size() - tails[i].size()), tails[i]) << lines[i];
    }
    // Without the map no line has them.
    const Outcome classic = Run({"--format=jsonl"});
    EXPECT_EQ(classic.out.find("\"kind\":\"code\""), std::string::npos);
    EXPECT_EQ(classic.out.find("\"symbols\""), std::string::npos);
}

TEST_F(Analyze, WithoutItTheListingIsTheClassicOne)
{
    const Outcome classic = Run({});
    ASSERT_EQ(classic.status, 0);
    EXPECT_EQ(classic.out.find("func_"), std::string::npos);
    EXPECT_NE(classic.out.find("LBL0000:"), std::string::npos);
}

TEST_F(Analyze, AnEntryStartsAFunction)
{
    // The word of padding, taken for code from an entry given, is a function.
    const Outcome run = Run({"--analyze", "--entry=0x8001001c", "--entry", "0x80010000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("func_8001001C:\tNOP"), std::string::npos) << run.out;
}

// GNU as source that ld can put anywhere: the address the LUI and ADDIU
// build names the string, the JAL its function, the word in data the
// function it points at; functions are global for ld -e, typed and sized,
// the string an object.
TEST_F(Analyze, AssemblerSourceNamesEveryAddress)
{
    const Outcome run = Run({"--analyze", "--format=asm"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "\t.set\tnoreorder\n\t.set\tnoat\n\t.set\tnomacro\n\t.text\n"
              "\t.globl\tfunc_80010000\n"
              "\t.type\tfunc_80010000, @function\n"
              "func_80010000:\n"
              "\tlui\t$a0, %hi(D_80010020)\t\t# 80010000 (00000000) Load Upper R4 = $8001\n"
              "\tjal\tfunc_80010014\t\t\t# 80010004 (00000004) Jump and Link to func_80010014 (80010014)\n"
              "\taddiu\t$a0, $a0, %lo(D_80010020)\t# 80010008 (00000008) R4 = R4 + $0020\n"
              "\tjr\t$ra\t\t\t\t# 8001000c (0000000c) Jump to addr in R31\n"
              "\tnop\t\t\t\t\t# 80010010 (00000010)\n"
              "\t.size\tfunc_80010000, .-func_80010000\n"
              "\t.globl\tfunc_80010014\n"
              "\t.type\tfunc_80010014, @function\n"
              "func_80010014:\n"
              "\tjr\t$ra\t\t\t\t# 80010014 (00000014) Jump to addr in R31\n"
              "\tnop\t\t\t\t\t# 80010018 (00000018)\n"
              "\t.size\tfunc_80010014, .-func_80010014\n"
              "\t.word\t0x0\t\t\t\t# 8001001c (0000001c)\n"
              "\t.type\tD_80010020, @object\n"
              "D_80010020:\n"
              "\t.asciz\t\"Hi!\"\t\t\t\t# 80010020 (00000020)\n"
              "\t.word\tfunc_80010014\t\t\t# 80010024 (00000024)\n");
}

TEST_F(Analyze, OptionsThatDoNotFitAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--entry=0x80010000"}, "riduru: --entry says where code starts for the program map; it goes with --analyze\n"},
        {{"--analyze", "--entry=0x8001000g"}, "riduru: option --entry does not know the value '0x8001000g': ADDR\n"},
        {{"--analyze", "--entry=0x100000000"}, "riduru: option --entry does not know the value '0x100000000': ADDR\n"},
        {{"--analyze", "H"},
         "riduru: --analyze maps the program of a disassembly; it does not go with option H, the hunt\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = Run(c.args);
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_EQ(run.out, "") << c.err;
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
