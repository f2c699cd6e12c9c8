// --complete, one word at a time: each row it adds with its must-be-zero
// warning, the labels of the coprocessor branches, the words MIPS I leaves
// undefined, and what the same words give without it. A sweep shows it
// changes no line the classic listing decodes. --endian=little: the same
// listing from words stored least significant byte first.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "R3000Cases.h"
#include "TestSupport.h"
#include "api/ListingRun.h"
#include "isa/RunConfig.h"
#include "listing/Listing.h"
#include "output/OutputBuffer.h"
#include "r3000/R3000Tables.h"

namespace {

using namespace r3000_test;
using riduru_test::Line;
using riduru_test::Words32;

// Each instantiation below gives words and the exact line --complete must make of them, and every
// case is decoded twice by the test that follows.
class R3000Complete : public testing::TestWithParam<Case> {};

TEST_P(R3000Complete, DecodesToOneExactLine)
{
    const Case& c = GetParam();
    // DecodeAt256 puts the word at file offset 256, so 256 is always the expected offset; the case
    // gives the other three columns.
    const Line expected{256, c.mnemonic, c.operands, c.comment};
    EXPECT_EQ(DecodeAt256(c.word, kComplete), expected);
    // With littleEndian set, DecodeAt256 stores the whole image byte-reversed, so the decoder has
    // to rebuild the same word from the other byte order and give an identical line.
    EXPECT_EQ(DecodeAt256(c.word, {true, true}), expected) << "least significant byte first";
}

// Opcode 0 words. A field that must be zero but is not keeps the row and adds a warning to the
// comment: 0x00200000 has rs = 1 in bits 21-25. The SYSCALL and BREAK code is bits 6-25:
// 0x0048d14c >> 6 = 0x12345. In the Unknown Special text the pair is the function's low three
// bits, then its high three: 0x34 = 52 gives (4, 6).
INSTANTIATE_TEST_SUITE_P(Special, R3000Complete, testing::Values(
    Case{0x00000000, "NOP", "", ""},
    Case{0x00031040, "SLL", "R2, R3, $0001", "R2 = R3 << $0001 "},
    Case{0x0000ffc0, "SLL", "R31, R0, $001f", "R31 = R0 << $001f "},
    Case{0x00000040, "SLL", "R0, R0, $0001", "R0 = R0 << $0001 "},
    Case{0x00200000, "SLL", "R0, R0, $0000", "R0 = R0 << $0000 !! Bits 21-25 should be zero"},
    Case{0x00831006, "SRLV", "R2, R3, R4", "R2 = R3 >> R4 "},
    Case{0x00831046, "SRLV", "R2, R3, R4", "R2 = R3 >> R4 !! Bits 6-10 should be zero"},
    Case{0x00e62807, "SRAV", "R5, R6, R7", "R5 = R6 >> R7 arithmetic "},
    Case{0x00e62fc7, "SRAV", "R5, R6, R7", "R5 = R6 >> R7 arithmetic !! Bits 6-10 should be zero"},
    Case{0x0000000c, "SYSCALL", "$00000", "System call, code $00000"},
    Case{0x0048d14c, "SYSCALL", "$12345", "System call, code $12345"},
    Case{0x0007000d, "BREAK", "$01c00", "Breakpoint, code $01c00"},
    Case{0x03ffffcd, "BREAK", "$fffff", "Breakpoint, code $fffff"},
    Case{0x00850019, "MULTU", "R4, R5", "(HI, LO) = R4 * R5 (unsigned) "},
    Case{0x00851019, "MULTU", "R4, R5", "(HI, LO) = R4 * R5 (unsigned) !! Bits 6-15 should be zero"},
    // Later processors' functions stay unknown.
    Case{0x00000001, "UNSPC", "Unknown Special (1, 0)", ""},
    Case{0x0000000f, "UNSPC", "Unknown Special (7, 1)", ""},
    Case{0x00430034, "UNSPC", "Unknown Special (4, 6)", ""}));

INSTANTIATE_TEST_SUITE_P(Coprocessor0, R3000Complete, testing::Values(
    Case{0x42000010, "RFE", "", "Return from exception: restore SR mode and interrupt bits "},
    Case{0x42000050, "RFE", "",
         "Return from exception: restore SR mode and interrupt bits !! Bits 6-24 should be zero"},
    // Every rs with the CO bit set is an operation: rs 24 puts bit 24 in it.
    Case{0x43000010, "RFE", "",
         "Return from exception: restore SR mode and interrupt bits !! Bits 6-24 should be zero"},
    Case{0x42000001, "TLBR", "", "Read TLB entry at Index into EntryHi, EntryLo "},
    Case{0x42000002, "TLBWI", "", "Write EntryHi, EntryLo to TLB entry at Index "},
    Case{0x42000006, "TLBWR", "", "Write EntryHi, EntryLo to TLB entry at Random "},
    Case{0x42000008, "TLBP", "", "Probe TLB for EntryHi, Index = matching entry "},
    Case{0x40456000, "CFC0", "R5, R[12]", "R5 = CoPro 0 control R[12] "},
    Case{0x40456001, "CFC0", "R5, R[12]", "R5 = CoPro 0 control R[12] !! Bits 0-10 should be zero"},
    Case{0x40c61800, "CTC0", "R6, R[3]", "CoPro 0 control R[3] = R6 "},
    Case{0x41000124, "BC0F", "LBL0000", "If CoPro 0 condition false bra LBL0000"},
    Case{0x41010124, "BC0T", "LBL0000", "If CoPro 0 condition true bra LBL0000"},
    // The moves keep their rows, sel and all.
    Case{0x40056000, "MFC0", "R5, SR", "R5 = SR  "},
    Case{0x40856002, "MTC0", "R5, R12, 2", "CoPro 0 R[12].2 = R5 contents of reg to CoPro 0 "},
    Case{0x42000003, "TODO", "COP0 rs=CO Instruction TODO (3, 0)", ""},
    Case{0x41020124, "TODO", "COP0 rs=BC Instruction TODO (2, 0)", ""},
    Case{0x40256000, "TODO", "COP0 Instruction TODO (1, 0)", ""}));

// Opcode 17. rs picks the format: 16 is S, 17 is D, 20 is W, and 21 has no row, which gives (5, 2)
// = (21 & 7, 21 >> 3). For 0x461f1840 the fields are ft = 31, fs = bits 11-15 = 3 and fd = bits
// 6-10 = 1. The compare 0x46022072 has fd = 1 in bits 6-10, so it gets the warning.
INSTANTIATE_TEST_SUITE_P(FloatingPoint, R3000Complete, testing::Values(
    Case{0x461f1840, "ADD.S", "F1, F3, F31", "F1 = F3 + F31"},
    Case{0x46241781, "SUB.D", "F30, F2, F4", "F30 = F2 - F4"},
    Case{0x46072a42, "MUL.S", "F9, F5, F7", "F9 = F5 * F7"},
    Case{0x462c5203, "DIV.D", "F8, F10, F12", "F8 = F10 / F12"},
    Case{0x46001845, "ABS.S", "F1, F3", "F1 = abs(F3) "},
    Case{0x46021845, "ABS.S", "F1, F3", "F1 = abs(F3) !! Bits 16-20 should be zero"},
    Case{0x46203106, "MOV.D", "F4, F6", "F4 = F6 "},
    Case{0x46005b47, "NEG.S", "F13, F11", "F13 = -F11 "},
    Case{0x462010e0, "CVT.S.D", "F3, F2", "F3 = F2 double converted to single "},
    Case{0x46002921, "CVT.D.S", "F4, F5", "F4 = F5 single converted to double "},
    Case{0x460039a4, "CVT.W.S", "F6, F7", "F6 = F7 single converted to word "},
    Case{0x46204264, "CVT.W.D", "F9, F8", "F9 = F8 double converted to word "},
    Case{0x46805aa0, "CVT.S.W", "F10, F11", "F10 = F11 word converted to single "},
    Case{0x46806b21, "CVT.D.W", "F12, F13", "F12 = F13 word converted to double "},
    Case{0x46816b21, "CVT.D.W", "F12, F13", "F12 = F13 word converted to double !! Bits 16-20 should be zero"},
    Case{0x461f0030, "C.F.S", "F0, F31", "FP cond = false (F0, F31) "},
    Case{0x463e0831, "C.UN.D", "F1, F30", "FP cond = (F1, F30 unordered) "},
    Case{0x461d1032, "C.EQ.S", "F2, F29", "FP cond = (F2 == F29) "},
    Case{0x463c1833, "C.UEQ.D", "F3, F28", "FP cond = (F3 == F28 or unordered) "},
    Case{0x461b2034, "C.OLT.S", "F4, F27", "FP cond = (F4 < F27) "},
    Case{0x463a2835, "C.ULT.D", "F5, F26", "FP cond = (F5 < F26 or unordered) "},
    Case{0x46193036, "C.OLE.S", "F6, F25", "FP cond = (F6 <= F25) "},
    Case{0x46383837, "C.ULE.D", "F7, F24", "FP cond = (F7 <= F24 or unordered) "},
    Case{0x46174038, "C.SF.S", "F8, F23", "FP cond = false (F8, F23), signals on NaN "},
    Case{0x46364839, "C.NGLE.D", "F9, F22", "FP cond = (F9, F22 unordered), signals on NaN "},
    Case{0x4615503a, "C.SEQ.S", "F10, F21", "FP cond = (F10 == F21), signals on NaN "},
    Case{0x4634583b, "C.NGL.D", "F11, F20", "FP cond = (F11 == F20 or unordered), signals on NaN "},
    Case{0x4613603c, "C.LT.S", "F12, F19", "FP cond = (F12 < F19), signals on NaN "},
    Case{0x4632683d, "C.NGE.D", "F13, F18", "FP cond = (F13 < F18 or unordered), signals on NaN "},
    Case{0x4611703e, "C.LE.S", "F14, F17", "FP cond = (F14 <= F17), signals on NaN "},
    Case{0x4630783f, "C.NGT.D", "F15, F16", "FP cond = (F15 <= F16 or unordered), signals on NaN "},
    Case{0x46022072, "C.EQ.S", "F4, F2", "FP cond = (F4 == F2) !! Bits 6-10 should be zero"},
    Case{0x45000124, "BC1F", "LBL0000", "If CoPro 1 condition false bra LBL0000"},
    Case{0x45010124, "BC1T", "LBL0000", "If CoPro 1 condition true bra LBL0000"},
    Case{0x44056000, "MFC1", "R5, R[12]", "R5 is loaded with contents of general FP reg 12 "},
    // Functions and formats the R3010 does not have.
    Case{0x46001004, "TODO", "COP1 fmt=S Instruction TODO (4, 0)", ""},
    Case{0x46001020, "TODO", "COP1 fmt=S Instruction TODO (0, 4)", ""},
    Case{0x46201021, "TODO", "COP1 fmt=D Instruction TODO (1, 4)", ""},
    Case{0x46841000, "TODO", "COP1 fmt=W Instruction TODO (0, 0)", ""},
    Case{0x46a01020, "TODO", "COP1 Instruction TODO (5, 2)", ""},
    Case{0x45020124, "TODO", "COP1 rs=BC Instruction TODO (2, 0)", ""}));

// COP2 and COP3 with rs 16 show the low 25 bits as the operation code: 0x4a123456 & 0x1ffffff =
// 0x0123456.
INSTANTIATE_TEST_SUITE_P(Coprocessors2And3, R3000Complete, testing::Values(
    Case{0x48056000, "MFC2", "R5, R[12]", "R5 = CoPro 2 R[12] "},
    Case{0x4846f800, "CFC2", "R6, R[31]", "R6 = CoPro 2 control R[31] "},
    Case{0x48870000, "MTC2", "R7, R[0]", "CoPro 2 R[0] = R7 "},
    Case{0x48c80800, "CTC2", "R8, R[1]", "CoPro 2 control R[1] = R8 "},
    Case{0x4c8b7800, "MTC3", "R11, R[15]", "CoPro 3 R[15] = R11 "},
    Case{0x4c8b7801, "MTC3", "R11, R[15]", "CoPro 3 R[15] = R11 !! Bits 0-10 should be zero"},
    Case{0x49000124, "BC2F", "LBL0000", "If CoPro 2 condition false bra LBL0000"},
    Case{0x4d010124, "BC3T", "LBL0000", "If CoPro 3 condition true bra LBL0000"},
    Case{0x4a123456, "COP2", "$0123456", "CoPro 2 operation $0123456"},
    Case{0x4fffffff, "COP3", "$1ffffff", "CoPro 3 operation $1ffffff"},
    Case{0x48256000, "TODO", "COP2 Instruction TODO (1, 0)", ""},
    Case{0x4d020124, "TODO", "COP3 rs=BC Instruction TODO (2, 0)", ""}));

INSTANTIATE_TEST_SUITE_P(LoadsAndStores, R3000Complete, testing::Values(
    Case{0xc0670010, "LWC0", "R[7], $0010(R3)", "CoPro 0 R[7] = mem($0010 + R3)"},
    Case{0xc8410000, "LWC2", "R[1], $0000(R2)", "CoPro 2 R[1] = mem($0000 + R2)"},
    Case{0xcfdffff8, "LWC3", "R[31], $fff8(R30)", "CoPro 3 R[31] = mem($fff8 + R30)"},
    Case{0xe1280124, "SWC0", "R[8], $0124(R9)", "mem($0124 + R9) = CoPro 0 R[8]"},
    Case{0xe8a20004, "SWC2", "R[2], $0004(R5)", "mem($0004 + R5) = CoPro 2 R[2]"},
    Case{0xecc37fff, "SWC3", "R[3], $7fff(R6)", "mem($7fff + R6) = CoPro 3 R[3]"},
    Case{0xc4650124, "LWC1", "R5, $0124(R3)", "LoadW to FP R5 = mem($0124 + R3)"},
    Case{0x9c620000, "EXCPT", "Reserved Instruction exception OpCode (7, 4)", ""},
    Case{0x50000000, "TODO", "Unknown OpCode (4, 2)", ""}));

// Without --complete the same words keep the classic lines.
class R3000Classic : public testing::TestWithParam<Case> {};

TEST_P(R3000Classic, KeepsItsLine)
{
    const Case& c = GetParam();
    // Both mode flags are off, so these are the classic tables; the image and offset are the same
    // as in the --complete runs above.
    EXPECT_EQ(DecodeAt256(c.word, {false, false}), (Line{256, c.mnemonic, c.operands, c.comment}));
}

INSTANTIATE_TEST_SUITE_P(WithoutComplete, R3000Classic, testing::Values(
    Case{0x00031040, "NOP", "", " None zero data in OpCode (SLL, SSNOP or EHB)"},
    Case{0x0007000d, "BREAK", "", "code not shown"},
    Case{0x0048d14c, "UNSPC", "Unknown Special (4, 1)", ""},
    Case{0x00831006, "UNSPC", "Unknown Special (6, 0)", ""},
    Case{0x42000010, "EXCPT", "Reserved Instruction exception OpCode (0, 2)", ""},
    Case{0x42000001, "TODO", "COP0 rs=CO Instruction TODO (1, 0)", ""},
    Case{0x43000010, "TODO", "COP0 Instruction TODO (0, 3)", ""},
    Case{0x41000124, "TODO", "COP0 Instruction TODO (0, 1)", ""},
    Case{0x461f1840, "TODO", "COP1 Instruction TODO (0, 2)", ""},
    Case{0x45010124, "TODO", "COP1 Instruction TODO (0, 1)", ""},
    Case{0x4a123456, "TODO", "Unknown OpCode (2, 2)", ""},
    Case{0xe8a20004, "TODO", "Unknown OpCode (2, 7)", ""}));

// ---- The tables ----

// The compiler checks each table it is told of; this checks every row a word
// can reach, in either mode.
void ExpectSound(const VEDURIZEDUDIVOZIVO::R3000Tables::Group& group, const std::string& path)
{
    // The walk is depth first through every row of the group. The path grows one index per level,
    // for example classic/0/16, so a failure names the exact row.
    for (std::uint32_t i = 0; i < group.size; ++i) {
        const auto& row = group.rows[i];
        const std::string where = path + "/" + std::to_string(i);
        EXPECT_TRUE(VEDURIZEDUDIVOZIVO::R3000Tables::RowIsSound(row)) << where << " " << row.mnemonic;
        // A row that is not a leaf must lead to another group. ASSERT_NE returns only from this
        // level of the recursion, so the caller's loop goes on checking its later rows.
        if (!row.leaf) {
            ASSERT_NE(row.next, nullptr) << where;
            ExpectSound(*row.next, where);
        }
    }
}

TEST(R3000Tables, EveryRowAWordCanReachIsSound)
{
    // Each mode has its own root group, and each is walked in full, because a row can be reachable
    // in one mode only.
    ExpectSound(VEDURIZEDUDIVOZIVO::R3000Tables::kClassic, "classic");
    ExpectSound(VEDURIZEDUDIVOZIVO::R3000Tables::kComplete, "complete");
}

// ---- Labels of the coprocessor branches ----

// The label column of every line of a listing (offset in the comment).
std::vector<std::string> LabelColumn(const std::string& text)
{
    std::vector<std::string> labels;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        // A line that begins with three tabs has an empty label column. Any other line gives its
        // text up to the first colon, or the whole line if it has no colon.
        labels.push_back(line.starts_with("\t\t\t") ? "" : line.substr(0, line.find(':')));
        at = end + 1;
    }
    return labels;
}

TEST(R3000CompleteLabels, CoprocessorBranchesNameTheLineOfTheirTarget)
{
    // The branch offset counts words from the delay slot. The BC0F at 0 with offset 2 reaches 4 +
    // 8 = 12. The BC2F at 16 with offset -1 reaches 20 - 4 = 16. The BC3T at 20 with offset -3
    // reaches 24 - 12 = 12.
    const auto image = Words32({
        0x41000002,  // 0: BC0F to 12
        0x00000000,  // 4
        0x00000000,  // 8
        0x4501fffc,  // 12: BC1T back to 0
        0x4900ffff,  // 16: BC2F to itself
        0x4d01fffd,  // 20: BC3T back to 12
    });
    const auto run = Decode(image, kComplete, 0, 0x80010000);
    ASSERT_EQ(run.lines.size(), 6u);
    EXPECT_EQ(run.lines[0].operands, "LBL0000");
    EXPECT_EQ(run.lines[3].operands, "LBL0001");
    EXPECT_EQ(run.lines[4].operands, "LBL0002");
    EXPECT_EQ(run.lines[5].comment, "If CoPro 3 condition true bra LBL0000");
    // The labels are listed on the lines at offsets 0, 12 and 16, which are the targets.
    EXPECT_EQ(LabelColumn(run.text), (std::vector<std::string>{"LBL0001", "", "", "LBL0000", "LBL0002", ""}));
    // Without --complete they are no branches, and no line has a label.
    EXPECT_EQ(LabelColumn(Decode(image, {false, false}, 0, 0x80010000).text),
              (std::vector<std::string>(6, "")));
}

// ---- Nothing the classic listing decodes changes ----

bool IsFallback(const Line& line)
{
    // These are the mnemonics for words no row decodes; the sweep treats any other mnemonic as a
    // decoded line.
    return line.mnemonic == "TODO" || line.mnemonic == "UNSPC" || line.mnemonic == "EXCPT";
}

// Label numbers follow the order of first use, which new branches change.
std::string WithoutLabelNumbers(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Each LBL followed by hex digits becomes plain LBL: "bra LBL001a" gives "bra LBL". Text
        // without LBL is copied one character at a time.
        if (text.compare(i, 3, "LBL") == 0) {
            out += "LBL";
            for (i += 3; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
            }
        } else {
            out += text[i++];
        }
    }
    return out;
}

Line WithoutLabelNumbers(Line line)
{
    // Only operands and comment carry label names; offset and mnemonic are compared unchanged.
    line.operands = WithoutLabelNumbers(line.operands);
    line.comment = WithoutLabelNumbers(line.comment);
    return line;
}

TEST(R3000CompleteSweep, ChangesOnlyFallbackLinesAndTheRowsItRedefines)
{
    // Every opcode, SPECIAL function, REGIMM rt, coprocessor rs and CO
    // function, under a few fillings of the other fields.
    const std::vector<std::uint32_t> fillings{0x00000000, 0x03ffffff, 0x0155aa55, 0x02aa55aa, 0x00000010,
                                              0x00e62807, 0x0000f800};
    // Every opcode is tried with every filling of the low 26 bits. No filling goes past bit 25, so
    // the opcode is never touched: 64 × 7 = 448 words.
    std::vector<std::uint32_t> words;
    for (std::uint32_t opcode = 0; opcode < 64; ++opcode) {
        for (const std::uint32_t filling : fillings) {
            words.push_back(opcode << 26 | filling);
        }
    }
    for (std::uint32_t field = 0; field < 64; ++field) {
        for (const std::uint32_t filling : fillings) {
            // SPECIAL takes the field as its function in bits 0-5. REGIMM takes field & 31 as rt
            // in bits 16-20, so fields 32-63 repeat 0-31.
            words.push_back((filling & ~0x3Fu) | field);             // SPECIAL
            words.push_back(1u << 26 | (filling & ~0x001F0000u) | (field & 31) << 16);  // REGIMM
            for (std::uint32_t cop = 16; cop < 20; ++cop) {
                // The rs values are the ones the coprocessor cases above use: 0, 2, 4 and 6 for
                // the moves, 8 for the branches, and 16, 17 and 20 for the CO bit and the formats.
                // 21 and 31 have no row.
                for (const std::uint32_t rs : {0u, 2u, 4u, 6u, 8u, 16u, 17u, 20u, 21u, 31u}) {
                    // For rs 8 the field goes into rt and the filling's low 16 bits become the
                    // offset. For any other rs the field is the function, and bits 6-20 of the
                    // filling supply the register fields. Each field and filling adds 2 + 4 × 10 =
                    // 42 words.
                    const std::uint32_t rest =
                        rs == 8 ? (filling & 0xFFFFu) | (field & 31) << 16 : (filling & 0x001FFFC0u) | field;
                    words.push_back(cop << 26 | rs << 21 | rest);
                }
            }
        }
    }
    std::vector<std::uint8_t> image;
    for (const std::uint32_t word : words) {
        const auto bytes = Words32({word});
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    // The same image and base are decoded in both modes, so line i of each run is word i.
    const auto classic = Decode(image, {false, false}, 0, 0x80000000);
    const auto complete = Decode(image, kComplete, 0, 0x80000000);
    ASSERT_EQ(classic.lines.size(), words.size());
    ASSERT_EQ(complete.lines.size(), words.size());
    std::size_t decodedNow = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Line& before = classic.lines[i];
        const Line& after = complete.lines[i];
        char where[64];
        std::snprintf(where, sizeof where, "word %08x", static_cast<unsigned>(words[i]));
        // SLL and BREAK take over their classic rows.
        const bool redefined = words[i] >> 26 == 0 && ((words[i] & 0x3F) == 0 || (words[i] & 0x3F) == 13);
        // Any word the classic listing decodes must keep the same line, except for label numbers,
        // which shift when new branches take labels first.
        if (!IsFallback(before) && !redefined) {
            EXPECT_EQ(WithoutLabelNumbers(after), WithoutLabelNumbers(before)) << where;
        }
        // --complete may only add rows: a fallback line it gives must already have been a fallback
        // without it.
        EXPECT_TRUE(!IsFallback(after) || IsFallback(before)) << where << ": " << after;
        EXPECT_FALSE(after.mnemonic.empty()) << where;
        // Counts the words that moved from a fallback line to a decoded one.
        decodedNow += IsFallback(before) && !IsFallback(after) ? 1 : 0;
    }
    // The sweep reaches the new rows: about half its words are decoded now.
    EXPECT_GT(decodedNow, words.size() / 4);
}

// ---- Byte order ----

TEST(R3000LittleEndian, GivesTheListingOfTheSameWordsStoredTheOtherWayRound)
{
    // Labels of every kind, coprocessor words, then three bytes of a word the
    // file cuts off: they are listed in file order either way.
    auto bigEndian = Words32({
        0x40086000,  // MFC0 R8, SR
        0x10650002,  // BEQ forward
        0x08004007,  // J
        0x00000000,
        0x1465fffc,  // BNE back
        0x4501fffb,  // BC1T back
        0x461f1840,  // ADD.S
        0x8c650124,  // LW
        0x4a123456,  // COP2
    });
    bigEndian.insert(bigEndian.end(), {0x3c, 0x1d, 0xff});
    auto littleEndian = Reversed(bigEndian);
    ASSERT_NE(littleEndian, bigEndian);
    for (const bool complete : {false, true}) {
        const auto big = Decode(bigEndian, {complete, false}, 0, 0x80010000);
        const auto little = Decode(littleEndian, {complete, true}, 0, 0x80010000);
        EXPECT_EQ(riduru_test::Visible(little.text), riduru_test::Visible(big.text));
        ASSERT_EQ(little.lines.size(), 10u);
        EXPECT_EQ(little.lines[9], (Line{36, "DC.B", "$3c, $1d, $ff", "Incomplete instruction at end of file"}));
        EXPECT_EQ(little.lines[1].operands, "R3, R5, LBL0000");
    }
    // Read the wrong way round, the same bytes are other instructions.
    EXPECT_NE(Decode(littleEndian, {true, false}).text, Decode(bigEndian, {true, false}).text);
}

}  // namespace
