// The MadMac-family source the listing writes for GPU and DSP code, held
// against the test assembler: every opcode of both cores in its documented
// form, every word and random images assembled back to their bytes, the
// corpus's programs, windows, a file cut short and an odd first address.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "JagRISCTestSupport.h"
#include "MadMacAssembler.h"
#include "TestSupport.h"
#include "api/ListingRun.h"
#include "isa/RunConfig.h"
#include "jagrisc/JagRISCTable.h"

namespace {

namespace fs = std::filesystem;
namespace jagrisc = VEDURIZEDUDIVOZIVO::jagrisc;
namespace kit = VEDURIZEDUDIVOZIVO::kit;
using VEDURIZEDUDIVOZIVO::ListingFormat;
using VEDURIZEDUDIVOZIVO::RunConfig;
using jagrisc_test::kDsp;
using jagrisc_test::kGpu;
using jagrisc_test::Words;
using riduru_test::AssembleMadMac;

// The source of a range, written on two threads in small pieces so that the
// pieces meet inside it.
std::string Source(std::int32_t core, const std::vector<std::uint8_t>& bytes, std::int64_t start = 0,
                   std::int64_t end = 0, std::uint32_t base = 0)
{
    const RunConfig config = RunConfig::ForImage(bytes, core, start, end, base);
    VEDURIZEDUDIVOZIVO::ListingRequest request;
    request.format = ListingFormat::Assembler;
    request.threads = 2;
    request.pieceLines = 4096;
    VEDURIZEDUDIVOZIVO::StringSink sink;
    VEDURIZEDUDIVOZIVO::WriteListing(config, request, sink);
    return sink.text;
}

// What the test assembler makes of a source for the core.
std::vector<std::uint8_t> Assembled(std::int32_t core, const std::string& source)
{
    const auto result = AssembleMadMac(source, core == kDsp);
    EXPECT_EQ(result.error, "");
    return result.bytes;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
{
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// A line of the source after the header: a label, or a statement with its
// text before the comment and the file offset the comment names.
struct Statement {
    std::string label;
    std::string text;  // "movei\t#$F10000,r1", "dc.w\t$2065"
    long offset = -1;
};

std::vector<Statement> Statements(const std::string& source)
{
    std::vector<Statement> statements;
    std::size_t start = 0;
    for (int header = 0; header < 3; ++header) {
        start = source.find('\n', start) + 1;
    }
    while (start < source.size()) {
        const std::size_t end = source.find('\n', start);
        const std::string line = source.substr(start, end - start);
        start = end + 1;
        Statement statement;
        if (line[0] != '\t') {
            statement.label = line.substr(0, line.find(':'));
        } else {
            const std::size_t comment = line.find(';');
            statement.text = line.substr(1, line.find_last_not_of('\t', comment - 1));
            // The offset field: "00f03000 (00000000)" with a base, "00000000" without.
            const std::size_t open = line.find('(', comment);
            const bool hasBase = open != std::string::npos && open < line.find('\t', comment);
            const std::size_t field = hasBase ? open + 1 : comment + 2;
            statement.offset = std::stol(line.substr(field, 8), nullptr, 16);
        }
        statements.push_back(statement);
    }
    return statements;
}

std::string MnemonicOf(const Statement& statement)
{
    return statement.text.substr(0, statement.text.find('\t'));
}

// The mnemonics the documented syntax has on a core.
std::set<std::string> InstructionMnemonics(bool dsp)
{
    std::set<std::string> mnemonics;
    for (unsigned opcode = 0; opcode < 64; ++opcode) {
        for (unsigned rm = 0; rm < 32; ++rm) {
            std::string mnemonic(jagrisc::RowFor(!dsp, opcode, rm).mnemonic);
            for (char& c : mnemonic) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            mnemonics.insert(mnemonic);
        }
    }
    return mnemonics;
}

// Every line of a source is an instruction of the core, dc.w, or dc.b
// bytes the file cuts short at its end. Returns the number of dc.w lines.
std::size_t CheckStatements(const std::vector<Statement>& statements, bool dsp)
{
    const std::set<std::string> mnemonics = InstructionMnemonics(dsp);
    std::size_t dataWords = 0;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        if (!statements[i].label.empty()) {
            continue;
        }
        const std::string mnemonic = MnemonicOf(statements[i]);
        dataWords += mnemonic == "dc.w" ? 1 : 0;
        EXPECT_TRUE(mnemonics.contains(mnemonic) || mnemonic == "dc.w" ||
                    (mnemonic == "dc.b" && i + 1 == statements.size()))
            << statements[i].text;
    }
    return dataWords;
}

std::string Header(std::string_view directive, std::string_view origin)
{
    const std::string org = "\t.org\t" + std::string(origin) + "\n";
    return org + "\t" + std::string(directive) + "\n" + org;
}

enum class On { Both, Gpu, Dsp };

struct FormCase {
    On on;
    std::vector<std::uint16_t> words;
    std::string_view text;  // the statement, mnemonic and operands
    std::uint32_t base = 0xF03000;
};

// Every opcode of both cores with Rm 3 and Rn 5 where it takes them, and the
// ends of the value ranges. A JR's target lies outside the one-line listing,
// or on the line itself.
const FormCase kForms[] = {
    {On::Both, {0x0065}, "add\tr3,r5"},
    {On::Both, {0x0465}, "addc\tr3,r5"},
    {On::Both, {0x0825}, "addq\t#$1,r5"},
    {On::Both, {0x0805}, "addq\t#$20,r5"},
    {On::Both, {0x0C65}, "addqt\t#$3,r5"},
    {On::Both, {0x1065}, "sub\tr3,r5"},
    {On::Both, {0x1465}, "subc\tr3,r5"},
    {On::Both, {0x1865}, "subq\t#$3,r5"},
    {On::Both, {0x1C05}, "subqt\t#$20,r5"},
    {On::Both, {0x2005}, "neg\tr5"},
    {On::Both, {0x2465}, "and\tr3,r5"},
    {On::Both, {0x2865}, "or\tr3,r5"},
    {On::Both, {0x2C65}, "xor\tr3,r5"},
    {On::Both, {0x3005}, "not\tr5"},
    {On::Both, {0x3405}, "btst\t#$0,r5"},
    {On::Both, {0x3865}, "bset\t#$3,r5"},
    {On::Both, {0x3FE5}, "bclr\t#$1F,r5"},
    {On::Both, {0x4065}, "mult\tr3,r5"},
    {On::Both, {0x4465}, "imult\tr3,r5"},
    {On::Both, {0x4865}, "imultn\tr3,r5"},
    {On::Both, {0x4C05}, "resmac\tr5"},
    {On::Both, {0x5065}, "imacn\tr3,r5"},
    {On::Both, {0x5465}, "div\tr3,r5"},
    {On::Both, {0x5805}, "abs\tr5"},
    {On::Both, {0x5C65}, "sh\tr3,r5"},
    {On::Both, {0x63E5}, "shlq\t#$1,r5"},
    {On::Both, {0x6005}, "shlq\t#$20,r5"},
    {On::Both, {0x6465}, "shrq\t#$3,r5"},
    {On::Both, {0x6865}, "sha\tr3,r5"},
    {On::Both, {0x6C05}, "sharq\t#$20,r5"},
    {On::Both, {0x7065}, "ror\tr3,r5"},
    {On::Both, {0x7465}, "rorq\t#$3,r5"},
    {On::Both, {0x7865}, "cmp\tr3,r5"},
    {On::Both, {0x7E05}, "cmpq\t#-$10,r5"},
    {On::Both, {0x7FE5}, "cmpq\t#-$1,r5"},
    {On::Both, {0x7DE5}, "cmpq\t#$F,r5"},
    {On::Gpu, {0x8005}, "sat8\tr5"},
    {On::Dsp, {0x8065}, "subqmod\t#$3,r5"},
    {On::Dsp, {0x8005}, "subqmod\t#$20,r5"},
    {On::Gpu, {0x8405}, "sat16\tr5"},
    {On::Dsp, {0x8405}, "sat16s\tr5"},
    {On::Both, {0x8865}, "move\tr3,r5"},
    {On::Both, {0x8C05}, "moveq\t#$0,r5"},
    {On::Both, {0x8FE5}, "moveq\t#$1F,r5"},
    {On::Both, {0x9065}, "moveta\tr3,r5"},
    {On::Both, {0x9465}, "movefa\tr3,r5"},
    {On::Both, {0x9806, 0x5678, 0x1234}, "movei\t#$12345678,r6"},
    {On::Both, {0x981F, 0xFFFE, 0xFFFF}, "movei\t#$FFFFFFFE,r31"},
    {On::Both, {0x9C65}, "loadb\t(r3),r5"},
    {On::Both, {0xA065}, "loadw\t(r3),r5"},
    {On::Both, {0xA5C5}, "load\t(r14),r5"},
    {On::Gpu, {0xA865}, "loadp\t(r3),r5"},
    {On::Dsp, {0xA805}, "sat32s\tr5"},
    {On::Both, {0xAC65}, "load\t(r14+3),r5"},
    {On::Both, {0xAC05}, "load\t(r14+32),r5"},
    {On::Both, {0xB025}, "load\t(r15+1),r5"},
    {On::Both, {0xB465}, "storeb\tr5,(r3)"},
    {On::Both, {0xB865}, "storew\tr5,(r3)"},
    {On::Both, {0xBC65}, "store\tr5,(r3)"},
    {On::Gpu, {0xC065}, "storep\tr5,(r3)"},
    {On::Dsp, {0xC005}, "mirror\tr5"},
    {On::Both, {0xC465}, "store\tr5,(r14+3)"},
    {On::Both, {0xC805}, "store\tr5,(r15+32)"},
    {On::Both, {0xCC05}, "move\tpc,r5"},
    {On::Both, {0xD060}, "jump\tt,(r3)"},
    {On::Both, {0xD062}, "jump\teq,(r3)"},
    {On::Both, {0xD063}, "jump\t3,(r3)"},
    {On::Both, {0xD07F}, "jump\tf,(r3)"},
    {On::Both, {0xD400}, "jr\tt,*+2"},
    {On::Both, {0xD7E1}, "jr\tne,L_F03000"},
    {On::Both, {0xD5E4}, "jr\tcc,*+32"},
    {On::Both, {0xD618}, "jr\tmi,*-30"},
    {On::Both, {0xD423}, "jr\t3,*+4"},
    {On::Both, {0xD865}, "mmult\tr3,r5"},
    {On::Both, {0xDC65}, "mtoi\tr3,r5"},
    {On::Both, {0xE065}, "normi\tr3,r5"},
    {On::Both, {0xE400}, "nop"},
    {On::Both, {0xE865}, "load\t(r14+r3),r5"},
    {On::Both, {0xEC65}, "load\t(r15+r3),r5"},
    {On::Both, {0xF065}, "store\tr5,(r14+r3)"},
    {On::Both, {0xF465}, "store\tr5,(r15+r3)"},
    {On::Both, {0xF805}, "sat24\tr5"},
    {On::Gpu, {0xFC05}, "pack\tr5"},
    {On::Gpu, {0xFC25}, "unpack\tr5"},
    {On::Dsp, {0xFC65}, "addqmod\t#$3,r5"},
    {On::Dsp, {0xFC05}, "addqmod\t#$20,r5"},
    // Words the assembler would not give back: fields an instruction
    // ignores that are not zero, UNPACK with Rm other than 1, and a JR whose
    // target lies before address 0.
    {On::Both, {0x2065}, "dc.w\t$2065"},
    {On::Both, {0xE401}, "dc.w\t$E401"},
    {On::Both, {0xE420}, "dc.w\t$E420"},
    {On::Both, {0xCC25}, "dc.w\t$CC25"},
    {On::Both, {0x9826, 0x5678, 0x1234}, "dc.w\t$9826,$5678,$1234"},
    {On::Both, {0xD7C0}, "dc.w\t$D7C0", 0},
    {On::Gpu, {0x8025}, "dc.w\t$8025"},
    {On::Dsp, {0x8025}, "subqmod\t#$1,r5"},
    {On::Gpu, {0xFC45}, "dc.w\t$FC45"},
    {On::Dsp, {0xC025}, "dc.w\t$C025"},
    {On::Gpu, {0xC025}, "storep\tr5,(r1)"},
};

TEST(MadMacSyntax, EveryOpcodeOfBothCoresInItsDocumentedForm)
{
    for (const std::int32_t core : jagrisc_test::kCores) {
        const bool dsp = core == kDsp;
        std::set<std::pair<unsigned, std::string_view>> rowsMet;
        for (const FormCase& c : kForms) {
            if (c.on == (dsp ? On::Gpu : On::Dsp)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << jagrisc_test::CoreName(core) << ": " << riduru_test::Visible(c.text));
            std::vector<std::uint8_t> bytes;
            for (const std::uint16_t word : c.words) {
                const auto more = Words({word});
                bytes.insert(bytes.end(), more.begin(), more.end());
            }
            const std::string source = Source(core, bytes, 0, 0, c.base);
            const auto statements = Statements(source);
            ASSERT_FALSE(statements.empty());
            EXPECT_EQ(statements.back().text, c.text) << riduru_test::Visible(source);
            EXPECT_EQ(Assembled(core, source), bytes);
            if (c.text.substr(0, 3) != "dc.") {
                const unsigned opcode = c.words[0] >> 10;
                rowsMet.insert({opcode, jagrisc::RowFor(!dsp, opcode, (c.words[0] >> 5) & 31).mnemonic});
            }
        }
        std::set<std::pair<unsigned, std::string_view>> rows;
        for (unsigned opcode = 0; opcode < 64; ++opcode) {
            for (unsigned rm = 0; rm < 32; ++rm) {
                rows.insert({opcode, jagrisc::RowFor(!dsp, opcode, rm).mnemonic});
            }
        }
        EXPECT_EQ(rowsMet, rows) << "a row of " << jagrisc_test::CoreName(core) << " is not met";
    }
}

// The cartridge's GPU routine at its run address: the header, labels on
// lines of their own, a label where a line starts at the target.
TEST(MadMacSyntax, WindowWithBaseStartAndEnd)
{
    const auto cart = riduru_test::ReadFileBytes(fs::path(RIDURU_SOURCE_DIR) / "samples" / "jaguar-cart.bin");
    const std::string source = Source(kGpu, cart, 0x20, 0x58, 0xF03000);
    EXPECT_EQ(source,
              Header(".gpu", "$F03000") +
                  "\tmovei\t#$F10000,r1\t; 00f03000 (00000020)\tR1 = #$00f10000\n"
                  "\tmovei\t#$F02000,r2\t; 00f03006 (00000026)\tR2 = #$00f02000\n"
                  "\tmoveq\t#$0,r3\t\t; 00f0300c (0000002c)\tR3 = #$00\n"
                  "\tmoveq\t#$10,r4\t\t; 00f0300e (0000002e)\tR4 = #$10\n"
                  "L_F03010:\n"
                  "\tload\t(r1),r5\t\t; 00f03010 (00000030)\tR5 = long @ addr in R1\n"
                  "\taddq\t#$4,r1\t\t; 00f03012 (00000032)\tAdd quick data R1 = #$04 + R1\n"
                  "\tstore\tr5,(r2)\t\t; 00f03014 (00000034)\taddr in R2 <- long in R5 \n"
                  "\taddq\t#$4,r2\t\t; 00f03016 (00000036)\tAdd quick data R2 = #$04 + R2\n"
                  "\tsubq\t#$1,r4\t\t; 00f03018 (00000038)\tR4 - #$01\n"
                  "\tjr\tne,L_F03010\t; 00f0301a (0000003a)\tConditional Relative Jump to L_F03010\n"
                  "\tnop\t\t\t; 00f0301c (0000003c)\tNo OPeration\n"
                  "\tcmp\tr3,r4\t\t; 00f0301e (0000003e)\tAnalyze result of (R4 - R3)\n"
                  "\tjr\teq,L_F03026\t; 00f03020 (00000040)\tConditional Relative Jump to L_F03026\n"
                  "\tnop\t\t\t; 00f03022 (00000042)\tNo OPeration\n"
                  "\tloadw\t(r1),r6\t\t; 00f03024 (00000044)\tR6 = word @ addr in R1\n"
                  "L_F03026:\n"
                  "\tmovei\t#$F03030,r7\t; 00f03026 (00000046)\tR7 = #$00f03030\n"
                  "\tjump\tt,(r7)\t\t; 00f0302c (0000004c)\tConditional Jump to address in R7\n"
                  "\tnop\t\t\t; 00f0302e (0000004e)\tNo OPeration\n"
                  "\tload\t(r14+2),r8\t; 00f03030 (00000050)\tR8 = memory @ addr R14 + 8 (2 longs)\n"
                  "\tstoreb\tr9,(r2)\t\t; 00f03032 (00000052)\tAddr in R2 <- byte in R9\n"
                  "L_F03034:\n"
                  "\tjr\tt,L_F03034\t; 00f03034 (00000054)\tConditional Relative Jump to L_F03034\n"
                  "\tnop\t\t\t; 00f03036 (00000056)\tNo OPeration\n");
    EXPECT_EQ(Assembled(kGpu, source), Slice(cart, 0x20, 0x58));

    // A target past the end is reached with *; an end inside a MOVEI lists
    // it whole. Without a base the addresses are the file offsets.
    const std::string cut = Source(kGpu, cart, 0x2C, 0x44);
    EXPECT_EQ(cut.rfind(Header(".gpu", "$00002C"), 0), 0u) << riduru_test::Visible(cut);
    EXPECT_NE(cut.find("\tjr\teq,*+6\t"), std::string::npos) << riduru_test::Visible(cut);
    EXPECT_EQ(Assembled(kGpu, cut), Slice(cart, 0x2C, 0x44));
    const std::string longer = Source(kGpu, cart, 0x2C, 0x48, 0xF0300C);
    EXPECT_NE(longer.find("\tjr\teq,L_F03026\t"), std::string::npos) << riduru_test::Visible(longer);
    EXPECT_EQ(Assembled(kGpu, longer), Slice(cart, 0x2C, 0x4C));
}

TEST(MadMacSyntax, BytesCutByTheEndOfTheFile)
{
    // A MOVEI that the file cuts short, then one byte after a whole word.
    const auto movei = Words({0xE400, 0x9801, 0x5678});
    const std::string source = Source(kDsp, movei, 0, 0, 0xF1B000);
    EXPECT_EQ(source, Header(".dsp", "$F1B000") +
                          "\tnop\t\t\t; 00f1b000 (00000000)\tNo OPeration\n"
                          "\tdc.b\t$98,$01,$56,$78\t; 00f1b002 (00000002)\tIncomplete instruction at end of file\n");
    EXPECT_EQ(Assembled(kDsp, source), movei);
    auto odd = Words({0xE400});
    odd.push_back(0x12);
    const std::string oddSource = Source(kGpu, odd);
    EXPECT_NE(oddSource.find("\tdc.b\t$12\t\t; 00000002\tIncomplete"), std::string::npos)
        << riduru_test::Visible(oddSource);
    EXPECT_EQ(Assembled(kGpu, oddSource), odd);
}

// A MOVEI in the delay slot of a JUMP or JR is written as its words, since
// an assembler may put a NOP before it; a MOVEI whose jump lies before
// the range is the first statement of the source and stays an instruction.
TEST(MadMacSyntax, AMoveiInAJumpsDelaySlotIsWrittenAsWords)
{
    const auto code = Words({0xD040, 0x9804, 0x5678, 0x1234, 0xD401, 0x9805, 0x0001, 0x0000, 0xE400});
    const std::string source = Source(kGpu, code, 0, 0, 0xF03000);
    EXPECT_NE(source.find("\tdc.w\t$9804,$5678,$1234\t; 00f03002 (00000002)\tMOVEI #$12345678, R4 ; "),
              std::string::npos)
        << riduru_test::Visible(source);
    EXPECT_NE(source.find("\tdc.w\t$9805,$0001,$0000\t; 00f0300a (0000000a)\tMOVEI #$01, R5 ; "),
              std::string::npos)
        << riduru_test::Visible(source);
    EXPECT_EQ(Assembled(kGpu, source), code);
    const std::string window = Source(kGpu, code, 2, 0, 0xF03002);
    EXPECT_NE(window.find("\tmovei\t#$12345678,r4\t; 00f03002 (00000002)"), std::string::npos)
        << riduru_test::Visible(window);
    EXPECT_EQ(Assembled(kGpu, window), Slice(code, 2, code.size()));
}

// Words stand at even addresses only: a listing whose first address is odd
// is written as bytes, each line with the instruction the classic listing
// reads there.
TEST(MadMacSyntax, OddFirstAddressIsWrittenAsBytes)
{
    const auto cart = riduru_test::ReadFileBytes(fs::path(RIDURU_SOURCE_DIR) / "samples" / "jaguar-cart.bin");
    const std::string source = Source(kGpu, cart, 0x21, 0x2D, 0xF03001);
    EXPECT_EQ(source, Header(".gpu", "$F03001") +
                          "\tdc.b\t$01,$00\t\t; 00f03001 (00000021)\tADD R8, R0 ; Add R0 = R8 + R0\n"
                          "\tdc.b\t$00,$00\t\t; 00f03003 (00000023)\tADD R0, R0 ; Add R0 = R0 + R0\n"
                          "\tdc.b\t$F1,$98\t\t; 00f03005 (00000025)\tSTORE R24, (R14 + R12) ; "
                          "memory R14 + R12 = long R24\n"
                          "\tdc.b\t$02,$20\t\t; 00f03007 (00000027)\tADD R17, R0 ; Add R0 = R17 + R0\n"
                          "\tdc.b\t$00,$00\t\t; 00f03009 (00000029)\tADD R0, R0 ; Add R0 = R0 + R0\n"
                          "\tdc.b\t$F0,$8C\t\t; 00f0300b (0000002b)\tSTORE R12, (R14 + R4) ; "
                          "memory R14 + R4 = long R12\n");
    EXPECT_EQ(Assembled(kGpu, source), Slice(cart, 0x21, 0x2D));
}

// The word a row's text assembles to: the fields its operands do not show
// are zero, or, where the row is read for several values of Rm, the lowest.
std::uint16_t AssembledWord(bool dsp, std::uint16_t word)
{
    using namespace jagrisc;
    const unsigned opcode = word >> 10;
    const unsigned rm = (word >> 5) & 31;
    const Row& row = RowFor(!dsp, opcode, rm);
    bool showsRm = false;
    for (const Field field :
         {Rm, Quick, Raw, SignedQuick, ShiftLeftCount, IndirectRm, R14Long, R15Long, R14Index, R15Index, Label}) {
        showsRm = showsRm || kit::Uses(row.operands, field);
    }
    const bool showsRn = kit::Uses(row.operands, Rn) || kit::Uses(row.operands, Condition);
    const unsigned writtenRm = showsRm ? rm : &RowFor(!dsp, opcode, 0) == &row ? 0 : 1;
    return static_cast<std::uint16_t>(opcode << 10 | writtenRm << 5 | (showsRn ? word & 31 : 0));
}

// Every word on both cores, each followed by two words that a MOVEI takes
// as its value: the source assembles back to the image, and a word is dc.w
// exactly where its row's text assembles to another word.
TEST(MadMacSyntax, EveryWordAssemblesBackOrIsData)
{
    std::vector<std::uint8_t> image;
    for (unsigned word = 0; word < 0x10000; ++word) {
        const auto triple = Words({static_cast<std::uint16_t>(word), 0x1234, 0x5678});
        image.insert(image.end(), triple.begin(), triple.end());
    }
    for (const std::int32_t core : jagrisc_test::kCores) {
        const bool dsp = core == kDsp;
        SCOPED_TRACE(jagrisc_test::CoreName(core));
        const std::string source = Source(core, image, 0, 0, 0xF03000);
        EXPECT_TRUE(Assembled(core, source) == image) << "the source does not give back the image";
        const auto statements = Statements(source);
        CheckStatements(statements, dsp);
        int failures = 0;
        for (const Statement& statement : statements) {
            if (statement.offset % 6 != 0) {
                continue;
            }
            const auto word = static_cast<std::uint16_t>(statement.offset / 6);
            const bool data = MnemonicOf(statement) == "dc.w";
            if (data != (AssembledWord(dsp, word) != word)) {
                ADD_FAILURE() << std::hex << word << ": " << riduru_test::Visible(statement.text);
                if (++failures == 10) {
                    break;
                }
            }
        }
    }
}

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// 1 MiB of random words on each core: the GPU's without a base, where JRs
// near offset 0 reach below address 0, and cut short at the end; the DSP's
// at its local RAM.
TEST(MadMacSyntax, RandomImagesAssembleBack)
{
    struct RandomCase {
        std::int32_t core;
        std::size_t size;
        std::uint32_t base;
    };
    const RandomCase cases[] = {{kGpu, (std::size_t{1} << 20) + 5, 0}, {kDsp, std::size_t{1} << 20, 0xF1B000}};
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(jagrisc_test::CoreName(c.core));
        const auto image = RandomBytes(c.size, 20 + static_cast<std::uint32_t>(c.core));
        const std::string source = Source(c.core, image, 0, 0, c.base);
        EXPECT_TRUE(Assembled(c.core, source) == image) << "the source does not give back the image";
        const std::size_t dataWords = CheckStatements(Statements(source), c.core == kDsp);
        EXPECT_GT(dataWords, 0u);
    }
}

// The corpus's real programs round-trip, and no instruction of the
// annotated ones comes out as data.
TEST(MadMacSyntax, CorpusProgramsAssembleBack)
{
    const fs::path dir = jagrisc_test::CorpusDir();
    if (!jagrisc_test::HasCorpus(dir)) {
        GTEST_SKIP() << "no corpus at " << dir;
    }
    // Where each program runs; the mixed file's GPU part is a window of it.
    struct Program {
        std::string_view kind;
        std::int32_t core;
        std::int64_t start;
        std::int64_t end;
        std::uint32_t base;
    };
    const Program kPrograms[] = {
        {".dsp.", kDsp, 0, 0, 0xF1B000},
        {".gpu.", kGpu, 0, 0, 0xF035AC},
        {".mixed.", kGpu, 0x40, 0xE0, 0xF03000},
    };
    std::map<std::string, std::set<long>> instructions;  // annotated instruction offsets, by image
    for (const auto& entry : fs::directory_iterator(dir / "expected")) {
        if (entry.path().extension() != ".tsv" || entry.path().filename() == "hunt.tsv") {
            continue;
        }
        auto& offsets = instructions[jagrisc_test::CorpusImage(dir, entry.path()).filename().string()];
        for (const auto& row : jagrisc_test::ReadTable(entry.path())) {
            if (row.size() > 2 && row[2] == "instr") {
                offsets.insert(std::stol(row[0], nullptr, 16));
            }
        }
    }
    int programs = 0;
    for (const auto& entry : fs::directory_iterator(dir / "bin")) {
        const std::string name = entry.path().filename().string();
        for (const Program& program : kPrograms) {
            if (name.find(program.kind) == std::string::npos) {
                continue;
            }
            ++programs;
            SCOPED_TRACE(name);
            const auto image = riduru_test::ReadFileBytes(entry.path());
            const std::string source = Source(program.core, image, program.start, program.end, program.base);
            const std::size_t end = program.end != 0 ? static_cast<std::size_t>(program.end) : image.size();
            EXPECT_TRUE(Assembled(program.core, source) == Slice(image, static_cast<std::size_t>(program.start), end));
            const auto statements = Statements(source);
            CheckStatements(statements, program.core == kDsp);
            const auto found = instructions.find(name);
            for (const Statement& statement : statements) {
                EXPECT_FALSE(found != instructions.end() && found->second.contains(statement.offset) &&
                             MnemonicOf(statement).substr(0, 3) == "dc.")
                    << std::hex << statement.offset << ": " << statement.text;
            }
        }
    }
    EXPECT_GT(programs, 0);
}

}  // namespace
