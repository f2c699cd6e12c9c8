// One word at a time through every opcode group: each row, each fallback
// with its two numbers and each distinct warning.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "R3000Cases.h"
#include "TestSupport.h"

namespace {

using r3000_test::Case;
using r3000_test::DecodeAt256;
using riduru_test::Decode;
using riduru_test::Line;

constexpr std::int32_t kR3000 = 0;

// Each Case in the four instantiations below becomes one run of DecodesToOneExactLine, named by
// its suite prefix.
class R3000Group : public testing::TestWithParam<Case> {};

TEST_P(R3000Group, DecodesToOneExactLine)
{
    const Case& c = GetParam();
    // Offset, mnemonic, operands and comment are compared as one Line, so spacing must match
    // exactly: many expected comments end in a space where no warning follows, and the NOP warning
    // starts with one.
    const Line expected{256, c.mnemonic, c.operands, c.comment};
    EXPECT_EQ(DecodeAt256(c.word), expected);
}

INSTANTIATE_TEST_SUITE_P(Primary, R3000Group, testing::Values(
    Case{0x24658a46, "ADDIU", "R5, R3, $8a46", "R5 = R3 + $ffff8a46"},
    Case{0x24650124, "ADDIU", "R5, R3, $0124", "R5 = R3 + $0124"},
    Case{0x20650124, "ADDI", "R5, R3, $0124", "R5 = R3 + $0124"},
    Case{0x20658a46, "ADDI", "R5, R3, $8a46", "R5 = R3 + $ffff8a46"},
    Case{0x28658a46, "SLTI", "R5, R3, $8a46", "R5 = (R3 < $8a46)"},
    Case{0x2c658a46, "SLTIU", "R5, R3, $8a46", "R5 = (R3 < $8a46 unsigned)"},
    Case{0x30658a46, "ANDI", "R5, R3, $8a46", "R5 = R3 and $8a46"},
    Case{0x34658a46, "ORI", "R5, R3, $8a46", "R5 = R3 or $8a46"},
    Case{0x38658a46, "XORI", "R5, R3, $8a46", "R5 = R3 xor $8a46"},
    Case{0x3c650124, "LUI", "R5, $0124", "Load Upper R5 = $0124"},
    Case{0x80650124, "LB", "R5, $0124(R3)", "R5 = mem($0124 + R3) sig"},
    Case{0x84650124, "LH", "R5, $124(R3)", "Load signed HalfWord from $124(R3) into R5"},
    Case{0x88650124, "LWL", "R5, $0124(R3)", "R5 = mem(R3 + $0124) Load most-sig part of word unaligned addr"},
    Case{0x8c650124, "LW", "R5, $0124(R3)", "R5 = mem($0124 + R3)"},
    Case{0x90650124, "LBU", "R5, $0124(R3)", "R5 = mem($0124 + R3) unsig"},
    Case{0x94658a46, "LHU", "R5, $8a46(R3)", "R5 = mem($ffff8a46 + R3) LoadHalfW unsig"},
    Case{0x98650124, "LWR", "R5, $0124(R3)", "R5 = mem(R3 + $0124) Load least-sig part of word unaligned addr"},
    Case{0xa0650124, "SB", "R5, $0124(R3)", "mem($0124 + R3) = R5"},
    Case{0xa4650124, "SH", "R5, $0124(R3)", "mem($0124 + R3) = R5"},
    Case{0xa8650124, "SWL", "R5, $0124(R3)", "mem(R3 + $0124) = R5 Store most-sig part of word unaligned addr"},
    Case{0xac650124, "SW", "R5, $0124(R3)", "mem($0124 + R3) = R5"},
    Case{0xb8650124, "SWR", "R5, $0124(R3)", "mem(R3 + $0124) = R5 Store least-sig part of word unaligned addr"},
    Case{0xc4650124, "LWC1", "R5, $0124(R3)", "LoadW to FP R5 = mem($0124 + R3)"},
    Case{0xe4650124, "SWC1", "R5, $0124(R3)", "StoreW from FP R5 = mem($0124 + R3)"},
    // Branches at 256 with base 0x1000: 0x0124 targets 256 + 4 + 1168.
    Case{0x10650124, "BEQ", "R3, R5, LBL0000", "If R3 == R5 bra LBL0000"},
    Case{0x14650124, "BNE", "R3, R5, LBL0000", "If R3 != R5 bra LBL0000"},
    Case{0x18650124, "BLEZ", "R3, LBL0000", "If R3 <= 0 bra LBL0000"},
    Case{0x1c600124, "BGTZ", "R3, LBL0000", "If R3 > 0 bra LBL0000"},
    Case{0x08000100, "J", "LBL0000", "Jump to LBL0000 (400)"},
    Case{0x0c000100, "JAL", "LBL0000", "Jump and Link to LBL0000 (400)"},
    // Fallbacks: column (low three bits of the opcode), then row.
    Case{0x60000000, "EXCPT", "Reserved Instruction exception OpCode (0, 3)", ""},
    Case{0x9cffffff, "EXCPT", "Reserved Instruction exception OpCode (7, 4)", ""},
    Case{0xfc000000, "EXCPT", "Reserved Instruction exception OpCode (7, 7)", ""},
    Case{0x48000000, "TODO", "Unknown OpCode (2, 2)", ""},
    Case{0xbc000000, "TODO", "Unknown OpCode (7, 5)", ""},
    Case{0xc8650124, "TODO", "Unknown OpCode (2, 6)", ""}));

// Opcode 0 is decoded by the low six function bits, and the fallbacks use the same column-then-row
// pair: function 0x0c (001100) gives (4, 1). A set reserved field appends "!!" and the range.
// Function 0 lists NOP even with nonzero rt, rd or shift (0x00031080), adding a warning instead of
// an operand. BREAK hides its code bits whatever they hold.
INSTANTIATE_TEST_SUITE_P(Special, R3000Group, testing::Values(
    Case{0x00000000, "NOP", "", ""},
    Case{0x00000040, "NOP", "", " None zero data in OpCode (SLL, SSNOP or EHB)"},
    Case{0x00031080, "NOP", "", " None zero data in OpCode (SLL, SSNOP or EHB)"},
    Case{0x00231042, "SRL", "R2, R3, $0001", "R2 = R3 >> $0001"},
    Case{0x00031043, "SRA", "R2, R3, $0001", "R2 = R3 >> $0001 arithmetic "},
    Case{0x00231043, "SRA", "R2, R3, $0001", "R2 = R3 >> $0001 arithmetic !! bits 21-25 should be zero"},
    Case{0x00831004, "SLLV", "R2, R3, R4", "R2 = R3 << R4 "},
    Case{0x00831044, "SLLV", "R2, R3, R4", "R2 = R3 << R4 !! Bits 6-10 should be zero"},
    Case{0x03e00008, "JR", "R31", "Jump to addr in R31 "},
    Case{0x03e08008, "JR", "R31", "Jump to addr in R31 !! Bits 11-20 should be zero"},
    Case{0x0060f809, "JALR", "R31, R3", "Jmp and Link R31 = ret addr R3 = jmp addr "},
    Case{0x0061f809, "JALR", "R31, R3", "Jmp and Link R31 = ret addr R3 = jmp addr !! Bits 16-20 should be zero"},
    Case{0x0000000d, "BREAK", "", "code not shown"},
    Case{0x03ffffcd, "BREAK", "", "code not shown"},
    Case{0x00001010, "MFHI", "R2", "R2 = HI reg "},
    Case{0x00201050, "MFHI", "R2", "R2 = HI reg !! Bits 16-25 & 6-10 should be zero"},
    Case{0x00800011, "MTHI", "R4", "HI = R4 "},
    Case{0x00810011, "MTHI", "R4", "HI = R4 !! bits 6-20 should be zero"},
    Case{0x00001012, "MFLO", "R2", "R2 = LO reg "},
    Case{0x00001052, "MFLO", "R2", "R2 = LO reg !! Bits 6-10 and 16-25 should be zero"},
    Case{0x00800013, "MTLO", "R4", "LO = R4 "},
    Case{0x00800053, "MTLO", "R4", "LO = R4 !! bits 6-20 should be zero"},
    Case{0x00850018, "MULT", "R4, R5", "(HI, LO) = R4 * R5 "},
    Case{0x00851018, "MULT", "R4, R5", "(HI, LO) = R4 * R5 !! Bits 6-15 should be zero"},
    Case{0x0085001a, "DIV", "R4, R5", "(HI, LO) = R4 / R5 "},
    Case{0x0085001b, "DIVU", "R4, R5", "(HI, LO) = R4 / R5 (unsigned) "},
    Case{0x0085005b, "DIVU", "R4, R5", "(HI, LO) = R4 / R5 (unsigned) !! bits 6-15 should be zero"},
    Case{0x00431020, "ADD", "R2, R2, R3", "R2 = R2 + R3 "},
    Case{0x00431260, "ADD", "R2, R2, R3", "R2 = R2 + R3 !! Bits 6-10 should be zero"},
    Case{0x00431021, "ADDU", "R2, R2, R3", "R2 = R2 + R3 "},
    Case{0x00431022, "SUB", "R2, R2, R3", "R2 = R2 - R3 "},
    Case{0x00431023, "SUBU", "R2, R2, R3", "R2 = R2 - R3 (unsigned) "},
    Case{0x00431024, "AND", "R2, R2, R3", "R2 = R2 AND R3 "},
    Case{0x00431025, "OR", "R2, R2, R3", "R2 = R2 or R3 "},
    Case{0x00431026, "XOR", "R2, R2, R3", "R2 = R2 xor R3 "},
    Case{0x00431027, "NOR", "R2, R2, R3", "R2 = R2 nor R3 "},
    Case{0x0043102a, "SLT", "R2, R2, R3", "R2 = (R2 < R3) "},
    Case{0x0043102b, "SLTU", "R2, R2, R3", "R2 = (R2 < R3) Unsig "},
    Case{0x0000000c, "UNSPC", "Unknown Special (4, 1)", ""},
    Case{0x00000019, "UNSPC", "Unknown Special (1, 3)", ""},
    Case{0x0000003f, "UNSPC", "Unknown Special (7, 7)", ""}));

// Opcode 1 is decoded by rt (bits 16-20): 0x0462fff0 has rt 2, giving (2, 0). 0x0473fff0 has rt 19
// (10011), giving (3, 2).
INSTANTIATE_TEST_SUITE_P(Regimm, R3000Group, testing::Values(
    Case{0x0460fff0, "BLTZ", "R3, LBL0000", "Branch on R3 < 0 LBL0000"},
    Case{0x04810010, "BGEZ", "R4, LBL0000", "Branch if R4 >= 0 LBL0000"},
    Case{0x0483fff0, "BGEZL", "R4, LBL0000", "Branch if R4 >= 0 likely LBL0000"},
    Case{0x0470fff0, "BLTZAL", "R3, LBL0000", "branch if R3 < 0 and Link LBL0000"},
    Case{0x0471ffff, "BGEZAL", "R3, LBL0000", "Branch if R3 >= 0 and link LBL0000"},
    Case{0x046bfff0, "TLTIU", "R3, $fff0", "Trap if R3 < $fff0"},
    Case{0x0462fff0, "TODO", "Unknown REGIMM (2, 0)", ""},
    Case{0x0473fff0, "TODO", "Unknown REGIMM (3, 2)", ""},
    Case{0x047ffff0, "TODO", "Unknown REGIMM (7, 3)", ""}));

// Opcodes 16 and 17 are decoded first by rs (bits 21-25): 0x42256000 has rs 17, giving (1, 2).
// Once rs has its top bit set (the CO rows), the function field decides instead: 0x42000010 gives
// (0, 2). MFC0 and MTC0 name rd only when the low three select bits are zero; a nonzero select
// lists the raw R12 with the select number.
INSTANTIATE_TEST_SUITE_P(Coprocessor, R3000Group, testing::Values(
    Case{0x40056000, "MFC0", "R5, SR", "R5 = SR  "},
    Case{0x40056048, "MFC0", "R5, SR", "R5 = SR  !! Bits 3-10 should be zero"},
    Case{0x40056002, "MFC0", "R5, R12, 2", "R5 = CoPro 0 R[12].2 contents of CoPro 0 to Reg "},
    Case{0x40056402, "MFC0", "R5, R12, 2",
         "R5 = CoPro 0 R[12].2 contents of CoPro 0 to Reg !! Bits 3-10 should be zero"},
    Case{0x4005a000, "MFC0", "R5, ??", "R5 = ??  "},
    Case{0x40050000, "MFC0", "R5, Index", "R5 = Index  "},
    Case{0x4005f800, "MFC0", "R5, DESAVE", "R5 = DESAVE  "},
    Case{0x40856000, "MTC0", "R5, SR", "SR = R5 "},
    Case{0x40856400, "MTC0", "R5, SR", "SR = R5 !! Bits 3-10 should be zero"},
    Case{0x40856002, "MTC0", "R5, R12, 2", "CoPro 0 R[12].2 = R5 contents of reg to CoPro 0 "},
    Case{0x40856047, "MTC0", "R5, R12, 7",
         "CoPro 0 R[12].7 = R5 contents of reg to CoPro 0 !! Bits 3-10 should be zero"},
    Case{0x40256000, "TODO", "COP0 Instruction TODO (1, 0)", ""},
    Case{0x42256000, "TODO", "COP0 Instruction TODO (1, 2)", ""},
    Case{0x43e00000, "TODO", "COP0 Instruction TODO (7, 3)", ""},
    Case{0x42000010, "EXCPT", "Reserved Instruction exception OpCode (0, 2)", ""},
    Case{0x42000002, "TODO", "COP0 rs=CO Instruction TODO (2, 0)", ""},
    Case{0x42000018, "TODO", "COP0 rs=CO Instruction TODO (0, 3)", ""},
    Case{0x420fffff, "TODO", "COP0 rs=CO Instruction TODO (7, 7)", ""},
    Case{0x44056000, "MFC1", "R5, R[12]", "R5 is loaded with contents of general FP reg 12 "},
    Case{0x44456000, "CFC1", "R5, R[12]", "R5 = Floating point control reg 12 "},
    Case{0x44856000, "MTC1", "R5, R[12]", "Low word of R5 placed in general FP reg 12 "},
    Case{0x44c56000, "CTC1", "R5, R[12]", "Low word from R5 copied to FP control reg 12 "},
    // The moves test every bit below rd, and the warning names that range.
    Case{0x44056040, "MFC1", "R5, R[12]",
         "R5 is loaded with contents of general FP reg 12 !! Bits 0-10 should be zero"},
    Case{0x44c56001, "CTC1", "R5, R[12]",
         "Low word from R5 copied to FP control reg 12 !! Bits 0-10 should be zero"},
    Case{0x46000000, "TODO", "COP1 Instruction TODO (0, 2)", ""},
    Case{0x45000000, "TODO", "COP1 Instruction TODO (0, 1)", ""},
    Case{0x44256000, "TODO", "COP1 Instruction TODO (1, 0)", ""}));

// Every word gives exactly one line, whatever its fields: a sample of each
// opcode with all-zero, all-one and mixed fields, in one walk.
TEST(R3000Sweep, EveryOpcodeGivesOneLinePerWord)
{
    // All words are packed into one image and decoded in a single pass. A decoder that swallowed
    // or split a word would then shift every later offset.
    std::vector<std::uint8_t> image;
    std::size_t words = 0;
    // 64 opcodes times five field patterns gives 320 words.
    for (std::uint32_t opcode = 0; opcode < 64; ++opcode) {
        // Zero fields, all 26 low bits set, two alternating bit patterns, and function 0x10 (MFHI
        // under opcode 0) together reach the group rows and fallbacks of each opcode.
        for (const std::uint32_t rest : {0x00000000u, 0x03ffffffu, 0x0155aa55u, 0x02aa55aau, 0x00000010u}) {
            const auto bytes = riduru_test::Words32({(opcode << 26) | rest});
            image.insert(image.end(), bytes.begin(), bytes.end());
            ++words;
        }
    }
    const auto decoded = Decode(kR3000, image, 0, 0, 0x80000000);
    // ASSERT rather than EXPECT, because the loop below indexes lines by word count.
    ASSERT_EQ(decoded.lines.size(), words);
    for (std::size_t i = 0; i < words; ++i) {
        EXPECT_EQ(decoded.lines[i].offset, static_cast<std::int32_t>(4 * i));
        EXPECT_FALSE(decoded.lines[i].mnemonic.empty()) << decoded.lines[i];
        // Both length bounds catch runaway text from unexpected field values without fixing the
        // exact wording.
        EXPECT_LT(decoded.lines[i].operands.size(), 100u);
        EXPECT_LT(decoded.lines[i].comment.size(), 100u);
    }
}

}  // namespace
