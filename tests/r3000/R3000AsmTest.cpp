// Assembler source for the GNU assembler (ListingFormat::Assembler on the R3000):
// the text of each form GNU as reads differently from the classic listing,
// the layout of a whole file, and the round trip through the MIPS binutils,
// as a user runs it, back to the very bytes listed: the samples, random
// images in both byte orders and both decodings, a window, a cut last word.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "R3000Toolchain.h"
#include "TestSupport.h"
#include "api/ListingRun.h"
#include "isa/RunConfig.h"
#include "r3000/R3000.h"

namespace {

namespace fs = std::filesystem;
using namespace VEDURIZEDUDIVOZIVO;
using r3000_test::Toolchain;

const fs::path kSamples = fs::path(RIDURU_SOURCE_DIR) / "samples";

struct Options {
    std::uint32_t base = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool littleEndian = false;
    bool complete = false;
    bool numeric = false;
};

RunConfig ConfigOf(const std::vector<std::uint8_t>& bytes, const Options& options)
{
    RunConfig config = RunConfig::ForImage(bytes, 0, options.start, options.end, options.base);  // R3000
    config.littleEndian = options.littleEndian;
    config.complete = options.complete;
    return config;
}

// The source, and what the listing saw of each word.
struct Source {
    std::string text;
    int data = 0;          // lines written as .word
    int instructions = 0;  // lines written as instructions
    int classicData = 0;   // words that are a fallback row or have a must-be-zero bit set
};

Source Asm(const std::vector<std::uint8_t>& bytes, const Options& options)
{
    const RunConfig config = ConfigOf(bytes, options);
    ListingRequest request;
    request.format = ListingFormat::Assembler;
    request.syntax.numericRegisters = options.numeric;
    Source source;
    request.observer = [&source](const ListingLine& line) {
        const Instruction& instruction = *line.instruction;
        if (!instruction.Incomplete() &&
            (instruction.row->Undecoded() || (instruction.word & instruction.row->checkMask) != 0)) {
            ++source.classicData;
        }
    };
    StringSink sink;
    WriteListing(config, request, sink);
    source.text = sink.text;
    std::istringstream lines(source.text);
    for (std::string line; std::getline(lines, line);) {
        source.data += line.starts_with("\t.word\t") ? 1 : 0;
        source.instructions += line.starts_with("\t") && !line.starts_with("\t.") && !line.starts_with("\t#") ? 1 : 0;
    }
    return source;
}

// The instruction part of the line of the word at offset 0, before its comment.
std::string FirstLine(std::uint32_t word, const Options& options)
{
    const std::string text = Asm(riduru_test::Words32({word}), options).text;
    const auto start = text.find("\n\t", text.find("\t.text\n") + 6) + 1;
    const auto end = text.find_first_of("#\n", start);
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\t') {
        line.pop_back();
    }
    return line;
}

struct Form {
    std::uint32_t word;
    bool complete;
    std::string line;
};

void PrintTo(const Form& form, std::ostream* out)
{
    *out << r3000_test::Hex(form.word) << (form.complete ? " complete" : " classic");
}

class R3000AsmForm : public testing::TestWithParam<Form> {};

TEST_P(R3000AsmForm, IsWrittenAsGnuAsReadsIt)
{
    const Form& form = GetParam();
    Options options;
    options.base = 0x80010000;
    options.complete = form.complete;
    EXPECT_EQ(FirstLine(form.word, options), form.line);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, R3000AsmForm,
    testing::Values(
        // Signed fields in decimal, the others in hexadecimal; o32 names.
        Form{0x27bdffe8, false, "\taddiu\t$sp, $sp, -24"}, Form{0x8fbf0014, false, "\tlw\t$ra, 20($sp)"},
        Form{0x8c82fffc, false, "\tlw\t$v0, -4($a0)"}, Form{0x3c08ffff, false, "\tlui\t$t0, 0xffff"},
        Form{0x2d28ffff, false, "\tsltiu\t$t0, $t1, -1"}, Form{0x000947c3, true, "\tsra\t$t0, $t1, 0x1f"},
        Form{0x00000000, false, "\tnop"},
        // The two-operand divide is a macro with a trap check in GNU as.
        Form{0x0085001a, false, "\tdiv\t$zero, $a0, $a1"}, Form{0x0085001b, true, "\tdivu\t$zero, $a0, $a1"},
        // BREAK's code as its two halves, with --complete and without.
        Form{0x0007000d, false, "\tbreak\t0x7"}, Form{0x0007000d, true, "\tbreak\t0x7"},
        Form{0x000700cd, false, "\tbreak\t0x7, 0x3"}, Form{0x0000000d, false, "\tbreak"},
        Form{0x03ffffcc, true, "\tsyscall\t0xfffff"},
        // Coprocessor registers by number, floating-point ones as $fN.
        Form{0x40086000, false, "\tmfc0\t$t0, $12"}, Form{0x44080800, false, "\tmfc1\t$t0, $f1"},
        Form{0x4448f800, false, "\tcfc1\t$t0, $31"}, Form{0xc41f7fff, false, "\tlwc1\t$f31, 32767($zero)"},
        Form{0xc885fffc, true, "\tlwc2\t$5, -4($a0)"}, Form{0x4a001234, true, "\tcop2\t0x1234"},
        Form{0x46030839, true, "\tc.ngle.s\t$f1, $f3"}, Form{0x03204009, false, "\tjalr\t$t0, $t9"},
        // Targets outside the listing: a branch by its distance, a jump by its address.
        Form{0x10850040, false, "\tbeq\t$a0, $a1, . + 4 + 0x100"}, Form{0x1485fffe, false, "\tbne\t$a0, $a1, . + 4 - 0x8"},
        Form{0x0bc048d0, false, "\tj\t0x8f012340"}, Form{0x45010003, true, "\tbc1t\t. + 4 + 0xc"},
        // What GNU as would not give back: a fallback row, a must-be-zero
        // bit, MIPS II, MIPS32's select, a link register GNU as refuses.
        Form{0xfc000000, false, "\t.word\t0xfc000000"}, Form{0x0000000c, false, "\t.word\t0x0000000c"},
        Form{0x00851060, false, "\t.word\t0x00851060"}, Form{0x00021080, false, "\t.word\t0x00021080"},
        Form{0x04830001, false, "\t.word\t0x04830001"}, Form{0x40086001, false, "\t.word\t0x40086001"},
        Form{0x03e0f809, false, "\t.word\t0x03e0f809"}, Form{0x07f10001, false, "\t.word\t0x07f10001"},
        Form{0x4a001234, false, "\t.word\t0x4a001234"}));

TEST(R3000Asm, NumericRegisters)
{
    Options options;
    options.numeric = true;
    EXPECT_EQ(FirstLine(0x27bdffe8, options), "\taddiu\t$29, $29, -24");
    EXPECT_EQ(FirstLine(0x0085001a, options), "\tdiv\t$0, $4, $5");
    EXPECT_EQ(FirstLine(0x44080800, options), "\tmfc1\t$8, $f1");
}

// The whole file: the header, a label on its own line, targets inside by
// label and outside by value, the comments, data and the cut bytes.
TEST(R3000Asm, LaysOutAFile)
{
    std::vector<std::uint8_t> bytes = riduru_test::Words32({0x1485ffff, 0x00000000, 0x08008000, 0x7c0000ff});
    bytes.insert(bytes.end(), {0x12, 0x34});
    Options options;
    options.base = 0x80010000;
    EXPECT_EQ(riduru_test::Visible(Asm(bytes, options).text),
              riduru_test::Visible("\t.set\tnoreorder\n\t.set\tnoat\n\t.set\tnomacro\n\t.text\n"
                                   ".L80010000:\n"
                                   "\tbne\t$a0, $a1, .L80010000\t\t# 80010000 (00000000) If R4 != R5 bra .L80010000\n"
                                   "\tnop\t\t\t\t\t# 80010004 (00000004)\n"
                                   "\tj\t0x80020000\t\t\t# 80010008 (00000008) Jump to .L80020000 (80020000)\n"
                                   "\t.word\t0x7c0000ff\t\t\t# 8001000c (0000000c) TODO Unknown OpCode (7, 3)\n"
                                   "\t.byte\t0x12, 0x34\t\t\t# 80010010 (00000010) DC.B $12, $34 ; Incomplete "
                                   "instruction at end of file\n"));
}

// The words before the first 16-byte boundary go to a section of their own
// that ld puts before .text.
TEST(R3000Asm, AListingBetweenBoundariesStartsInItsOwnSection)
{
    Options options;
    options.base = 0x80010008;
    const std::string text = Asm(riduru_test::Words32({0, 0, 0}), options).text;
    EXPECT_NE(text.find("\t.section\t.text.hot, \"ax\", @progbits\n\tnop"), std::string::npos) << text;
    EXPECT_NE(text.find("(00000004)\n\t.text\n\tnop\t"), std::string::npos) << text;
}

// Random words: half as they come, half cut to the bits of their row so
// that they read as instructions, jumps into the image.
std::vector<std::uint8_t> RandomImage(std::size_t size, bool littleEndian, bool complete, std::uint32_t base,
                                      std::uint32_t seed)
{
    std::mt19937 random(seed);
    RunConfig config;
    config.complete = complete;
    const R3000 decoder(config);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 3);
    while (bytes.size() < size) {
        std::uint32_t word = random();
        if (random() % 2 == 0) {
            const kit::Choice choice = decoder.DecodeWord(word);
            word &= choice.decidedBits | choice.row->namedBits;
            if (choice.row->reach == kit::Reach::Jump) {
                const auto target = base + static_cast<std::uint32_t>(random() % size);
                word = (word & 0xFC000000) | ((target >> 2) & 0x03FFFFFF);
            }
        }
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (littleEndian ? 8 * i : 24 - 8 * i)));
        }
    }
    bytes.resize(size);
    return bytes;
}

struct RoundTrip {
    std::string name;
    std::string sample;  // a file of samples/, or "" for a random image
    std::size_t size;    // of the random image
    Options options;
};

void PrintTo(const RoundTrip& trip, std::ostream* out) { *out << trip.name; }

class R3000AsmRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(R3000AsmRoundTrip, AssemblesBackToTheListedBytes)
{
    const Toolchain tools = Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const RoundTrip& trip = GetParam();
    const Options& options = trip.options;
    const std::vector<std::uint8_t> bytes =
        trip.sample.empty()
            ? RandomImage(trip.size, options.littleEndian, options.complete, options.base, 0x5233 + trip.size)
            : riduru_test::ReadFileBytes(kSamples / trip.sample);
    ASSERT_FALSE(bytes.empty());
    const Source source = Asm(bytes, options);
    // The lines cover the range whole: an instruction that starts before
    // the end is listed to its last byte.
    const RunConfig config = ConfigOf(bytes, options);
    const std::int64_t from = config.range.Start();
    const std::int64_t to =
        std::min<std::int64_t>(from + (config.range.End() - from + 3) / 4 * 4, static_cast<std::int64_t>(bytes.size()));
    const std::string listed(bytes.begin() + from, bytes.begin() + to);

    const fs::path dir = riduru_test::MakeTempDir();
    riduru_test::WriteFile(dir / "x.s", source.text);
    const std::string raw = tools.Reassemble(dir / "x.s", config.range.AddressOf(from), dir, options.littleEndian);
    const std::string built = raw.empty() ? std::string() : riduru_test::ReadFile(raw);
    if (built == listed) {
        fs::remove_all(dir);
    } else {
        riduru_test::WriteFile(dir / "listed.bin", listed);
    }
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(built.size(), listed.size());
    EXPECT_TRUE(built == listed) << "the assembled bytes differ; source and objects kept in " << dir;
    // Random words are instructions too, not only data.
    EXPECT_GT(source.instructions, source.data / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Images, R3000AsmRoundTrip,
    testing::Values(
        RoundTrip{"BootSample", "r3000-boot.bin", 0, {0xBFC00000}},
        RoundTrip{"CompiledSample", "r3000-compiled.bin", 0, {0x80010000}},
        RoundTrip{"CompiledSampleCompleteNumeric", "r3000-compiled.bin", 0, {0x80010000, 0, 0, false, true, true}},
        RoundTrip{"RandomBigEndian", "", 1 << 20, {0x80000000}},
        RoundTrip{"RandomBigEndianComplete", "", 1 << 20, {0x80000000, 0, 0, false, true}},
        RoundTrip{"RandomLittleEndian", "", 1 << 20, {0x80000000, 0, 0, true}},
        RoundTrip{"RandomLittleEndianComplete", "", 1 << 20, {0x80000000, 0, 0, true, true}},
        // b, S and E: the start neither on a word nor on a 16-byte boundary
        // of the file, the address between boundaries, the end inside a word.
        RoundTrip{"Window", "", 1 << 16, {0x80030004, 0x1001, 0x9003, false, true}},
        RoundTrip{"WindowWithoutBase", "", 1 << 16, {0, 0x1010, 0x9000, true}},
        RoundTrip{"LastWordCut", "", (1 << 16) + 3, {0, 0, 0, true, true}}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// The compiled sample: with --complete every word is an instruction; without
// it, only the words the classic decoding leaves as fallbacks or shows with
// must-be-zero bits set are data.
TEST(R3000Asm, CompiledCodeComesOutAsInstructions)
{
    const auto bytes = riduru_test::ReadFileBytes(kSamples / "r3000-compiled.bin");
    Options options;
    options.base = 0x80010000;
    const Source classic = Asm(bytes, options);
    EXPECT_EQ(classic.data, classic.classicData);
    EXPECT_EQ(classic.data + classic.instructions, static_cast<int>(bytes.size() / 4));
    options.complete = true;
    const Source complete = Asm(bytes, options);
    EXPECT_EQ(complete.data, 0);
    EXPECT_EQ(complete.instructions, static_cast<int>(bytes.size() / 4));
    RecordProperty("classic_word_lines", classic.data);
    RecordProperty("lines", classic.data + classic.instructions);
}

}  // namespace
