/*
 * Tests the JRISC decoder through riduru_test::Decode on both cores, reading each word as a
 * six-bit opcode (word >> 10), Rm in bits 5 to 9 and Rn in the low five bits. Single-word tables
 * go through ExpectWord, which decodes each word alone and compares the whole line for each core.
 * MOVEI, which carries a two-word immediate, has its own tests. Further tests cover bytes cut off
 * by the file's end, how start and end bound the walk, and JR labels in the label column. A final
 * sweep checks all 65536 words against ExpectedMnemonic, an opcode table kept apart from the
 * decoder's.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "JagRISCTestSupport.h"
#include "TestSupport.h"

namespace {

using jagrisc_test::kCores;
using jagrisc_test::kDsp;
using jagrisc_test::kGpu;
using jagrisc_test::Offsets;
using jagrisc_test::Words;
using riduru_test::Bytes;
using riduru_test::Decode;
using riduru_test::Line;
using riduru_test::Visible;

// Views into the string literals of the tables; ExpectWord copies them into std::string to build
// the Line it compares.
struct Text {
    std::string_view mnemonic;
    std::string_view operands;
    std::string_view comment;
};

// One word decoded alone at offset 0; dsp is left empty where both cores agree.
struct WordCase {
    std::uint16_t word;
    Text gpu;
    // Defaults to empty; ExpectWord uses it only when its mnemonic is non-empty, and falls back to
    // the GPU text otherwise.
    Text dsp = {};
};

// Each word must give exactly one line. A MOVEI word decoded alone would come out as incomplete
// bytes, which is why MOVEI has no row in these tables.
void ExpectWord(const WordCase& c)
{
    for (const std::int32_t core : kCores) {
        const Text& text = core == kDsp && !c.dsp.mnemonic.empty() ? c.dsp : c.gpu;
        const auto result = Decode(core, Words({c.word}));
        SCOPED_TRACE(testing::Message() << jagrisc_test::CoreName(core) << " word " << std::hex << c.word);
        ASSERT_EQ(result.lines.size(), 1u);
        EXPECT_EQ(result.lines[0], (Line{0, std::string(text.mnemonic), std::string(text.operands),
                                         std::string(text.comment)}));
    }
}

// Every opcode but MOVEI (which needs its immediate, tested below) with Rm 3
// and Rn 5, so that a swapped field shows.
const WordCase kOpcodes[] = {
    {0x0065, {"ADD", "R3, R5", "Add R5 = R3 + R5"}},
    {0x0465, {"ADDC", "R3, R5", "Add with Carry R5 = R3 + R5"}},
    {0x0865, {"ADDQ", "#$03, R5", "Add quick data R5 = #$03 + R5"}},
    {0x0C65, {"ADDQT", "#$03, R5", "Add with quick Transparent R5 = #$03 + R5"}},
    {0x1065, {"SUB", "R3, R5", "R5 = R3 - R5"}},
    {0x1465, {"SUBC", "R3, R5", "R5 = R3 - R5 with borrow"}},
    {0x1865, {"SUBQ", "#$03, R5", "R5 - #$03"}},
    {0x1C65, {"SUBQT", "#$03, R5", "R5 - #$03 (transparent)"}},
    {0x2065, {"NEG", "R5", "Negate R5"}},
    {0x2465, {"AND", "R3, R5", "R5 = R3 and R5"}},
    {0x2865, {"OR", "R3, R5", "R5 = R3 or R5"}},
    {0x2C65, {"XOR", "R3, R5", "R5 = R3 xor R5"}},
    {0x3065, {"NOT", "R5", "NOT R5"}},
    {0x3465, {"BTST", "#$03, R5", "Test bit 3 in R5"}},
    {0x3865, {"BSET", "#$03, R5", "Set bit 3 in R5"}},
    {0x3C65, {"BCLR", "#$03, R5", "Clear bit 3 in R5"}},
    {0x4065, {"MULT", "R3, R5", "R5 = R3 * R5 (unsigned)"}},
    {0x4465, {"IMULT", "R3, R5", "R5 = R3 * R5"}},
    {0x4865, {"IMULTN", "R3, R5", "16b Mult, result stored  R5 * R3"}},
    {0x4C65, {"RESMAC", "R5", "R5 = result of IMULTN"}},
    {0x5065, {"IMACN", "R3, R5", "16b Mult, result accumulated  R5 * R3"}},
    {0x5465, {"DIV", "R3, R5", "R5 = R3 / R5"}},
    {0x5865, {"ABS", "R5", "Absolute value R5"}},
    {0x5C65, {"SH", "R3, R5", "R5 shifted by R3"}},
    {0x6065, {"SHLQ", "#$1d, R5", "R5 shift left by #$1d"}},
    {0x6465, {"SHRQ", "#$03, R5", "R5 shift right by #$03"}},
    {0x6865, {"SHA", "R3, R5", "R5 arithmetic shifted by R3"}},
    {0x6C65, {"SHARQ", "#$03, R5", "R5 arithmetic shift right by #$03"}},
    {0x7065, {"ROR", "R3, R5", "R5 = R5 >> low 5 bits of R3"}},
    {0x7465, {"RORQ", "#$03, R5", "R5 = R5 >> #$03"}},
    {0x7865, {"CMP", "R3, R5", "Analyze result of (R5 - R3)"}},
    {0x7C65, {"CMPQ", "#$03, R5", "Analyze result of (R5 - #$03)"}},
    {0x8065, {"SAT8", "R5", "Saturate to 8bits R5"}, {"SUBQMOD", "#$03, R5", "R5 - #$03 (modulo)"}},
    {0x8465, {"SAT16", "R5", "Saturate to 16bits R5"}, {"SAT16S", "R5", "Saturate to 16bits (signed) R5"}},
    {0x8865, {"MOVE", "R3, R5", "R5 = R3"}},
    {0x8C65, {"MOVEQ", "#$03, R5", "R5 = #$03"}},
    {0x9065, {"MOVETA", "R3, R5", "Alternate bank R5 = R3"}},
    {0x9465, {"MOVEFA", "R3, R5", "R5 = Alternate bank R3"}},
    {0x9C65, {"LOADB", "(R3), R5", "R5 = byte @ addr in R3"}},
    {0xA065, {"LOADW", "(R3), R5", "R5 = word @ addr in R3"}},
    {0xA465, {"LOAD", "(R3), R5", "R5 = long @ addr in R3"}},
    {0xA865, {"LOADP", "(R3), R5", "R5 = phrase @ addr in R3"}, {"SAT32S", "R5", "Saturate to 32bits(signed) R5"}},
    {0xAC65, {"LOAD", "(R14 + $03), R5", "R5 = memory @ addr R14 + 12 (3 longs)"}},
    {0xB065, {"LOAD", "(R15 + $03), R5", "R5 = memory @ addr R15 + 12 (3 longs)"}},
    {0xB465, {"STOREB", "R5, (R3)", "Addr in R3 <- byte in R5"}},
    {0xB865, {"STOREW", "R5, (R3)", "Addr in R3 <- word in R5"}},
    {0xBC65, {"STORE", "R5, (R3)", "addr in R3 <- long in R5 "}},
    {0xC065, {"STOREP", "R5, (R3)", "Addr in R3 <- phrase in R5"}, {"MIRROR", "R5", "R5 has contents mirrored"}},
    {0xC465, {"STORE", "R5, (R14 + $03)", "memory R14 + 12 (3 longs) = long R5"}},
    {0xC865, {"STORE", "R5, (R15 + $03)", "memory R15 + 12 (3 longs) = long R5"}},
    {0xCC65, {"MOVE", "PC, R5", "R5 = PC"}},
    {0xD065, {"JUMP", "??, (R3)", "Conditional Jump to address in R3"}},
    {0xD465, {"JR", "??, LBL0000", "Conditional Relative Jump to LBL0000"}},
    {0xD865, {"MMULT", "R3, R5", "Start matric mult, R5 = product R3 = location of matrix"}},
    {0xDC65, {"MTOI", "R3, R5", "R5 = Mantissa & sign from 32bit float in R3"}},
    {0xE065, {"NORMI", "R3, R5", "R5 = Normalisation of R3"}},
    {0xE465, {"NOP", "", "No OPeration"}},
    {0xE865, {"LOAD", "(R14 + R3), R5", "R5 = memory @ addr R14 + R3"}},
    {0xEC65, {"LOAD", "(R15 + R3), R5", "R5 = memory @ addr R15 + R3"}},
    {0xF065, {"STORE", "R5, (R14 + R3)", "memory R14 + R3 = long R5"}},
    {0xF465, {"STORE", "R5, (R15 + R3)", "memory R15 + R3 = long R5"}},
    {0xF865, {"SAT24", "R5", "Saturate to 24bits R5"}},
    {0xFC65, {"UNPACK", "R5", "Unpack CRY Pixel in R5"}, {"ADDQMOD", "#$03, R5", "Add with quick Mod ?? R5 = #$03 mod R5 ??"}},
};

// Rows use Rm 3 and Rn 5. For example 0x0065 splits into opcode 0, Rm (0x65 >> 5) & 31 = 3 and Rn
// 0x65 & 31 = 5, so a swapped field would show as R5, R3.
TEST(JagRISCOpcodes, EveryOpcodeInBothCores)
{
    // 38 is MOVEI's opcode, 0x9800 >> 10.
    std::set<unsigned> opcodes{38};  // MOVEI: see the MOVEI tests
    for (const WordCase& c : kOpcodes) {
        ExpectWord(c);
        opcodes.insert(c.word >> 10);
    }
    // Reaching 64 distinct values means every six-bit opcode appears, so a missing row leaves the
    // set short.
    EXPECT_EQ(opcodes.size(), 64u);
}

// The register fields and the 5-bit values at the ends of their ranges and
// where their readings part.
const WordCase kFieldEdges[] = {
    {0x001F, {"ADD", "R0, R31", "Add R31 = R0 + R31"}},
    {0x03E0, {"ADD", "R31, R0", "Add R0 = R31 + R0"}},
    {0x4A66, {"IMULTN", "R19, R6", "16b Mult, result stored  R6 * R19"}},
    {0x9E66, {"LOADB", "(R19), R6", "R6 = byte @ addr in R19"}},
    {0xEA66, {"LOAD", "(R14 + R19), R6", "R6 = memory @ addr R14 + R19"}},
    {0xF266, {"STORE", "R6, (R14 + R19)", "memory R14 + R19 = long R6"}},
    // Quick values: 0 stands for 32.
    {0x0805, {"ADDQ", "#$20, R5", "Add quick data R5 = #$20 + R5"}},
    {0x0825, {"ADDQ", "#$01, R5", "Add quick data R5 = #$01 + R5"}},
    {0x09E5, {"ADDQ", "#$0f, R5", "Add quick data R5 = #$0f + R5"}},
    {0x0A05, {"ADDQ", "#$10, R5", "Add quick data R5 = #$10 + R5"}},
    {0x0BFF, {"ADDQ", "#$1f, R31", "Add quick data R31 = #$1f + R31"}},
    {0x0C05, {"ADDQT", "#$20, R5", "Add with quick Transparent R5 = #$20 + R5"}},
    {0x1805, {"SUBQ", "#$20, R5", "R5 - #$20"}},
    {0x1E05, {"SUBQT", "#$10, R5", "R5 - #$10 (transparent)"}},
    {0x6405, {"SHRQ", "#$20, R5", "R5 shift right by #$20"}},
    {0x6C05, {"SHARQ", "#$20, R5", "R5 arithmetic shift right by #$20"}},
    {0x7405, {"RORQ", "#$20, R5", "R5 = R5 >> #$20"}},
    {0x8006, {"SAT8", "R6", "Saturate to 8bits R6"}, {"SUBQMOD", "#$20, R6", "R6 - #$20 (modulo)"}},
    {0x8026, {"SAT8", "R6", "Saturate to 8bits R6"}, {"SUBQMOD", "#$01, R6", "R6 - #$01 (modulo)"}},
    // SHLQ counts 32 - Rm.
    {0x6005, {"SHLQ", "#$20, R5", "R5 shift left by #$20"}},
    {0x6025, {"SHLQ", "#$1f, R5", "R5 shift left by #$1f"}},
    {0x61E5, {"SHLQ", "#$11, R5", "R5 shift left by #$11"}},
    {0x6205, {"SHLQ", "#$10, R5", "R5 shift left by #$10"}},
    {0x6266, {"SHLQ", "#$0d, R6", "R6 shift left by #$0d"}},
    {0x63E5, {"SHLQ", "#$01, R5", "R5 shift left by #$01"}},
    // Bit numbers as they stand.
    {0x3405, {"BTST", "#$00, R5", "Test bit 0 in R5"}},
    {0x3BE5, {"BSET", "#$1f, R5", "Set bit 31 in R5"}},
    {0x3E05, {"BCLR", "#$10, R5", "Clear bit 16 in R5"}},
    {0x8FE5, {"MOVEQ", "#$1f, R5", "R5 = #$1f"}},
    {0x8E05, {"MOVEQ", "#$10, R5", "R5 = #$10"}},
    // CMPQ from 0 to 15 as it stands.
    {0x7C05, {"CMPQ", "#$00, R5", "Analyze result of (R5 - #$00)"}},
    {0x7C25, {"CMPQ", "#$01, R5", "Analyze result of (R5 - #$01)"}},
    {0x7DE5, {"CMPQ", "#$0f, R5", "Analyze result of (R5 - #$0f)"}},
    // Long indexes from 1 to 31 as they stand.
    {0xAC25, {"LOAD", "(R14 + $01), R5", "R5 = memory @ addr R14 + 4 (1 longs)"}},
    {0xADE5, {"LOAD", "(R14 + $0f), R5", "R5 = memory @ addr R14 + 60 (15 longs)"}},
    {0xAE05, {"LOAD", "(R14 + $10), R5", "R5 = memory @ addr R14 + 64 (16 longs)"}},
    {0xAE65, {"LOAD", "(R14 + $13), R5", "R5 = memory @ addr R14 + 76 (19 longs)"}},
    {0xAFE5, {"LOAD", "(R14 + $1f), R5", "R5 = memory @ addr R14 + 124 (31 longs)"}},
    {0xB3E5, {"LOAD", "(R15 + $1f), R5", "R5 = memory @ addr R15 + 124 (31 longs)"}},
    {0xC7E5, {"STORE", "R5, (R14 + $1f)", "memory R14 + 124 (31 longs) = long R5"}},
    {0xCA65, {"STORE", "R5, (R15 + $13)", "memory R15 + 76 (19 longs) = long R5"}},
    // Fields a row does not name are ignored.
    {0x23E5, {"NEG", "R5", "Negate R5"}},
    {0xCFE5, {"MOVE", "PC, R5", "R5 = PC"}},
    {0xE7FF, {"NOP", "", "No OPeration"}},
    {0xF809, {"SAT24", "R9", "Saturate to 24bits R9"}},
    {0x87E5, {"SAT16", "R5", "Saturate to 16bits R5"}, {"SAT16S", "R5", "Saturate to 16bits (signed) R5"}},
    {0xFFE7, {"UNPACK", "R7", "Unpack CRY Pixel in R7"}, {"ADDQMOD", "#$1f, R7", "Add with quick Mod ?? R7 = #$1f mod R7 ??"}},
    // JUMP: the condition in Rn, the register in Rm.
    {0xD0A0, {"JUMP", "(R5)", "Conditional Jump to address in R5"}},
    {0xD0A1, {"JUMP", "NE, (R5)", "Conditional Jump to address in R5"}},
    {0xD0A2, {"JUMP", "EQ, (R5)", "Conditional Jump to address in R5"}},
    {0xD0A3, {"JUMP", "??, (R5)", "Conditional Jump to address in R5"}},
    {0xD0B3, {"JUMP", "??, (R5)", "Conditional Jump to address in R5"}},
    {0xD0B4, {"JUMP", "PL, (R5)", "Conditional Jump to address in R5"}},
    {0xD0B5, {"JUMP", "??, (R5)", "Conditional Jump to address in R5"}},
    {0xD0B7, {"JUMP", "??, (R5)", "Conditional Jump to address in R5"}},
    {0xD0B8, {"JUMP", "MI, (R5)", "Conditional Jump to address in R5"}},
    {0xD0B9, {"JUMP", "??, (R5)", "Conditional Jump to address in R5"}},
    {0xD0BF, {"JUMP", "??, (R5)", "Conditional Jump to address in R5"}},
    {0xD000, {"JUMP", "(R0)", "Conditional Jump to address in R0"}},
    {0xD3E0, {"JUMP", "(R31)", "Conditional Jump to address in R31"}},
    // JR: the same names before the label.
    {0xD400, {"JR", "LBL0000", "Conditional Relative Jump to LBL0000"}},
    {0xD401, {"JR", "NE, LBL0000", "Conditional Relative Jump to LBL0000"}},
    {0xD402, {"JR", "EQ, LBL0000", "Conditional Relative Jump to LBL0000"}},
    {0xD414, {"JR", "PL, LBL0000", "Conditional Relative Jump to LBL0000"}},
    {0xD418, {"JR", "MI, LBL0000", "Conditional Relative Jump to LBL0000"}},
    {0xD41F, {"JR", "??, LBL0000", "Conditional Relative Jump to LBL0000"}},
};

// Worked readings: 0x6266 has Rm (0x266 >> 5) & 31 = 19, and SHLQ shows 32 - 19 = 13, "#$0d".
// 0xAE65 also has Rm 19, and LOAD shows 19 longs, which is 76 bytes. With Rm 0, quick arithmetic
// shows 32 while BTST shows bit 0.
TEST(JagRISCOpcodes, FieldEdges)
{
    for (const WordCase& c : kFieldEdges) {
        ExpectWord(c);
    }
}

// Readings that follow what the assemblers encode and the processors run.
const WordCase kHardwareReadings[] = {
    // MOVEQ loads its value as it stands, 0 to 31.
    {0x8C01, {"MOVEQ", "#$00, R1", "R1 = #$00"}},
    // CMPQ compares with -16 to 15.
    {0x7FE3, {"CMPQ", "#-$01, R3", "Analyze result of (R3 - #-$01)"}},
    {0x7E05, {"CMPQ", "#-$10, R5", "Analyze result of (R5 - #-$10)"}},
    {0x7E65, {"CMPQ", "#-$0d, R5", "Analyze result of (R5 - #-$0d)"}},
    // The GPU packs with Rm 0 and unpacks otherwise; the DSP adds modulo.
    {0xFC07, {"PACK", "R7", "Pack CRY Pixel in R7"}, {"ADDQMOD", "#$20, R7", "Add with quick Mod ?? R7 = #$20 mod R7 ??"}},
    {0xFC27, {"UNPACK", "R7", "Unpack CRY Pixel in R7"}, {"ADDQMOD", "#$01, R7", "Add with quick Mod ?? R7 = #$01 mod R7 ??"}},
    // A constant index of 0 means 32 longs.
    {0xAC1F, {"LOAD", "(R14 + $20), R31", "R31 = memory @ addr R14 + 128 (32 longs)"}},
    {0xB005, {"LOAD", "(R15 + $20), R5", "R5 = memory @ addr R15 + 128 (32 longs)"}},
    {0xC405, {"STORE", "R5, (R14 + $20)", "memory R14 + 128 (32 longs) = long R5"}},
    {0xC805, {"STORE", "R5, (R15 + $20)", "memory R15 + 128 (32 longs) = long R5"}},
    // SAT32S saturates to 32 bits.
    {0xA812, {"LOADP", "(R0), R18", "R18 = phrase @ addr in R0"}, {"SAT32S", "R18", "Saturate to 32bits(signed) R18"}},
};

// CMPQ reads Rm 16 to 31 as Rm - 32, so 0x7E65 with Rm 19 shows -13, "#-$0d". A constant index of
// 0 reads as 32 longs, which is 128 bytes. On the GPU, opcode 63 is PACK only when Rm is 0.
TEST(JagRISCOpcodes, HardwareReadings)
{
    for (const WordCase& c : kHardwareReadings) {
        ExpectWord(c);
    }
}

// The first immediate word is the low half, so bytes 12 34 then 56 78 give 0x56781234. The operand
// drops leading zeros down to two digits, as in "#$05" and "#$10000", while the comment always
// shows eight digits.
TEST(JagRISCMovei, ImmediateLowWordFirst)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        Line line;
    };
    const Case cases[] = {
        {Bytes({0x98, 0x06, 0x12, 0x34, 0x56, 0x78}), {0, "MOVEI", "#$56781234, R6", "R6 = #$56781234"}},
        {Bytes({0x98, 0x04, 0x00, 0x05, 0x00, 0x00}), {0, "MOVEI", "#$05, R4", "R4 = #$00000005"}},
        {Bytes({0x98, 0x00, 0x00, 0x00, 0x00, 0x01}), {0, "MOVEI", "#$10000, R0", "R0 = #$00010000"}},
        {Bytes({0x98, 0x00, 0x00, 0x00, 0x00, 0x00}), {0, "MOVEI", "#$00, R0", "R0 = #$00000000"}},
        {Bytes({0x9B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), {0, "MOVEI", "#$ffffffff, R31", "R31 = #$ffffffff"}},
    };
    for (const Case& c : cases) {
        for (const std::int32_t core : kCores) {
            // Both cores decode MOVEI alike, and six bytes give exactly one line.
            EXPECT_EQ(Decode(core, c.bytes).lines, std::vector<Line>{c.line});
        }
    }
}

TEST(JagRISCMovei, StepsOverItsImmediate)
{
    const Line nop{0, "NOP", "", "No OPeration"};
    // In the middle of the code: the immediate words get no lines.
    const auto middle = Decode(kGpu, Words({0xE400, 0x9806, 0x1234, 0x5678, 0xE400}));
    EXPECT_EQ(middle.lines, (std::vector<Line>{{0, "NOP", "", "No OPeration"},
                                                {2, "MOVEI", "#$56781234, R6", "R6 = #$56781234"},
                                                {8, "NOP", "", "No OPeration"}}));
    // At offset 8 it is followed by the word at 14.
    const auto at8 = Decode(kDsp, Words({0xE400, 0xE400, 0xE400, 0xE400, 0x9804, 0x0005, 0x0000, 0xE400}));
    // The MOVEI at 8 takes six bytes, so the NOP after it is at 8 + 6 = 14.
    EXPECT_EQ(Offsets(at8.lines), (std::vector<std::int32_t>{0, 2, 4, 6, 8, 14}));
    // Immediates that look like MOVEI are not decoded.
    const auto nested = Decode(kGpu, Words({0x9801, 0x9802, 0x9803, 0xE400}));
    // 0x9802 and 0x9803 are the immediate of the MOVEI at 0, and the walk resumes at 6.
    EXPECT_EQ(Offsets(nested.lines), (std::vector<std::int32_t>{0, 6}));
}

TEST(JagRISCMovei, LastWordOfTheRangeReadsItsImmediateBeyond)
{
    const auto bytes = Words({0xE400, 0x981F, 0xFFFF, 0xFFFF, 0xE400});
    // End 4 is exclusive, but the MOVEI at 2 starts before it, so it still reads its immediate
    // from bytes 4 to 7. The walk then stands at 8, past the end, and the NOP there is not listed.
    const auto result = Decode(kGpu, bytes, 0, 4);
    EXPECT_EQ(result.lines, (std::vector<Line>{{0, "NOP", "", "No OPeration"},
                                                {2, "MOVEI", "#$ffffffff, R31", "R31 = #$ffffffff"}}));
    // A range that ends one byte into the MOVEI word.
    EXPECT_EQ(Decode(kDsp, bytes, 2, 3).lines,
              (std::vector<Line>{{2, "MOVEI", "#$ffffffff, R31", "R31 = #$ffffffff"}}));
}

// An instruction that does not fit in the rest of the file becomes one DC.B line holding all the
// remaining bytes, each written as lower-case two-digit hex.
TEST(JagRISCIncomplete, InstructionsPastTheEndOfTheFileAreListedAsBytes)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::int32_t start;
        std::vector<Line> lines;
    };
    const std::string incomplete = "Incomplete instruction at end of file";
    const Line nop{0, "NOP", "", "No OPeration"};
    // In the fourth case the NOP takes bytes 0 and 1, and the MOVEI at 2 needs six bytes where
    // only four remain, so those four become the DC.B line. From start 1, bytes 00 E4 read as
    // opcode 0 with Rm (0xE4 >> 5) & 31 = 7 and Rn 4, which gives ADD R7, R4.
    const Case cases[] = {
        {Bytes({0x98, 0x04}), 0, {{0, "DC.B", "$98, $04", incomplete}}},
        {Bytes({0x98, 0x04, 0x00}), 0, {{0, "DC.B", "$98, $04, $00", incomplete}}},
        {Bytes({0x98, 0x04, 0x00, 0x05, 0x00}), 0, {{0, "DC.B", "$98, $04, $00, $05, $00", incomplete}}},
        {Bytes({0xE4, 0x00, 0x98, 0x04, 0x00, 0x05}), 0, {nop, {2, "DC.B", "$98, $04, $00, $05", incomplete}}},
        {Bytes({0xE4}), 0, {{0, "DC.B", "$e4", incomplete}}},
        {Bytes({0xE4, 0x00, 0xE4}), 0, {nop, {2, "DC.B", "$e4", incomplete}}},
        // An odd start in a file of even size leaves one byte at the end.
        {Bytes({0xE4, 0x00, 0xE4, 0x00}), 1, {{1, "ADD", "R7, R4", "Add R4 = R7 + R4"}, {3, "DC.B", "$00", incomplete}}},
        // An odd start with a MOVEI whose immediate lacks its last byte.
        {Bytes({0x00, 0x98, 0x01, 0x00, 0x02, 0x00}), 1, {{1, "DC.B", "$98, $01, $00, $02, $00", incomplete}}},
    };
    for (const Case& c : cases) {
        for (const std::int32_t core : kCores) {
            EXPECT_EQ(Decode(core, c.bytes, c.start).lines, c.lines);
        }
    }
}

TEST(JagRISCWalk, RangesAndOffsets)
{
    // Sixteen NOPs make 32 bytes, so the listed offsets show exactly where the walk started and
    // stopped.
    const std::vector<std::uint8_t> nops = Words({0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400,
                                                  0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400});
    struct Case {
        std::int32_t start;
        std::int32_t end;
        std::vector<std::int32_t> offsets;
    };
    // An end of 0 or a negative end means the file's end. The end is exclusive, yet a word
    // starting before it is listed whole, so (16, 23) still lists 22. From 27 the last word is cut
    // down to the byte at 31. A start at or past the file's end, a negative start, or an end equal
    // to the start gives nothing.
    const Case cases[] = {
        {24, 0, {24, 26, 28, 30}},
        {24, -5, {24, 26, 28, 30}},
        {16, 24, {16, 18, 20, 22}},
        {16, 23, {16, 18, 20, 22}},
        {27, 32, {27, 29, 31}},  // the last a single byte
        {26, 1000, {26, 28, 30}},  // an end beyond the file stops at its end
        {32, 0, {}},
        {40, 0, {}},
        {-2, 0, {}},
        {8, 8, {}},
    };
    for (const Case& c : cases) {
        for (const std::int32_t core : kCores) {
            EXPECT_EQ(Offsets(Decode(core, nops, c.start, c.end).lines), c.offsets) << "start " << c.start << " end " << c.end;
        }
    }
}

// The label each listed line shows in its label column.
std::vector<std::string> LabelColumn(const std::string& text)
{
    // One entry per text line, empty where that line has no label.
    std::vector<std::string> labels;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(":\t");
        // A line shows a label only when it begins with "LBL" and holds ":\t"; the label is the
        // text before ":\t".
        labels.push_back(line.rfind("LBL", 0) == 0 && colon != std::string::npos ? line.substr(0, colon) : "");
    }
    return labels;
}

// A JR targets offset + 2 + 2 * Rm, with Rm 16 to 31 read as Rm - 32. Its label appears in the
// label column only where a line starts at the target.
TEST(JagRISCLabels, JrTargets)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t start;
        std::uint32_t base;
        std::vector<std::string> jrOperands;  // of the JR lines, in order
        std::vector<std::string> labelColumn;
    };
    // Traced cases: "forward" 0xD440 at 0 has Rm 2 and targets 6, the fourth line. "backward"
    // 0xD7C1 at 4 has Rm 30, read as -2, and targets 2. "before the file" 0xD600 has Rm 16 and
    // targets 2 - 32 = -30. In "shared" the targets 8, 4, 8 give LBL0000 to 8, which is met first,
    // and LBL0001 to 4. A target with no line still gets a named label, and the base changes
    // neither the numbering nor the placement.
    const Case cases[] = {
        {"forward", Words({0xD440, 0xE400, 0xE400, 0xE400}), 0, 0, {"LBL0000"}, {"", "", "", "LBL0000"}},
        {"forward with base", Words({0xD440, 0xE400, 0xE400, 0xE400}), 0, 0xF03000, {"LBL0000"},
         {"", "", "", "LBL0000"}},
        {"backward", Words({0xE400, 0xE400, 0xD7C1}), 0, 0, {"NE, LBL0000"}, {"", "LBL0000", ""}},
        {"onto itself", Words({0xE400, 0xD7E2}), 0, 0, {"EQ, LBL0000"}, {"", "LBL0000"}},
        {"farthest forward", Words({0xD5E0, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400,
                                    0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400, 0xE400}),
         0, 0, {"LBL0000"}, {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "LBL0000"}},
        {"onto a MOVEI immediate", Words({0x9801, 0x1234, 0x5678, 0xD7A0}), 0, 0, {"LBL0000"}, {"", ""}},
        {"past the end", Words({0xD5E0, 0xE400}), 0, 0, {"LBL0000"}, {"", ""}},
        {"before the start", Words({0xE400, 0xE400, 0xD7C0}), 4, 0, {"LBL0000"}, {""}},
        {"before the file", Words({0xD600}), 0, 0x1000, {"LBL0000"}, {""}},
        {"before address 0", Words({0xD600}), 0, 0, {"LBL0000"}, {""}},
        // Numbered in the order first met; one target, one label.
        {"shared", Words({0xD460, 0xD400, 0xD420, 0xE400, 0xE400}), 0, 0, {"LBL0000", "LBL0001", "LBL0000"},
         {"", "", "LBL0001", "", "LBL0000"}},
        {"shared with base", Words({0xD460, 0xD400, 0xD420, 0xE400, 0xE400}), 0, 0x200,
         {"LBL0000", "LBL0001", "LBL0000"}, {"", "", "LBL0001", "", "LBL0000"}},
    };
    for (const Case& c : cases) {
        for (const std::int32_t core : kCores) {
            SCOPED_TRACE(testing::Message() << c.what << " " << jagrisc_test::CoreName(core));
            // End 0 decodes to the file's end.
            const auto result = Decode(core, c.bytes, c.start, 0, c.base);
            std::vector<std::string> jrOperands;
            for (const Line& line : result.lines) {
                if (line.mnemonic == "JR") {
                    jrOperands.push_back(line.operands);
                    // Taking the text from the last "LBL" skips any condition name before it, as
                    // in "NE, LBL0000".
                    const auto label = line.operands.substr(line.operands.rfind("LBL"));
                    EXPECT_EQ(line.comment, "Conditional Relative Jump to " + label);
                }
            }
            EXPECT_EQ(jrOperands, c.jrOperands);
            EXPECT_EQ(LabelColumn(result.text), c.labelColumn) << Visible(result.text);
        }
    }
}

// The mnemonic of every word, written out per opcode apart from the table.
std::string_view ExpectedMnemonic(std::int32_t core, std::uint16_t word)
{
    // Indexed by opcode, with MOVEI at 38. The last entry, PACK, is the GPU reading of opcode 63
    // with Rm 0.
    static constexpr std::array<std::string_view, 64> kCommon{
        "ADD",    "ADDC",   "ADDQ",   "ADDQT",  "SUB",   "SUBC",  "SUBQ",   "SUBQT", "NEG",   "AND",    "OR",
        "XOR",    "NOT",    "BTST",   "BSET",   "BCLR",  "MULT",  "IMULT",  "IMULTN", "RESMAC", "IMACN", "DIV",
        "ABS",    "SH",     "SHLQ",   "SHRQ",   "SHA",   "SHARQ", "ROR",    "RORQ",  "CMP",   "CMPQ",   "SAT8",
        "SAT16",  "MOVE",   "MOVEQ",  "MOVETA", "MOVEFA", "MOVEI", "LOADB", "LOADW", "LOAD",  "LOADP",  "LOAD",
        "LOAD",   "STOREB", "STOREW", "STORE",  "STOREP", "STORE", "STORE", "MOVE",  "JUMP",  "JR",     "MMULT",
        "MTOI",   "NORMI",  "NOP",    "LOAD",   "LOAD",  "STORE", "STORE", "SAT24", "PACK"};
    const unsigned opcode = word >> 10;
    // Rm matters here only for GPU opcode 63.
    const unsigned rm = (word >> 5) & 0x1F;
    // The DSP replaces five opcodes whatever their fields hold.
    if (core == kDsp) {
        switch (opcode) {
        case 32: return "SUBQMOD";
        case 33: return "SAT16S";
        case 42: return "SAT32S";
        case 48: return "MIRROR";
        case 63: return "ADDQMOD";
        default: break;
        }
    } else if (opcode == 63 && rm != 0) {
        return "UNPACK";
    }
    return kCommon[opcode];
}

bool IsVariantOpcode(unsigned opcode)
{
    // The five opcodes for which ExpectedMnemonic gives the DSP its own reading.
    return opcode == 32 || opcode == 33 || opcode == 42 || opcode == 48 || opcode == 63;
}

// Every word in both cores, each in a slot of three words so that MOVEI has
// its immediate: one line per word at the slot's start, MOVEI stepping over
// the slot, and the two cores apart only in the five variant opcodes.
TEST(JagRISCSweep, EveryWordInBothCores)
{
    // Six bytes per slot: the word, then two NOPs that serve as MOVEI's immediate, so a MOVEI
    // still ends at the slot's end.
    constexpr std::size_t kSlot = 6;
    std::vector<std::uint8_t> bytes;
    // 65536 slots of six bytes each make 393216 bytes.
    bytes.reserve(65536 * kSlot);
    for (unsigned word = 0; word < 65536; ++word) {
        // High byte first, the order in which the other tests' Bytes lists are read, where 0xD4,
        // 0x00 decodes as 0xD400.
        for (const std::uint8_t b : {word >> 8, word & 0xFF, 0xE4u, 0x00u, 0xE4u, 0x00u}) {
            bytes.push_back(b);
        }
    }
    const auto gpu = Decode(kGpu, bytes);
    const auto dsp = Decode(kDsp, bytes);
    for (const auto* result : {&gpu, &dsp}) {
        const std::int32_t core = result == &gpu ? kGpu : kDsp;
        std::size_t index = 0;
        for (unsigned word = 0; word < 65536; ++word) {
            // For example, word 0x0001 starts at 6 and word 0x0002 at 12.
            const auto offset = static_cast<std::int32_t>(word * kSlot);
            // ASSERT stops the test at the first mismatch instead of reporting one failure for
            // every remaining word.
            ASSERT_LT(index, result->lines.size());
            const Line& line = result->lines[index];
            ASSERT_EQ(line.offset, offset) << "word " << std::hex << word;
            ASSERT_EQ(line.mnemonic, ExpectedMnemonic(core, static_cast<std::uint16_t>(word))) << std::hex << word;
            // Only NOP, opcode 57, has empty operands.
            ASSERT_EQ(line.operands.empty(), (word >> 10) == 57) << line;
            ASSERT_FALSE(line.comment.empty()) << line;
            // No '%' may appear in the operands or the comment of any word.
            ASSERT_EQ((line.operands + line.comment).find('%'), std::string::npos) << line;
            // The DSP line must equal the GPU line at the same index. The indexes agree because
            // both results must give the same number of lines per slot.
            if (core == kDsp && !IsVariantOpcode(word >> 10)) {
                ASSERT_EQ(line, gpu.lines[index]);
            }
            // MOVEI takes the slot; every other word is followed by its two NOPs.
            const std::size_t linesInSlot = (word >> 10) == 38 ? 1 : 3;
            // In three-line slots the two NOPs sit at offset + 2 and offset + 4.
            for (std::size_t n = 1; n < linesInSlot; ++n) {
                ASSERT_EQ(result->lines[index + n].offset, offset + static_cast<std::int32_t>(2 * n));
            }
            index += linesInSlot;
        }
        // No lines may follow the last slot.
        EXPECT_EQ(index, result->lines.size());
    }
}

}  // namespace
