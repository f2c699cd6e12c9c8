// Where GPU and DSP code lies: hand-assembled routines among other bytes, data
// that must give nothing, the real programs of the corpus (when present) and a
// 68000 program assembled from its source (when the cross tools are present).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/CodeRegions.h"

namespace {

namespace fs = std::filesystem;
using namespace VEDURIZEDUDIVOZIVO::jagrisc;
using Bytes = std::vector<std::uint8_t>;

// A little assembler for the routines below.
struct Assembler {
    Bytes bytes;
    void Word(unsigned word)
    {
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word));
    }
    void Op(unsigned opcode, unsigned rm, unsigned rn) { Word(opcode << 10 | (rm & 31) << 5 | (rn & 31)); }
    void Movei(std::uint32_t value, unsigned rn)
    {
        Op(38, 0, rn);
        Word(value & 0xFFFF);
        Word(value >> 16);
    }
};

enum : unsigned {
    ADD = 0, ADDQ = 2, SUB = 4, SUBQ = 6, AND = 9, OR = 10, XOR = 11, BTST = 13, BSET = 14, BCLR = 15, MULT = 16,
    RORQ = 29, LOAD14R = 58, STORE14R = 60, SHLQ = 24, SHRQ = 25, CMP = 30,
    CMPQ = 31, MOVE = 34, MOVEQ = 35, LOAD = 41, LOADP = 42, LOAD14 = 43, STOREW = 46, STORE = 47, STOREP = 48,
    STORE14 = 49, JUMP = 52, JR = 53, NOP = 57, SAT32S = 42, MIRROR = 48, SUBQMOD = 32
};

// JR with its displacement in words from the word after it.
void Jr(Assembler& a, unsigned condition, int words)
{
    a.Op(JR, static_cast<unsigned>(words) & 31, condition);
}

// A GPU routine: clears a buffer with phrase stores, sets up the blitter,
// waits for it and returns through r31.
Bytes GpuRoutine()
{
    Assembler a;
    a.Movei(0xF03800, 14);       // variables in GPU RAM
    a.Movei(0xF02200, 15);       // blitter
    a.Op(LOAD14, 1, 1);
    a.Op(LOAD14, 2, 2);
    a.Op(MOVEQ, 0, 3);
    a.Op(MOVEQ, 0, 4);
    a.Movei(0x00100000, 5);      // buffer in DRAM
    a.Op(MOVEQ, 16, 6);
    a.Op(SHLQ, 32 - 6, 6);
    // clear: 4 phrases a turn
    a.Op(STOREP, 5, 3);
    a.Op(ADDQ, 8, 5);
    a.Op(STOREP, 5, 3);
    a.Op(ADDQ, 8, 5);
    a.Op(SUBQ, 1, 6);
    Jr(a, 1, -6);                // NE
    a.Op(NOP, 0, 0);
    a.Op(LOADP, 14, 7);
    a.Op(MOVE, 1, 8);
    a.Op(SHLQ, 32 - 16, 8);
    a.Op(OR, 2, 8);
    a.Op(STORE, 15, 8);
    a.Op(ADDQ, 4, 15);
    a.Op(STORE, 15, 3);
    a.Op(MOVEQ, 1, 9);
    a.Op(BSET, 16, 9);
    a.Op(STORE14, 3, 9);
    // wait until the blitter is idle
    a.Op(LOAD, 15, 10);
    a.Op(BSET - 1, 0, 10);       // BTST #0
    Jr(a, 2, -3);                // EQ
    a.Op(NOP, 0, 0);
    a.Op(LOAD14, 4, 11);
    a.Op(ADD, 1, 11);
    a.Op(CMP, 2, 11);
    Jr(a, 24, 2);                // MI
    a.Op(STORE14, 4, 11);
    a.Op(MOVEQ, 0, 11);
    a.Op(STORE14, 4, 11);
    a.Movei(0xF03000, 12);
    a.Op(LOAD14, 5, 13);
    a.Op(SUB, 13, 12);
    a.Op(JUMP, 31, 0);
    a.Op(NOP, 0, 0);
    return a.bytes;
}

// A DSP routine: mixes one voice into the sample buffer with the DSP's
// modulo and saturating instructions, then returns from its interrupt.
Bytes DspRoutine()
{
    Assembler a;
    a.Movei(0xF1A100, 30);        // DSP flags
    a.Op(LOAD, 30, 29);
    a.Movei(0xF1B800, 14);        // voice in DSP RAM
    a.Op(LOAD14, 1, 1);
    a.Op(LOAD14, 2, 2);
    a.Op(LOAD14, 3, 3);
    a.Movei(0xF1C000, 15);        // sample buffer
    a.Op(MOVEQ, 16, 4);
    a.Op(MOVE, 1, 5);
    a.Op(SHRQ, 16, 5);
    a.Op(LOAD, 5, 6);
    a.Op(SHLQ, 32 - 16, 6);
    a.Op(SAT32S, 0, 6);
    a.Op(LOAD, 15, 7);
    a.Op(ADD, 6, 7);
    a.Op(SAT32S, 0, 7);
    a.Op(STORE, 15, 7);
    a.Op(ADDQ, 4, 15);
    a.Op(ADD, 2, 1);
    a.Op(SUBQMOD, 1, 4);
    Jr(a, 1, -13);                // NE
    a.Op(CMP, 3, 1);
    Jr(a, 24, 2);                 // MI
    a.Op(STORE14, 1, 1);
    a.Op(SUB, 3, 1);
    a.Op(STORE14, 1, 1);
    a.Op(MIRROR, 0, 8);
    a.Op(STORE14, 4, 8);
    a.Movei(0xF1A100, 30);
    a.Op(LOAD, 30, 29);
    a.Op(BSET - 1 + 2, 3, 29);    // BCLR #3
    a.Op(BSET, 10, 29);
    a.Op(LOAD, 31, 28);
    a.Op(ADDQ, 2, 28);
    a.Op(ADDQ, 4, 31);
    a.Op(JUMP, 28, 0);
    a.Op(STORE, 30, 29);
    return a.bytes;
}

// A short straight routine, no loop in it and nothing that tells the cores
// apart: steps a random number, picks a colour from it and plots a pixel
// through a table of line addresses, then returns.
Bytes Kernel()
{
    Assembler a;
    a.Op(MOVE, 27, 4);
    a.Op(RORQ, 7, 4);
    a.Op(XOR, 27, 4);
    a.Op(MOVE, 4, 27);
    a.Op(SHLQ, 32 - 9, 4);
    a.Op(XOR, 4, 27);
    a.Op(SHRQ, 5, 4);
    a.Op(XOR, 4, 27);
    a.Op(MOVE, 27, 0);
    a.Op(MOVEQ, 3, 9);
    a.Op(AND, 9, 0);
    a.Op(SHRQ, 1, 10);
    a.Op(BCLR, 15, 10);
    a.Op(ADD, 0, 10);
    a.Op(MOVE, 10, 3);
    a.Op(SHRQ, 14, 3);
    a.Op(MULT, 11, 3);
    a.Op(MOVE, 10, 2);
    a.Op(BCLR, 0, 2);
    a.Op(SHLQ, 32 - 16, 2);
    a.Op(SHRQ, 15, 2);
    a.Op(ADD, 2, 3);
    a.Op(BTST, 0, 10);
    a.Op(LOAD14R, 3, 30);
    a.Op(OR, 30, 9);
    a.Op(STORE14R, 3, 9);
    a.Op(JUMP, 31, 0);
    a.Op(ADD, 28, 3);
    return a.bytes;
}

Bytes RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

Bytes Text(std::size_t size)
{
    const std::string line = "Press FIRE to start. Music by the team, code by the team, greetings to all! ";
    Bytes bytes;
    while (bytes.size() < size) {
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    bytes.resize(size);
    return bytes;
}

Bytes Concatenate(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Every region found at any confidence stays below 50.
void ExpectNothingConfident(const Bytes& bytes)
{
    RegionOptions options;
    options.minimumConfidence = 0;
    options.oddOffsets = true;
    for (const CodeRegion& region : FindCodeRegions(bytes, options)) {
        EXPECT_LT(region.confidence, 50) << "region " << region.start << "-" << region.end;
    }
}

TEST(CodeRegions, DataGivesNothingConfident)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x98}},
        {"zeros", Bytes(65536, 0)},
        {"erased", Bytes(4096, 0xFF)},
        {"text", Text(8192)},
        {"random 1", RandomBytes(1 << 20, 1)},
        {"random 2, odd size", RandomBytes(65537, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNothingConfident(c.bytes);
        EXPECT_TRUE(FindCodeRegions(c.bytes).empty());
    }
}

struct Placed {
    std::int64_t start;
    std::int64_t end;
    Variant variant;
};

// Bytes and the regions they hold, each found within 8 bytes of where it
// lies, with its variant and a confidence of at least 50.
struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Placed> expected;
};

void ExpectRegions(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CodeRegion> regions = FindCodeRegions(c.bytes);
        ASSERT_EQ(regions.size(), c.expected.size());
        for (std::size_t i = 0; i < regions.size(); ++i) {
            EXPECT_NEAR(static_cast<double>(regions[i].start), static_cast<double>(c.expected[i].start), 8.0);
            EXPECT_NEAR(static_cast<double>(regions[i].end), static_cast<double>(c.expected[i].end), 8.0);
            EXPECT_EQ(regions[i].variant, c.expected[i].variant);
            EXPECT_GE(regions[i].confidence, 50);
            EXPECT_LE(regions[i].confidence, 100);
        }
    }
}

TEST(CodeRegions, FindsRoutinesWhereverTheyLie)
{
    const Bytes gpu = GpuRoutine();
    const Bytes dsp = DspRoutine();
    const auto g = static_cast<std::int64_t>(gpu.size());
    const auto d = static_cast<std::int64_t>(dsp.size());
    const std::vector<Case> cases = {
        {"alone", gpu, {{0, g, Variant::Gpu}}},
        {"in random bytes", Concatenate({RandomBytes(3000, 3), gpu, RandomBytes(5001, 4)}),
         {{3000, 3000 + g, Variant::Gpu}}},
        {"at the very start", Concatenate({dsp, RandomBytes(4096, 5)}), {{0, d, Variant::Dsp}}},
        {"at the very end, odd size", Concatenate({RandomBytes(4097, 6), Bytes{0}, dsp, Bytes{0x42}}),
         {{4098, 4098 + d, Variant::Dsp}}},
        {"among text and zeros", Concatenate({Text(1000), Bytes(512, 0), gpu, Bytes(512, 0), Text(999)}),
         {{1512, 1512 + g, Variant::Gpu}}},
        {"two cores", Concatenate({RandomBytes(2048, 7), gpu, RandomBytes(2048, 8), dsp, RandomBytes(2048, 9)}),
         {{2048, 2048 + g, Variant::Gpu}, {4096 + g, 4096 + g + d, Variant::Dsp}}},
    };
    ExpectRegions(cases);
}

TEST(CodeRegions, OddOffsetsOnRequest)
{
    const Bytes bytes = Concatenate({RandomBytes(3001, 10), GpuRoutine(), RandomBytes(3000, 11)});
    EXPECT_TRUE(FindCodeRegions(bytes).empty() || FindCodeRegions(bytes)[0].confidence < 100);
    RegionOptions options;
    options.oddOffsets = true;
    const std::vector<CodeRegion> regions = FindCodeRegions(bytes, options);
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_EQ(regions[0].start % 2, 1);
    EXPECT_NEAR(static_cast<double>(regions[0].start), 3001.0, 8.0);
}

// A routine of eight blocks that uses no opcode the cores read differently:
// each block works on registers and memory, loops back on itself with a JR
// and jumps through a register to the start of another block, as it lies when
// its first byte runs at origin. Without origin, it jumps nowhere absolute.
Bytes BlockRoutine(std::uint32_t origin, unsigned seed)
{
    constexpr unsigned kBlocks = 8;
    constexpr unsigned kBlockBytes = 2 * 13;
    Assembler a;
    std::mt19937 random(seed);
    for (unsigned block = 0; block < kBlocks; ++block) {
        const unsigned r = 1 + random() % 12;
        a.Op(LOAD, 14, r);
        a.Op(ADD, r, r + 1);
        a.Op(SHRQ, 1 + random() % 8, r + 1);
        a.Op(AND, r + 1, r + 2);
        a.Op(SUBQ, 1, r + 3);
        Jr(a, 1, -3 - static_cast<int>(block % 3));  // NE: back to the ADD, SHRQ or AND
        a.Op(STORE, 15, r + 2);
        a.Op(ADDQ, 4, 15);
        if (origin != 0) {
            a.Movei(origin + kBlockBytes * ((block * 3 + 1) % kBlocks), 20);
        } else {
            a.Op(MOVE, r, 20);
            a.Op(OR, r + 1, 20);
            a.Op(MOVEQ, 3, 21);
        }
        a.Op(origin != 0 ? JUMP : JR, origin != 0 ? 20 : 1, 0);
        a.Op(NOP, 0, 0);
    }
    return a.bytes;
}

// Words of a table: a sine with a little noise.
Bytes Table(std::size_t words, unsigned seed)
{
    std::mt19937 random(seed);
    Assembler a;
    for (std::size_t i = 0; i < words; ++i) {
        const double angle = static_cast<double>(i) * 0.049;
        a.Word(static_cast<unsigned>(static_cast<int>(16384 * std::sin(angle)) + static_cast<int>(random() % 4)) & 0xFFFF);
    }
    return a.bytes;
}

TEST(CodeRegions, VariantFromWhatTheBytesShow)
{
    const Bytes neutral = BlockRoutine(0, 21);
    const Bytes gpu = GpuRoutine();
    const Bytes dsp = DspRoutine();
    const auto n = static_cast<std::int64_t>(neutral.size());
    const auto g = static_cast<std::int64_t>(gpu.size());
    const auto d = static_cast<std::int64_t>(dsp.size());
    const std::vector<Case> cases = {
        {"nothing tells the cores apart", Concatenate({RandomBytes(2000, 22), neutral, RandomBytes(2000, 23)}),
         {{2000, 2000 + n, Variant::Either}}},
        // One program cut by its table: the part without evidence takes the
        // variant of the part with it.
        {"GPU code, a table, the rest of it", Concatenate({RandomBytes(2000, 24), gpu, Table(300, 25), neutral}),
         {{2000, 2000 + g, Variant::Gpu}, {2600 + g, 2600 + g + n, Variant::Gpu}}},
        {"the rest of DSP code before its table", Concatenate({neutral, Table(200, 26), dsp, RandomBytes(999, 27)}),
         {{0, n, Variant::Dsp}, {400 + n, 400 + n + d, Variant::Dsp}}},
        {"far from the GPU code, a program of its own",
         Concatenate({gpu, RandomBytes(9000, 28), neutral, RandomBytes(100, 29)}),
         {{0, g, Variant::Gpu}, {9000 + g, 9000 + g + n, Variant::Either}}},
    };
    ExpectRegions(cases);
}

TEST(CodeRegions, ShortPieces)
{
    const Bytes kernel = Kernel();
    const Bytes gpu = GpuRoutine();
    const auto k = static_cast<std::int64_t>(kernel.size());
    const auto g = static_cast<std::int64_t>(gpu.size());
    const std::vector<Case> cases = {
        {"a kernel of 56 bytes alone", Concatenate({RandomBytes(2000, 40), kernel, RandomBytes(2000, 41)}),
         {{2000, 2000 + k, Variant::Either}}},
        // The routine before the table vouches for the short one after it,
        // which takes its variant.
        {"GPU code, its table, a short routine of it",
         Concatenate({RandomBytes(2000, 42), gpu, Table(64, 43), kernel, RandomBytes(1000, 44)}),
         {{2000, 2000 + g, Variant::Gpu}, {2128 + g, 2128 + g + k, Variant::Gpu}}},
    };
    ExpectRegions(cases);
}

TEST(CodeRegions, OriginFromTheJumpsIntoTheRegion)
{
    struct Case {
        std::uint32_t origin;
        Variant variant;  // of the local RAM it runs in
    };
    for (const Case& c : {Case{0xF03000, Variant::Gpu}, Case{0xF03C00, Variant::Gpu}, Case{0xF1B000, Variant::Dsp},
                          Case{0xF1B010, Variant::Dsp}}) {
        SCOPED_TRACE(c.origin);
        const Bytes code = BlockRoutine(c.origin, 30);
        const std::vector<CodeRegion> regions =
            FindCodeRegions(Concatenate({RandomBytes(1000, 31), code, Bytes(64, 0), RandomBytes(1000, 32)}));
        ASSERT_EQ(regions.size(), 1U);
        EXPECT_NEAR(static_cast<double>(regions[0].start), 1000.0, 8.0);
        EXPECT_EQ(regions[0].origin, c.origin + static_cast<std::uint32_t>(regions[0].start - 1000));
        EXPECT_GE(regions[0].originConfidence, 50);
        EXPECT_EQ(regions[0].variant, c.variant);
    }
    // Without jumps through registers nothing places it.
    const std::vector<CodeRegion> regions = FindCodeRegions(Concatenate({RandomBytes(1000, 33), BlockRoutine(0, 30)}));
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_EQ(regions[0].originConfidence, 0);
    EXPECT_EQ(regions[0].origin, 0U);
}

// A program the finder cuts in two at the variables between its routines: the
// short part before them jumps once into itself and on into the part after
// them, which its own jumps alone do not place. Placed together as the
// program lies, both parts run where it runs.
TEST(CodeRegions, OriginOfAProgramCutInTwo)
{
    // (Its blocks are all of one length: from the start of a RAM, or close
    // to it, no shift by whole blocks fits as well.)
    for (const std::uint32_t origin : {0xF03000U, 0xF03008U, 0xF1B000U}) {
        SCOPED_TRACE(origin);
        Bytes code = BlockRoutine(origin, 34);
        // The third block holds variables: cleared words.
        std::fill(code.begin() + 2 * 26, code.begin() + 3 * 26, 0);
        const std::vector<CodeRegion> regions =
            FindCodeRegions(Concatenate({RandomBytes(1000, 35), code, Bytes(64, 0), RandomBytes(1000, 36)}));
        ASSERT_EQ(regions.size(), 2U);
        for (const CodeRegion& region : regions) {
            EXPECT_EQ(region.origin, origin + static_cast<std::uint32_t>(region.start - 1000));
            EXPECT_GE(region.originConfidence, 50);
        }
    }
}

fs::path CorpusDir()
{
    if (const char* dir = std::getenv("RIDURU_JAG_CORPUS"); dir != nullptr && dir[0] != '\0') {
        return dir;
    }
    return fs::path(RIDURU_SOURCE_DIR) / ".." / "shared" / "jag-corpus";
}

Bytes ReadImage(const fs::path& path)
{
    const std::string text = riduru_test::ReadFile(path);
    return {text.begin(), text.end()};
}

TEST(CodeRegions, CorpusImages)
{
    const fs::path bin = CorpusDir() / "bin";
    if (!fs::is_directory(bin)) {
        GTEST_SKIP() << "no corpus at " << CorpusDir();
    }
    // Where each image's code lies, from its annotation table or its listing:
    // the replayers end in tables and buffers, two intros in padding. The
    // LSP replayer keeps 138 bytes of variables and tables among its routines,
    // which are found as parts of one program on either side of them.
    struct Case {
        const char* name;
        std::int64_t codeEnd;
        std::int64_t dataInside;
        std::size_t parts;
        Variant variant;
    };
    const std::vector<Case> cases = {
        {"poly_engine_blit_irq__hively_player.dsp.bin", 0x814, 0, 1, Variant::Dsp},
        {"raycast_wip__hively_player.dsp.bin", 0x89e, 0, 1, Variant::Dsp},
        {"yarc_reloaded__lsp_v15.dsp.bin", 0x786, 138, 3, Variant::Dsp},
        {"256__drueller.gpu.bin", 0xfe, 0, 1, Variant::Gpu},
        // Four intros use no opcode the cores read differently, name no local
        // RAM and jump only relative: nothing in their bytes says GPU.
        {"128__snake128.gpu.bin", 0x80, 0, 1, Variant::Either},
        {"128_Outline2022__sier64.gpu.bin", 0x80, 0, 1, Variant::Either},
        {"64__pattern38.gpu.bin", 0x24, 0, 1, Variant::Either},
        {"64__raster32.gpu.bin", 0x20, 0, 1, Variant::Either},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CodeRegion> regions = FindCodeRegions(ReadImage(bin / c.name));
        ASSERT_EQ(regions.size(), c.parts);
        std::int64_t covered = 0;
        for (const CodeRegion& region : regions) {
            covered += std::max<std::int64_t>(0, std::min(region.end, c.codeEnd) - region.start);
            EXPECT_EQ(region.variant, c.variant);
            // The replayers jump through registers within themselves: they
            // run from the start of the DSP's RAM, every part where it lies.
            if (c.variant == Variant::Dsp) {
                EXPECT_EQ(region.origin, 0xF1B000U + static_cast<std::uint32_t>(region.start));
                EXPECT_GE(region.originConfidence, 50);
            } else {
                EXPECT_EQ(region.originConfidence, 0);
            }
        }
        EXPECT_GE(covered * 100, (c.codeEnd - c.dataInside) * 95);
        EXPECT_LE(regions.back().end, c.codeEnd + 8);
    }

    // The ROM loader: 68000 code, the GPU depacker at $40-$DF, then 68000
    // data and a packed program whose stream holds pieces of GPU code.
    const std::vector<CodeRegion> regions = FindCodeRegions(ReadImage(bin / "poly_engine_blit_irq__romloader_lz4.mixed.bin"));
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_NEAR(static_cast<double>(regions[0].start), 0x40, 8.0);
    EXPECT_NEAR(static_cast<double>(regions[0].end), 0xe0, 8.0);
    EXPECT_EQ(regions[0].variant, Variant::Gpu);
}

TEST(CodeRegions, M68kProgramGivesNothingConfident)
{
    const fs::path source = fs::path(RIDURU_SOURCE_DIR) / "tests" / "jagrisc" / "fixtures" / "m68k-sample.s";
    if (std::system("m68k-linux-gnu-as --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no m68k-linux-gnu-as (Debian package binutils-m68k-linux-gnu) to assemble " << source;
    }
    const fs::path work = fs::temp_directory_path() / ("riduru-m68k-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(std::rand()));
    fs::create_directories(work);
    const std::string object = (work / "sample.o").string();
    const std::string linked = (work / "sample.elf").string();
    const std::string image = (work / "sample.bin").string();
    const std::string command = "m68k-linux-gnu-as -m68000 -o '" + object + "' '" + source.string() +
                                "' && m68k-linux-gnu-ld -Ttext=0x802000 -e start -o '" + linked + "' '" + object +
                                "' && m68k-linux-gnu-objcopy -O binary -R .bss '" + linked + "' '" + image + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes bytes = ReadImage(image);
    fs::remove_all(work);
    ASSERT_GT(bytes.size(), 4000U);
    ExpectNothingConfident(bytes);
}

}  // namespace
