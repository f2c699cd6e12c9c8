// The program map of Jaguar GPU and DSP programs: routines found through JR
// and JUMP (Rn), data lines for what no flow reaches, MadMac source that
// assembles back to the same bytes, on a hand-made program and on the real
// programs kept beside the sources (when present).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MadMacAssembler.h"
#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

class JaguarMap : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        // At $F03000: a MOVEI of the second routine's address and a JUMP
        // through it with a NOP in its delay slot; a word of padding and a
        // long word pointing at the first routine; then the second routine,
        // a NOP and a JR to itself with its delay slot.
        WriteFile(dir / "program.bin", std::vector<std::uint8_t>{0x98, 0x00, 0x30, 0x10, 0x00, 0xF0, 0xD0, 0x00,
                                                                 0xE4, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x30, 0x00,
                                                                 0xE4, 0x00, 0xD7, 0xE0, 0xE4, 0x00});
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"s", "program.bin", "c", "JRISCG", "b", "0xf03000", "--analyze"});
        return RunRiduru(args, dir);
    }

    fs::path dir;
};

TEST_F(JaguarMap, TheTextListingShowsRoutinesAndData)
{
    const Outcome run = Run({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "; function sub_F03000, 00f03000 to 00f0300a\n"
              "sub_F03000:\tMOVEI\t\t#$f03010, R0\t\t; 00f03000 (00000000)\t R0 = #$00f03010\n"
              "\t\t\tJUMP\t\t(R0)\t\t\t; 00f03006 (00000006)\t Conditional Jump to address in R0\n"
              "\t\t\tNOP\t\t\t\t\t\t\t; 00f03008 (00000008)\t No OPeration\n"
              "\t\t\tDC.W\t\t$0000\t\t\t; 00f0300a (0000000a)\t \n"
              "\t\t\tDC.L\t\tsub_F03000\t\t; 00f0300c (0000000c)\t \n"
              "; function sub_F03010, 00f03010 to 00f03016\n"
              "sub_F03010:\tNOP\t\t\t\t\t\t\t; 00f03010 (00000010)\t No OPeration\n"
              "L_F03012:\tJR\t\t\tL_F03012\t\t; 00f03012 (00000012)\t Conditional Relative Jump to L_F03012\n"
              "\t\t\tNOP\t\t\t\t\t\t\t; 00f03014 (00000014)\t No OPeration\n");
}

TEST_F(JaguarMap, JsonLinesSayWhatEachLineIs)
{
    const Outcome run = Run({"--format=jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 8u);
    const char* const kinds[] = {"code", "code", "code", "data", "data", "code", "code", "code"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(std::string("\"kind\":\"") + kinds[i] + "\""), std::string::npos) << lines[i];
    }
    EXPECT_NE(lines[0].find("\"symbol\":\"sub_F03010\",\"part\":\"whole\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[4].find("\"symbol\":\"sub_F03000\",\"part\":\"whole\""), std::string::npos) << lines[4];
}

TEST_F(JaguarMap, MadMacSourceNamesTheAddressesAndAssemblesBack)
{
    const Outcome run = Run({"--format=asm"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\tmovei\t#sub_F03010,r0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\tdc.l\tsub_F03000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\tdc.w\t$0000"), std::string::npos) << run.out;
    const auto assembled = AssembleMadMac(run.out, false);
    EXPECT_EQ(assembled.error, "");
    EXPECT_EQ(assembled.bytes, ReadFileBytes(dir / "program.bin"));
}

// A LOAD and a STORE through a register a MOVEI gave a register of the
// machine's address name it, as the MOVEI does; without the map they do not.
TEST_F(JaguarMap, LoadsAndStoresThroughAKnownRegisterNameIt)
{
    // MOVEI #$F02100, R0; LOAD (R0), R1; STORE R1, (R0); JR T, *; NOP.
    WriteFile(dir / "flags.bin", std::vector<std::uint8_t>{0x98, 0x00, 0x21, 0x00, 0x00, 0xF0, 0xA4, 0x01, 0xBC,
                                                           0x01, 0xD7, 0xE0, 0xE4, 0x00});
    const std::vector<std::string> args = {"s", "flags.bin", "c", "JRISCG", "b", "0xf03000", "--machine=jaguar"};
    std::vector<std::string> analyzed = args;
    analyzed.push_back("--analyze");
    const Outcome run = RunRiduru(analyzed, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_NE(lines[2].find("R1 = long @ addr in R0 (G_FLAGS)"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("addr in R0 <- long in R1  (G_FLAGS)"), std::string::npos) << lines[3];
    const Outcome classic = RunRiduru(args, dir);
    ASSERT_EQ(classic.status, 0) << classic.err;
    EXPECT_EQ(classic.out.find("R0 (G_FLAGS)"), std::string::npos) << classic.out;
    analyzed.push_back("--format=asm");
    const Outcome source = RunRiduru(analyzed, dir);
    ASSERT_EQ(source.status, 0) << source.err;
    const auto assembled = AssembleMadMac(source.out, false);
    EXPECT_EQ(assembled.error, "");
    EXPECT_EQ(assembled.bytes, ReadFileBytes(dir / "flags.bin"));
}

// What a register holds where ways join: the value only where every way
// brings the same. Each program has one LOAD or STORE through R14, which
// names G_FLAGS only where R14 holds $F02100 on every way to it.
struct JoinCase {
    const char* what;
    const char* source;  // GPU code from $F03000
    bool named;
};

constexpr JoinCase kJoins[] = {
    {"two ways, two values",
     "\tcmpq\t#0,r1\n\tjr\teq,other\n\tnop\n\tmovei\t#$f02100,r14\n\tjr\tjoin\n\tnop\n"
     "other:\tmovei\t#$f02104,r14\njoin:\tstore\tr2,(r14)\nstop:\tjr\tstop\n\tnop\n",
     false},
    {"two ways, one value",
     "\tcmpq\t#0,r1\n\tjr\teq,other\n\tnop\n\tmovei\t#$f02100,r14\n\tjr\tjoin\n\tnop\n"
     "other:\tmovei\t#$f02100,r14\njoin:\tstore\tr2,(r14)\nstop:\tjr\tstop\n\tnop\n",
     true},
    {"a branch past a MOVEI that changes it",
     "\tmovei\t#$f02100,r14\n\tcmpq\t#0,r1\n\tjr\teq,join\n\tnop\n\tmovei\t#$f02104,r14\n"
     "join:\tload\t(r14),r2\nstop:\tjr\tstop\n\tnop\n",
     false},
    {"a loop whose back edge changes it",
     "\tmovei\t#$f02100,r14\nloop:\tstore\tr2,(r14)\n\taddq\t#4,r14\n\tsubq\t#1,r3\n\tjr\tne,loop\n\tnop\n"
     "stop:\tjr\tstop\n\tnop\n",
     false},
    {"a loop that keeps it",
     "\tmovei\t#$f02100,r14\nloop:\tload\t(r14),r2\n\tsubq\t#1,r3\n\tjr\tne,loop\n\tnop\n"
     "stop:\tjr\tstop\n\tnop\n",
     true},
    {"a loop that changes it in the delay slot",
     "\tmovei\t#$f02100,r14\nloop:\tload\t(r14),r2\n\tsubq\t#1,r3\n\tjr\tne,loop\n\taddq\t#4,r14\n"
     "stop:\tjr\tstop\n\tnop\n",
     false},
    {"a routine two JUMPs reach with two values",
     "\tmovei\t#$f02100,r14\n\tmovei\t#sub,r0\n\tmovei\t#back,r1\n\tjump\t(r0)\n\tnop\n"
     "back:\tmovei\t#$f02104,r14\n\tjump\t(r0)\n\tnop\n"
     "sub:\tstore\tr2,(r14)\n\tjump\t(r1)\n\tnop\n",
     false},
    {"a store in the delay slot of a JUMP",
     "\tmovei\t#$f02100,r14\n\tmovei\t#stop,r1\n\tjump\t(r1)\n\tstore\tr2,(r14)\n"
     "stop:\tjr\tstop\n\tnop\n",
     true},
};

TEST(JaguarMapJoins, ARegisterKeepsAValueOnlyWhereEveryWayBringsIt)
{
    const fs::path dir = MakeTempDir();
    for (const JoinCase& c : kJoins) {
        const auto assembled = AssembleMadMac(std::string("\t.gpu\n\t.org\t$f03000\n") + c.source, false);
        ASSERT_EQ(assembled.error, "") << c.what;
        WriteFile(dir / "join.bin", assembled.bytes);
        const Outcome run =
            RunRiduru({"s", "join.bin", "c", "JRISCG", "b", "0xf03000", "--analyze", "--machine=jaguar"}, dir);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> accesses;
        for (const std::string& line : Lines(run.out)) {
            if (line.find("\tSTORE\t") != std::string::npos || line.find("\tLOAD\t") != std::string::npos) {
                accesses.push_back(line);
            }
        }
        ASSERT_EQ(accesses.size(), 1u) << c.what << "\n" << run.out;
        EXPECT_EQ(accesses[0].ends_with(" (G_FLAGS)"), c.named) << c.what << "\n" << run.out;
        if (!c.named) {
            EXPECT_EQ(accesses[0].find("(G_"), std::string::npos) << c.what << "\n" << run.out;
        }
    }
    fs::remove_all(dir);
}

// The real programs: where each is loaded, and the part of the file that is
// GPU or DSP code.
struct CorpusProgram {
    const char* file;
    const char* core;
    const char* base;
    std::size_t start;
    std::size_t end;  // 0: the end of the file
    const char* table;  // what every line is, or null
};

constexpr CorpusProgram kCorpus[] = {
    {"poly_engine_blit_irq__hively_player.dsp.bin", "JRISCD", "0xf1b000", 0, 0,
     "poly_engine_blit_irq__hively_player.dsp.tsv"},
    {"raycast_wip__hively_player.dsp.bin", "JRISCD", "0xf1b000", 0, 0, "raycast_wip__hively_player.dsp.tsv"},
    {"yarc_reloaded__lsp_v15.dsp.bin", "JRISCD", "0xf1b000", 0, 0, nullptr},
    {"poly_engine_blit_irq__romloader_lz4.mixed.bin", "JRISCG", "0xf03000", 0x40, 0xe0,
     "poly_engine_blit_irq__romloader_lz4.gpu-part.tsv"},
    {"256__drueller.gpu.bin", "JRISCG", "0xf035ac", 0, 0, nullptr},
    {"128__snake128.gpu.bin", "JRISCG", "0xf035ac", 0, 0, nullptr},
    {"128_Outline2022__sier64.gpu.bin", "JRISCG", "0xf035ac", 0, 0, nullptr},
    {"64__pattern38.gpu.bin", "JRISCG", "0xf035ac", 0, 0, nullptr},
    {"64__raster32.gpu.bin", "JRISCG", "0xf035ac", 0, 0, nullptr},
};

fs::path Corpus()
{
    if (const char* given = std::getenv("RIDURU_JAG_CORPUS"); given != nullptr && given[0] != '\0') {
        return given;
    }
    return fs::path(RIDURU_SOURCE_DIR) / ".." / "shared" / "jag-corpus";
}

std::vector<std::string> Arguments(const fs::path& corpus, const CorpusProgram& program)
{
    std::vector<std::string> args = {"s", (corpus / "bin" / program.file).string(), "c", program.core, "b",
                                     program.base, "--analyze"};
    if (program.end != 0) {
        char range[40];
        std::snprintf(range, sizeof range, "0x%zx 0x%zx", program.start, program.end);
        const std::string text(range);
        args.insert(args.end(), {"S", text.substr(0, text.find(' ')), "E", text.substr(text.find(' ') + 1)});
    }
    return args;
}

// The value of "name": in a JSON line, as text (a number, or a string
// without its quotes); last: the last one, past the operands' own kinds.
std::string Field(const std::string& line, const std::string& name, bool last = false)
{
    const std::string key = "\"" + name + "\":";
    const std::size_t at = last ? line.rfind(key) : line.find(key);
    if (at == std::string::npos) {
        return {};
    }
    std::size_t from = at + key.size();
    if (line[from] == '"') {
        ++from;
        return line.substr(from, line.find('"', from) - from);
    }
    return line.substr(from, line.find_first_of(",}", from) - from);
}

TEST(JaguarMapCorpus, MadMacSourceAssemblesBackToEveryProgram)
{
    const fs::path corpus = Corpus();
    if (!fs::is_directory(corpus / "bin")) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    const fs::path dir = MakeTempDir();
    for (const CorpusProgram& program : kCorpus) {
        std::vector<std::string> args = Arguments(corpus, program);
        args.push_back("--format=asm");
        const Outcome run = RunRiduru(args, dir);
        ASSERT_EQ(run.status, 0) << program.file << ": " << run.err;
        const std::vector<std::uint8_t> file = ReadFileBytes(corpus / "bin" / program.file);
        const std::size_t end = program.end != 0 ? program.end : file.size();
        const std::vector<std::uint8_t> expected(file.begin() + static_cast<std::ptrdiff_t>(program.start),
                                                 file.begin() + static_cast<std::ptrdiff_t>(end));
        const auto assembled = AssembleMadMac(run.out, std::string_view(program.core) == "JRISCD");
        EXPECT_EQ(assembled.error, "") << program.file;
        EXPECT_EQ(assembled.bytes, expected) << program.file;
    }
    fs::remove_all(dir);
}

// Code and data bytes told apart, against the tables of what every line of
// the annotated programs is.
TEST(JaguarMapCorpus, CodeAndDataAreToldApart)
{
    const fs::path corpus = Corpus();
    if (!fs::is_directory(corpus / "expected")) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    const fs::path dir = MakeTempDir();
    std::size_t total = 0;
    std::size_t right = 0;
    for (const CorpusProgram& program : kCorpus) {
        if (program.table == nullptr) {
            continue;
        }
        std::vector<std::string> args = Arguments(corpus, program);
        args.push_back("--format=jsonl");
        const Outcome run = RunRiduru(args, dir);
        ASSERT_EQ(run.status, 0) << program.file << ": " << run.err;
        std::map<std::size_t, bool> code;
        for (const std::string& line : Lines(run.out)) {
            const std::size_t offset = std::stoul(Field(line, "offset"));
            const std::size_t size = Field(line, "bytes").size() / 2;
            for (std::size_t i = 0; i < size; ++i) {
                code[offset + i] = Field(line, "kind", true) == "code";
            }
        }
        const std::vector<std::string> rows = Lines(ReadFile(corpus / "expected" / program.table));
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::string& row = rows[r];
            const std::size_t tab1 = row.find('\t');
            const std::size_t tab2 = row.find('\t', tab1 + 1);
            const std::size_t tab3 = row.find('\t', tab2 + 1);
            if (tab3 == std::string::npos) {
                continue;
            }
            const std::size_t offset = std::stoul(row.substr(0, tab1), nullptr, 16);
            const std::size_t size = (tab2 - tab1 - 1) / 2;
            const bool instruction = row.substr(tab2 + 1, tab3 - tab2 - 1) == "instr";
            for (std::size_t i = 0; i < size; ++i) {
                ++total;
                const auto found = code.find(offset + i);
                right += found != code.end() && found->second == instruction ? 1 : 0;
            }
        }
    }
    fs::remove_all(dir);
    ASSERT_GT(total, 0u);
    EXPECT_GE(static_cast<double>(right) / static_cast<double>(total), 0.98) << right << " of " << total;
}

// samples/jaguar-embedded.bin is its source assembled whole: a GPU program
// at offset 0x64 among 68000 words and text. The hunt finds it, says where
// it runs, and its MadMac source with the map at that origin assembles back
// to its bytes. RIDURU_REBUILD_SAMPLES=1 writes the image again from the
// source.
TEST(JaguarEmbeddedSample, TheImageIsTheAssembledSourceAndItsRegionRunsAtItsOrigin)
{
    const fs::path samples = fs::path(RIDURU_SOURCE_DIR) / "samples";
    const auto assembled = AssembleMadMac(ReadFile(samples / "jaguar-embedded.s"), false);
    ASSERT_EQ(assembled.error, "");
    if (const char* rebuild = std::getenv("RIDURU_REBUILD_SAMPLES"); rebuild != nullptr && rebuild[0] == '1') {
        WriteFile(samples / "jaguar-embedded.bin", assembled.bytes);
    }
    const std::vector<std::uint8_t> image = ReadFileBytes(samples / "jaguar-embedded.bin");
    ASSERT_EQ(assembled.bytes, image) << "samples/jaguar-embedded.bin is out of date with samples/jaguar-embedded.s";

    const fs::path dir = MakeTempDir();
    const std::string file = (samples / "jaguar-embedded.bin").string();
    const Outcome regions = RunRiduru({"s", file, "c", "JRISCG", "H", "--regions", "--format=jsonl"}, dir);
    ASSERT_EQ(regions.status, 0) << regions.err;
    const std::vector<std::string> found = Lines(regions.out);
    ASSERT_EQ(found.size(), 1u) << regions.out;
    EXPECT_EQ(Field(found[0], "start"), "100");
    EXPECT_EQ(Field(found[0], "variant"), "GPU");
    EXPECT_EQ(Field(found[0], "origin"), std::to_string(0xF03000));

    // The program with its tables: the code the hunt found and the four
    // pointers and four colours behind it.
    const Outcome source = RunRiduru(
        {"s", file, "c", "JRISCG", "S", "0x64", "E", "0x14c", "--origin=found", "--analyze", "--format=asm"}, dir);
    ASSERT_EQ(source.status, 0) << source.err;
    EXPECT_NE(source.out.find("\t.org\t$F03000\n"), std::string::npos) << source.out;
    EXPECT_NE(source.out.find("\tdc.l\tD_F030D8\t"), std::string::npos) << source.out;
    const auto back = AssembleMadMac(source.out, false);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.bytes, std::vector<std::uint8_t>(image.begin() + 0x64, image.begin() + 0x14c));
    fs::remove_all(dir);
}

}  // namespace
