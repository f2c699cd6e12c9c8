// The test assembler of the MadMac-family syntax: every opcode of both cores
// against its documented encoding and the decoder's tables, every word the
// decoder lists assembled back, the real programs of the corpus (when
// present) and what the assembler refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "JagRISCTestSupport.h"
#include "MadMacAssembler.h"
#include "TestSupport.h"
#include "jagrisc/JagRISCTable.h"

namespace {

namespace fs = std::filesystem;
namespace jagrisc = VEDURIZEDUDIVOZIVO::jagrisc;
using riduru_test::AssembleMadMac;

// The header a listing starts with, then the body.
std::string Program(std::string_view body, bool dsp)
{
    return std::string("\t.org\t$F03000\n\t") + (dsp ? ".dsp" : ".gpu") + "\n\t.org\t$F03000\n" + std::string(body) +
           "\n";
}

// Pairs bytes big-endian, high byte first. A trailing odd byte is dropped: {0xE4, 0x00, 0x12}
// gives only {0xE400}. Tests that must see an odd byte compare raw bytes instead.
std::vector<std::uint16_t> WordsOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint16_t> words;
    // i + 1 < size rather than i < size - 1, so an empty vector does not wrap the unsigned
    // subtraction.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        words.push_back(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
    }
    return words;
}

// Used to compare a lower-case source mnemonic with the decoder's upper-case names, and to build
// the upper-case spelling of a condition name.
std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        // The cast to unsigned char keeps std::toupper defined for chars with the high bit set.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// Four chars hold '$', two hex digits and the terminator. For example, 10 gives "$0a", the
// lower-case form a dc.b operand takes.
std::string HexByte(std::uint8_t value)
{
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "$%02x", value);
    return buffer;
}

// Which core a case runs on. A case marked for one core is skipped on the other, and Both runs on
// each.
enum class On { Both, Gpu, Dsp };

// One source line and the words it must assemble to, in address order. A MOVEI lists its opcode
// word, then the low half and then the high half of its value.
struct EncodingCase {
    On on;
    std::string_view line;
    std::vector<std::uint16_t> words;
    std::string_view decodesAs = {};  // the decoder's mnemonic where the line writes an alias
};

// Every opcode with Rs 3 and Rd 5 where it takes them, so that a swapped field
// shows, and the ends of every range of values.
const EncodingCase kEncodings[] = {
    {On::Both, "add r3,r5", {0x0065}},
    {On::Both, "addc r3,r5", {0x0465}},
    {On::Both, "addq #3,r5", {0x0865}},
    {On::Both, "addq #1,r5", {0x0825}},
    {On::Both, "addq #32,r5", {0x0805}},
    {On::Both, "addqt #3,r5", {0x0C65}},
    {On::Both, "sub r3,r5", {0x1065}},
    {On::Both, "subc r3,r5", {0x1465}},
    {On::Both, "subq #3,r5", {0x1865}},
    {On::Both, "subqt #32,r5", {0x1C05}},
    {On::Both, "neg r5", {0x2005}},
    {On::Both, "and r3,r5", {0x2465}},
    {On::Both, "or r3,r5", {0x2865}},
    {On::Both, "xor r3,r5", {0x2C65}},
    {On::Both, "not r5", {0x3005}},
    {On::Both, "btst #3,r5", {0x3465}},
    {On::Both, "btst #0,r5", {0x3405}},
    {On::Both, "bset #3,r5", {0x3865}},
    {On::Both, "bclr #31,r5", {0x3FE5}},
    {On::Both, "mult r3,r5", {0x4065}},
    {On::Both, "imult r3,r5", {0x4465}},
    {On::Both, "imultn r3,r5", {0x4865}},
    {On::Both, "resmac r5", {0x4C05}},
    {On::Both, "imacn r3,r5", {0x5065}},
    {On::Both, "div r3,r5", {0x5465}},
    {On::Both, "abs r5", {0x5805}},
    {On::Both, "sh r3,r5", {0x5C65}},
    {On::Both, "shlq #29,r5", {0x6065}},
    {On::Both, "shlq #1,r5", {0x63E5}},
    {On::Both, "shlq #32,r5", {0x6005}},
    {On::Both, "shrq #3,r5", {0x6465}},
    {On::Both, "sha r3,r5", {0x6865}},
    {On::Both, "sharq #32,r5", {0x6C05}},
    {On::Both, "ror r3,r5", {0x7065}},
    {On::Both, "rorq #3,r5", {0x7465}},
    {On::Both, "rolq #29,r5", {0x7465}, "RORQ"},
    {On::Both, "rolq #1,r5", {0x77E5}, "RORQ"},
    {On::Both, "cmp r3,r5", {0x7865}},
    {On::Both, "cmpq #3,r5", {0x7C65}},
    {On::Both, "cmpq #-16,r5", {0x7E05}},
    {On::Both, "cmpq #-1,r5", {0x7FE5}},
    {On::Both, "cmpq #15,r5", {0x7DE5}},
    {On::Gpu, "sat8 r5", {0x8005}},
    {On::Dsp, "subqmod #3,r5", {0x8065}},
    {On::Dsp, "subqmod #32,r5", {0x8005}},
    {On::Gpu, "sat16 r5", {0x8405}},
    {On::Dsp, "sat16s r5", {0x8405}},
    {On::Both, "move r3,r5", {0x8865}},
    {On::Both, "moveq #3,r5", {0x8C65}},
    {On::Both, "moveq #0,r5", {0x8C05}},
    {On::Both, "moveq #31,r5", {0x8FE5}},
    {On::Both, "moveta r3,r5", {0x9065}},
    {On::Both, "movefa r3,r5", {0x9465}},
    {On::Both, "movei #$12345678,r6", {0x9806, 0x5678, 0x1234}},
    {On::Both, "movei #-2,r31", {0x981F, 0xFFFE, 0xFFFF}},
    {On::Both, "movei #$FFFFFFFF,r0", {0x9800, 0xFFFF, 0xFFFF}},
    {On::Both, "loadb (r3),r5", {0x9C65}},
    {On::Both, "loadw (r3),r5", {0xA065}},
    {On::Both, "load (r3),r5", {0xA465}},
    {On::Both, "load (r14),r5", {0xA5C5}},
    {On::Gpu, "loadp (r3),r5", {0xA865}},
    {On::Dsp, "sat32s r5", {0xA805}},
    {On::Both, "load (r14+3),r5", {0xAC65}},
    {On::Both, "load (r14+32),r5", {0xAC05}},
    {On::Both, "load (r15+1),r5", {0xB025}},
    {On::Both, "storeb r5,(r3)", {0xB465}},
    {On::Both, "storew r5,(r3)", {0xB865}},
    {On::Both, "store r5,(r3)", {0xBC65}},
    {On::Gpu, "storep r5,(r3)", {0xC065}},
    {On::Dsp, "mirror r5", {0xC005}},
    {On::Both, "store r5,(r14+3)", {0xC465}},
    {On::Both, "store r5,(r15+32)", {0xC805}},
    {On::Both, "move pc,r5", {0xCC05}},
    {On::Both, "jump (r3)", {0xD060}},
    {On::Both, "jump eq,(r3)", {0xD062}},
    {On::Both, "jump 3,(r3)", {0xD063}},
    {On::Both, "jr *+2", {0xD400}},
    {On::Both, "jr ne,*+8", {0xD461}},
    {On::Both, "jr t,*+32", {0xD5E0}},
    {On::Both, "jr mi,*-30", {0xD618}},
    {On::Both, "jr 3,*+4", {0xD423}},
    {On::Both, "mmult r3,r5", {0xD865}},
    {On::Both, "mtoi r3,r5", {0xDC65}},
    {On::Both, "normi r3,r5", {0xE065}},
    {On::Both, "nop", {0xE400}},
    {On::Both, "load (r14+r3),r5", {0xE865}},
    {On::Both, "load (r15+r3),r5", {0xEC65}},
    {On::Both, "store r5,(r14+r3)", {0xF065}},
    {On::Both, "store r5,(r15+r3)", {0xF465}},
    {On::Both, "sat24 r5", {0xF805}},
    {On::Gpu, "pack r5", {0xFC05}},
    {On::Gpu, "unpack r5", {0xFC25}},
    {On::Dsp, "addqmod #3,r5", {0xFC65}},
    // Either case, spaces between tokens, values from expressions.
    {On::Both, "ADD R3,R5", {0x0065}},
    {On::Both, "Load (R14+$3),R5", {0xAC65}},
    {On::Both, "store r5, (r14 + 3)", {0xC465}},
    {On::Both, "JUMP NE,(R3)", {0xD061}},
    {On::Both, "jr T, *+4", {0xD420}},
    {On::Both, "moveq #(3+4)*2-6/3,r5", {0x8D85}},
};

// On each core, checks that every line assembles to its listed words and that the decoder names
// the first word with the same mnemonic. It also checks that the cases reach every row the decoder
// has for that core.
TEST(MadMacAssembler, EncodesEveryOpcodeOfBothCores)
{
    for (const bool dsp : {false, true}) {
        // A row by its opcode and mnemonic: the GPU reads opcode 63 with Rm 1
        // to 31 as one instruction.
        std::set<std::pair<unsigned, std::string_view>> rowsMet;
        for (const EncodingCase& c : kEncodings) {
            // On the DSP this skips GPU-only cases, and on the GPU it skips DSP-only ones.
            if (c.on == (dsp ? On::Gpu : On::Dsp)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << (dsp ? "DSP: " : "GPU: ") << c.line);
            // The line is indented with a tab because column 1 is kept for labels and equates.
            const auto result = AssembleMadMac(Program(std::string(1, '\t').append(c.line), dsp), dsp);
            ASSERT_EQ(result.error, "");
            EXPECT_EQ(WordsOf(result.bytes), c.words);
            // The decoder reads the word back as the same instruction.
            const unsigned opcode = c.words[0] >> 10;
            const unsigned rm = (c.words[0] >> 5) & 31;
            // RowFor's first argument is true for the GPU, hence !dsp.
            const jagrisc::Row& row = jagrisc::RowFor(!dsp, opcode, rm);
            // For an operand-less line such as "nop", find returns npos and substr keeps the whole
            // line.
            const std::string_view mnemonic = c.line.substr(0, c.line.find(' '));
            EXPECT_EQ(row.mnemonic, c.decodesAs.empty() ? Upper(mnemonic) : c.decodesAs);
            // Rows are keyed by opcode and mnemonic, not by Rm. One case per instruction is then
            // enough, even where a row covers several Rm values.
            rowsMet.insert({opcode, row.mnemonic});
        }
        std::set<std::pair<unsigned, std::string_view>> rows;
        for (unsigned opcode = 0; opcode < 64; ++opcode) {
            for (unsigned rm = 0; rm < 32; ++rm) {
                // Collects every row the decoder can return for this core over all 64 opcodes and
                // 32 Rm values. The set has to equal the rows the cases met.
                rows.insert({opcode, jagrisc::RowFor(!dsp, opcode, rm).mnemonic});
            }
        }
        EXPECT_EQ(rowsMet, rows) << "a row of the decoder is not met";
    }
}

TEST(MadMacAssembler, ConditionNamesAndNumbers)
{
    // Each entry lists the space-separated names of one condition and its number in the
    // instruction's Rn field.
    struct Condition {
        std::string_view names;
        unsigned number;
    };
    const Condition kConditions[] = {
        {"t a", 0},      {"ne nz", 1}, {"eq z", 2},   {"cc nc hs", 4}, {"hi ncnz", 5}, {"ncz", 6},
        {"cs c lo", 8},  {"cnz", 9},   {"cz", 10},    {"pl nn", 20},   {"nnnz", 21},   {"nnz", 22},
        {"mi n", 24},    {"n_nz", 25}, {"n_z", 26},   {"f", 31},
    };
    for (const Condition& condition : kConditions) {
        std::vector<std::string> names;
        // Splits names at spaces. On the last name find returns npos, which min clamps to the
        // string's end, so end + 1 then stops the loop.
        for (std::size_t start = 0; start < condition.names.size();) {
            const std::size_t end = std::min(condition.names.find(' ', start), condition.names.size());
            names.emplace_back(condition.names.substr(start, end - start));
            start = end + 1;
        }
        // Each condition is also tried in upper case and as a plain number, since either is
        // accepted.
        names.push_back(Upper(names.front()));
        names.push_back(std::to_string(condition.number));
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            // The condition is tried in JUMP on the GPU and in JR on the DSP, so both cores parse
            // condition names.
            const auto jump = AssembleMadMac(Program("\tjump\t" + name + ",(r1)", false), false);
            const auto jr = AssembleMadMac(Program("\tjr\t" + name + ",*+2", true), true);
            // JUMP (r1) is 0xD000 with Rm 1, giving 0xD020. JR *+2 has offset 0, giving 0xD400.
            // The condition number fills the low five bits of either.
            const auto word = [&](unsigned pattern) {
                return std::vector<std::uint16_t>{static_cast<std::uint16_t>(pattern | condition.number)};
            };
            EXPECT_EQ(WordsOf(jump.bytes), word(0xD020)) << jump.error;
            EXPECT_EQ(WordsOf(jr.bytes), word(0xD400)) << jr.error;
        }
    }
}

// The source uses CRLF and LF line ends, defines equates before the first .org and after their
// use, and uses upper-case directives.
TEST(MadMacAssembler, ProgramWithLabelsEquatesAndData)
{
    const std::string source =
        "; labels, equates before and after their use, data\r\n"
        "COUNT\tequ\t3\r\n"
        "ADDR = $F03000 + 8*2\r\n"
        "\t.org\t$F03000\n"
        "\t.gpu\t\t; the GPU\n"
        "\t.ORG\t$F03000\n"
        "start:\tmoveq\t#COUNT,r1\n"
        "\tmovei\t#end,r2\n"
        "loop:\n"
        "\tsubq\t#1,r1\n"
        "\tjr\tne,loop\n"
        "\tnop\n"
        "\tmovei\t#ADDR,r3\n"
        "\tjump\tt,(r2)\n"
        "\tnop\n"
        "\tmovei\t#(end-start)/2,r4\n"
        "\tdc.w\t*-start\n"
        "\tdc.b\t1,-1\n"
        "\t.dc.w\tFORWARD\n"
        "\tDC.L\t$12345678,-(2*3)\n"
        "end:\tnop\n"
        "FORWARD\t=\tend-start+2\n";
    const auto result = AssembleMadMac(source, false);
    ASSERT_EQ(result.error, "");
    // end is $F0302C, 22 words after start. The JR to loop at $F0300A counts from the next word,
    // $F0300C, so its offset is -2 words, stored as 30: 0xD400 | 30 << 5 | 1 = 0xD7C1. dc.w
    // *-start is 15 words in, 0x001E, and (end-start)/2 is 0x16.
    EXPECT_EQ(WordsOf(result.bytes),
              (std::vector<std::uint16_t>{0x8C61, 0x9802, 0x302C, 0x00F0, 0x1821, 0xD7C1, 0xE400, 0x9803, 0x3010,
                                          0x00F0, 0xD040, 0xE400, 0x9804, 0x0016, 0x0000, 0x001E, 0x01FF, 0x002E,
                                          0x1234, 0x5678, 0xFFFF, 0xFFFA, 0xE400}));
    // An empty source emits nothing, because nothing before the first .org is emitted.
    EXPECT_EQ(AssembleMadMac("", true).bytes, std::vector<std::uint8_t>{});
    // Condition names are symbols like others outside JUMP and JR.
    const auto named = AssembleMadMac(Program("c:\tmovei\t#c,r1\n\tjr\tne,next\nnext:", false), false);
    EXPECT_EQ(WordsOf(named.bytes), (std::vector<std::uint16_t>{0x9801, 0x3000, 0x00F0, 0xD401})) << named.error;
    // A MOVEI in a jump's delay slot would get a NOP before it; after data
    // the assembler knows of no jump.
    for (const std::string jump : {"jump\t(r2)", "jr\tt,*+2"}) {
        const auto slot = AssembleMadMac(Program("\t" + jump + "\n\tmovei\t#1,r4", false), false);
        EXPECT_NE(slot.error.find("movei directly after jump or jr"), std::string::npos) << jump << ": " << slot.error;
    }
    // The dc.w holds the bytes of a JUMP, but it is data, so the MOVEI after it is taken. Its
    // value 1 is emitted low half first, as 0x0001, 0x0000.
    const auto data = AssembleMadMac(Program("\tdc.w\t$D040\n\tmovei\t#1,r4", false), false);
    EXPECT_EQ(WordsOf(data.bytes), (std::vector<std::uint16_t>{0xD040, 0x9804, 0x0001, 0x0000})) << data.error;
    // The source ends on an odd byte, so raw bytes are compared here: WordsOf would drop the 0x12.
    const auto cut = AssembleMadMac("\t.org\t$F1B000\n\t.dsp\n\tnop\n\tdc.b\t$12\n", true);
    EXPECT_EQ(cut.bytes, (std::vector<std::uint8_t>{0xE4, 0x00, 0x12}));
}

// Every word on both cores as the classic listing writes it, with three words
// per instruction so that MOVEI carries 0x56781234 and every JR target is a
// line. The text assembles back to the word, with zeros in the fields the
// instruction does not show; words with conditions the listing cannot name
// are left out.
TEST(MadMacAssembler, EveryWordTheDecoderListsAssemblesBack)
{
    // Each of the 65536 words is followed by 0x1234 and 0x5678, so instruction n sits at byte
    // offset 6n. A MOVEI there reads 0x56781234, since its low half comes first.
    std::vector<std::uint8_t> image;
    for (unsigned word = 0; word < 0x10000; ++word) {
        for (const unsigned w : {word, 0x1234u, 0x5678u}) {
            image.push_back(static_cast<std::uint8_t>(w >> 8));
            image.push_back(static_cast<std::uint8_t>(w));
        }
    }
    for (const std::int32_t core : jagrisc_test::kCores) {
        const bool dsp = core == jagrisc_test::kDsp;
        SCOPED_TRACE(jagrisc_test::CoreName(core));
        const auto decoded = riduru_test::Decode(core, image);
        // Reverses the decoder's map from offset to label, so that a label in a listed operand can
        // be turned back into its offset.
        std::map<std::string, std::int32_t> labelled;
        for (const auto& [offset, label] : decoded.labels) {
            labelled[label] = offset;
        }
        int failures = 0;
        for (const riduru_test::Line& line : decoded.lines) {
            if (line.offset % 6 != 0 || line.operands.find("??") != std::string::npos) {
                continue;
            }
            const auto word = static_cast<std::uint16_t>(line.offset / 6);
            const unsigned opcode = word >> 10;
            const unsigned rm = (word >> 5) & 31;
            const jagrisc::Row& row = jagrisc::RowFor(!dsp, opcode, rm);
            std::string operands = line.operands;
            // For a row that reaches a target, the last operand is a label. It becomes a distance
            // from the line: a target at 0x60 from a line at 0x6C gives "*-12". If there is no
            // space, rfind's npos + 1 wraps to 0 and the whole operand is taken.
            if (row.reach != VEDURIZEDUDIVOZIVO::kit::Reach::None) {
                const std::size_t at = operands.rfind(' ') + 1;
                const auto target = labelled.find(operands.substr(at));
                ASSERT_NE(target, labelled.end()) << line;
                operands = operands.substr(0, at) + "*" + (target->second < line.offset ? "-" : "+") +
                           std::to_string(std::abs(target->second - line.offset));
            }
            const auto result = AssembleMadMac(Program("\t" + line.mnemonic + "\t" + operands, dsp), dsp);

            using namespace jagrisc;
            bool showsRm = false;
            // These are the fields that put something in the Rm bits. If a row shows none of them,
            // the listing loses Rm and the word can only come back with a fixed Rm.
            for (const Field field : {Rm, Quick, Raw, SignedQuick, ShiftLeftCount, IndirectRm, R14Long, R15Long,
                                      R14Index, R15Index, Label}) {
                showsRm = showsRm || VEDURIZEDUDIVOZIVO::kit::Uses(row.operands, field);
            }
            const bool showsRn =
                VEDURIZEDUDIVOZIVO::kit::Uses(row.operands, Rn) || VEDURIZEDUDIVOZIVO::kit::Uses(row.operands, Condition);
            // Where the listing does not show Rm, the row stands for the lowest Rm it is read for.
            const unsigned writtenRm = showsRm ? rm : &jagrisc::RowFor(!dsp, opcode, 0) == &row ? 0 : 1;
            std::vector<std::uint16_t> expected{
                static_cast<std::uint16_t>(opcode << 10 | writtenRm << 5 | (showsRn ? word & 31 : 0))};
            if (row.size == 6) {
                // Six-byte rows are MOVEIs, and they must also emit the immediate, low half first.
                expected.insert(expected.end(), {0x1234, 0x5678});
            }
            if (result.error != "" || WordsOf(result.bytes) != expected) {
                ADD_FAILURE() << line << ": " << result.error;
                // After ten mismatches the test returns, which also skips the remaining core, so
                // one broken rule does not flood the output.
                if (++failures == 10) {
                    return;
                }
            }
        }
    }
}

// The corpus's instruction rows, each assembled alone with its JR target
// written *+n, then each table as one program with a label on every line and
// its data rows as dc.b, which must give back the image.
TEST(MadMacAssembler, CorpusReassembles)
{
    // A missing corpus skips the test rather than failing it.
    const fs::path dir = jagrisc_test::CorpusDir();
    if (!jagrisc_test::HasCorpus(dir)) {
        GTEST_SKIP() << "no corpus at " << dir;
    }
    constexpr std::string_view kTarget = "->";
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(dir / "expected")) {
        const fs::path table = entry.path();
        // hunt.tsv is left out, as is any file that is not a .tsv table.
        if (table.extension() != ".tsv" || table.filename() == "hunt.tsv") {
            continue;
        }
        ++tables;
        SCOPED_TRACE(table.filename().string());
        // "dsp" or "gpu" after the image's name names the core.
        const bool dsp = table.stem().string().find(".dsp") != std::string::npos;
        // In each row, column 0 is the offset in hex, column 1 the bytes in hex, column 2 "instr"
        // for an instruction, and column 4 the instruction's text.
        const auto rows = jagrisc_test::ReadTable(table);
        ASSERT_FALSE(rows.empty());
        std::string program;
        std::vector<std::uint8_t> expected;
        for (const auto& row : rows) {
            ASSERT_GE(row.size(), 3u);
            const long offset = std::stol(row[0], nullptr, 16);
            std::vector<std::uint8_t> rowBytes;
            // Reads two hex digits per byte. A trailing lone digit is dropped.
            for (std::size_t i = 0; i + 1 < row[1].size(); i += 2) {
                rowBytes.push_back(static_cast<std::uint8_t>(std::stoul(row[1].substr(i, 2), nullptr, 16)));
            }
            expected.insert(expected.end(), rowBytes.begin(), rowBytes.end());
            // Every row gets a label named by its hex offset, so that a JR target written
            // "->offset" can name the row it lands on.
            program += "L" + row[0] + ":";
            if (row[2] != "instr") {
                for (std::size_t i = 0; i < rowBytes.size(); ++i) {
                    // Data rows go into the program as dc.b, one byte per operand, so that the
                    // program's bytes line up with the table.
                    program += (i == 0 ? "\tdc.b\t" : ",") + HexByte(rowBytes[i]);
                }
                program += "\n";
                continue;
            }
            ASSERT_GE(row.size(), 5u);
            std::string alone = row[4];
            std::string labelled = row[4];
            if (const std::size_t at = alone.find(kTarget); at != std::string::npos) {
                const std::string target = alone.substr(at + kTarget.size());
                const long distance = std::stol(target, nullptr, 16) - offset;
                // For the line assembled alone, the target becomes a distance from the line
                // itself. A negative number already carries its '-', so only a positive one needs
                // "*+".
                alone.replace(at, std::string::npos, (distance < 0 ? "*" : "*+") + std::to_string(distance));
                // In the whole program the target names a label. That label must exist, so the
                // table needs a row at that offset.
                labelled.replace(at, std::string::npos, "L" + target);
            }
            const auto result = AssembleMadMac(Program("\t" + alone, dsp), dsp);
            EXPECT_EQ(result.error, "") << row[0] << " " << alone;
            EXPECT_EQ(result.bytes, rowBytes) << row[0] << " " << alone;
            program += "\t" + labelled + "\n";
        }
        // The whole table assembled as one program checks that labels, the data rows and placement
        // agree with the image. Instructions alone cannot show this.
        const auto result = AssembleMadMac(Program(program, dsp), dsp);
        EXPECT_EQ(result.error, "");
        EXPECT_TRUE(result.bytes == expected) << "the table's program does not give back its bytes";
        const auto image = riduru_test::ReadFileBytes(jagrisc_test::CorpusImage(dir, table));
        // The first row's offset is where the table's bytes start in the image file.
        const auto first = static_cast<std::size_t>(std::stol(rows.front()[0], nullptr, 16));
        // Guards the comparison below against reading past the image's end.
        ASSERT_LE(first + expected.size(), image.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin() + static_cast<std::ptrdiff_t>(first)))
            << "the table's bytes are not the image's";
    }
    // If the corpus directory holds no tables, the test fails rather than passing empty.
    EXPECT_GT(tables, 0);
}

// One refused source, the exact error it must give, and the core it applies to.
struct ErrorCase {
    On on;
    std::string_view source;  // after the three lines of the header, unless it is a whole source
    std::string_view error;
    // A whole source is assembled as written, so its line numbers count from its own first line.
    bool whole = false;
};

// JR reach counts from the next word. "jr *+34" at $F03000 lands 0x20 bytes past $F03002, which is
// 16 words, one past the top of -16..15. The "far" case reaches the same address after eight
// longs.
const ErrorCase kErrors[] = {
    // Values out of range.
    {On::Both, "\tnop\n\taddq\t#0,r1", "line 5: value 0 is out of range 1..32"},
    {On::Both, "\tsubqt\t#33,r1", "line 4: value 33 is out of range 1..32"},
    {On::Both, "\tshlq\t#0,r1", "line 4: value 0 is out of range 1..32"},
    {On::Both, "\tcmpq\t#16,r1", "line 4: value 16 is out of range -16..15"},
    {On::Both, "\tcmpq\t#-17,r1", "line 4: value -17 is out of range -16..15"},
    {On::Both, "\tmoveq\t#32,r1", "line 4: value 32 is out of range 0..31"},
    {On::Both, "\tmoveq\t#-1,r1", "line 4: value -1 is out of range 0..31"},
    {On::Both, "\tbtst\t#32,r1", "line 4: value 32 is out of range 0..31"},
    {On::Dsp, "\tsubqmod\t#33,r1", "line 4: value 33 is out of range 1..32"},
    {On::Both, "\tload\t(r14+33),r1", "line 4: index in longs 33 is out of range 1..32"},
    {On::Both, "\tload\t(r14+0),r1", "line 4: (r14+0) is assembled as (r14)"},
    {On::Both, "\tstore\tr1,(r15+0)", "line 4: (r15+0) is assembled as (r15)"},
    {On::Both, "\tmovei\t#$100000000,r1", "line 4: number $100000000 is wider than 32 bits"},
    {On::Both, "\tmovei\t#$FFFFFFFF+1,r1", "line 4: value 4294967296 is wider than 32 bits"},
    {On::Both, "\tmovei\t#$FFFFFFFF*$FFFFFFFF,r1", "line 4: a product is wider than 32 bits"},
    {On::Both, "\tmovei\t#$10000*$10000,r1", "line 4: value 4294967296 is wider than 32 bits"},
    {On::Both, "\tdc.b\t256", "line 4: dc.b value 256 is out of range -128..255"},
    {On::Both, "\tdc.w\t-32769", "line 4: dc.w value -32769 is out of range -32768..65535"},
    {On::Both, "\tjump\t32,(r1)", "line 4: condition 32 is out of range 0..31"},
    // Names the assembler does not know, or knows for the other core.
    {On::Both, "\tfoo\tr1,r2", "line 4: unknown mnemonic foo"},
    {On::Both, "\t.bss", "line 4: unknown directive .bss"},
    {On::Gpu, "\tnop\n\tmirror\tr1", "line 5: mirror is not a GPU instruction"},
    {On::Gpu, "\tSUBQMOD\t#1,r1", "line 4: SUBQMOD is not a GPU instruction"},
    {On::Gpu, "\tsat16s\tr1", "line 4: sat16s is not a GPU instruction"},
    {On::Gpu, "\tsat32s\tr1", "line 4: sat32s is not a GPU instruction"},
    {On::Gpu, "\taddqmod\t#1,r1", "line 4: addqmod is not a GPU instruction"},
    {On::Dsp, "\tsat8\tr1", "line 4: sat8 is not a DSP instruction"},
    {On::Dsp, "\tsat16\tr1", "line 4: sat16 is not a DSP instruction"},
    {On::Dsp, "\tloadp\t(r1),r2", "line 4: loadp is not a DSP instruction"},
    {On::Dsp, "\tstorep\tr2,(r1)", "line 4: storep is not a DSP instruction"},
    {On::Dsp, "\tpack\tr1", "line 4: pack is not a DSP instruction"},
    {On::Dsp, "\tunpack\tr1", "line 4: unpack is not a DSP instruction"},
    {On::Gpu, "\t.org\t$F03000\n\t.dsp", "line 2: .dsp in a source assembled for the GPU", true},
    // Symbols.
    {On::Both, "\tnop\n\tjr\tnowhere\n\tnop", "line 5: undefined symbol nowhere"},
    {On::Both, "\tmovei\t#missing+1,r1", "line 4: undefined symbol missing"},
    {On::Both, "here:\tnop\nhere:\tnop", "line 5: here is already defined on line 4"},
    {On::Both, "FIRST\tequ\tSECOND\nSECOND\tequ\tFIRST+1", "line 4: a symbol is defined through itself"},
    {On::Both, "X\tequ\t1/0\n\tmoveq\t#X,r1", "line 4: division by zero"},
    {On::Both, "\tmovei\t#-4/2,r1", "line 4: division of negative values is not taken"},
    {On::Both, "r1\tequ\t3", "line 4: r1 is a register, not a symbol"},
    {On::Both, "\tjr\tc,c\nc:\tnop", "line 4: c names both a condition and a symbol"},
    {On::Both, "a:\tjump\ta,(r1)", "line 4: a names both a condition and a symbol"},
    {On::Both, ".loop:\tnop", "line 4: local labels such as .loop are not taken"},
    {On::Both, "\tjr\tne", "line 4: ne is a condition; jr needs a target"},
    // JR targets out of reach.
    {On::Both, "\tjr\t*+34", "line 4: JR target $F03022 is out of reach: 16 words from the next word, not -16..15"},
    {On::Both, "\tjr\tne,*-32", "line 4: JR target $F02FE0 is out of reach: -17 words from the next word, not -16..15"},
    {On::Both, "\tjr\tfar\n\tdc.l\t0,0,0,0,0,0,0,0\nfar:\tnop",
     "line 4: JR target $F03022 is out of reach: 16 words from the next word, not -16..15"},
    {On::Both, "\tjr\t*+3", "line 4: JR target $F03003 is an odd number of bytes away"},
    // Operands no form takes.
    {On::Both, "\tload\t(r13+1),r1", "line 4: no form of load takes these operands"},
    {On::Both, "\tloadb\t(r14+1),r1", "line 4: no form of loadb takes these operands"},
    {On::Both, "\tadd\tr32,r1", "line 4: no form of add takes these operands"},
    {On::Both, "\taddq\t1,r1", "line 4: no form of addq takes these operands"},
    {On::Both, "\tnop\tr1", "line 4: no form of nop takes these operands"},
    {On::Both, "\tadd\tr1", "line 4: no form of add takes these operands"},
    {On::Both, "\tadd\tr1,,r2", "line 4: empty operand"},
    {On::Both, "\tload\t(r14-1),r1", "line 4: an address in registers is (rN), (rN+n) or (rN+rM)"},
    {On::Both, "\tmoveq\t#0x10,r1", "line 4: bad number 0x10"},
    {On::Both, "\tmoveq\t#010,r1", "line 4: decimal number with a leading zero: 010"},
    {On::Both, "nop", "line 4: column 1 holds labels and equates; nop must be indented"},
    // Where the code is.
    {On::Both, "\tdc.b\t1\n\tnop", "line 5: code at an odd address"},
    {On::Both, "\tdc.b\t1\n\tdc.w\t1", "line 5: dc.w at an odd address"},
    {On::Both, "\tnop\n\t.org\t$F03100", "line 5: .org would move the location from $F03002 to $F03100"},
    {On::Gpu, "\t.gpu\n\tnop", "line 2: code before the first .org", true},
    {On::Both, "\t.org\t$F03000\n\tnop", "line 2: nop before .gpu or .dsp", true},
    {On::Both, "\t.org\tX\nX\tequ\t$F03000", "line 1: .org takes only symbols defined above it", true},
    {On::Both, "start:\n\t.org\t$F03000", "line 1: label start before the first .org", true},
    {On::Both, "* a comment of another syntax",
     "line 4: a line starting with * is not a comment here; comments start with ;"},
};

// Each case must give exactly its message and no bytes at all, on every core it applies to. The
// trace shows the source that was assembled.
TEST(MadMacAssembler, RefusesWithTheLine)
{
    for (const ErrorCase& c : kErrors) {
        for (const bool dsp : {false, true}) {
            if (c.on == (dsp ? On::Gpu : On::Dsp)) {
                continue;
            }
            const std::string source = c.whole ? std::string(c.source) : Program(c.source, dsp);
            SCOPED_TRACE(testing::Message() << (dsp ? "DSP: " : "GPU: ") << riduru_test::Visible(source));
            const auto result = AssembleMadMac(source, dsp);
            EXPECT_EQ(result.error, c.error);
            EXPECT_TRUE(result.bytes.empty());
        }
    }
}

}  // namespace
