/*
 * Tests the PlayStation name tables: GTE command decoding, GTE and COP0 register names, I/O
 * register lookup through the kuseg, kseg0 and kseg1 segments, and BIOS call titles and function
 * names. Each area has hand-picked cases and a test that parses playstation.md or
 * playstation-bios.tsv from the reference folder, skipping when the file is absent. Small helpers
 * support these tests. One writes a decoded command as text with its fields and another builds
 * MVMVA words. A third checks that a name is spelled as a symbol, and a fourth splits Markdown
 * table rows into trimmed cells.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "NamesTestSupport.h"
#include "names/PlayStation.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// A decoded command written out: "MVMVA sf=1 mx=RT v=V0 cv=none lm=0" with
// the fields the command takes, "!" at the end when the word is not the one
// its name and fields assemble to.
std::string Written(std::uint32_t word)
{
    // Words DecodeGteCommand rejects are written as "-" so they can be told apart from decoded but
    // unknown ops.
    const auto command = DecodeGteCommand(word);
    if (!command) {
        return "-";
    }
    std::string text(command->Name());
    // A decoded command without a table row, such as an unknown op, prints no fields at all.
    const std::uint8_t fields = command->row != nullptr ? command->row->fields : 0;
    if ((fields & kGteSf) != 0) {
        text += " sf=" + std::to_string(command->sf);
    }
    if ((fields & kGteMx) != 0) {
        text += " mx=" + std::string(GteMatrixName(command->mx));
    }
    if ((fields & kGteV) != 0) {
        text += " v=" + std::string(GteVectorName(command->v));
    }
    if ((fields & kGteCv) != 0) {
        text += " cv=" + std::string(GteTranslationName(command->cv));
    }
    if ((fields & kGteLm) != 0) {
        text += " lm=" + std::to_string(command->lm);
    }
    // canonical is false when the word differs from what the name and fields assemble to, e.g.
    // when a fixed field has been changed.
    return command->canonical ? text : text + " !";
}

// ORs each field into the base word at its bit position: sf at 19, mx at 17, v at 15, cv at 13 and
// lm at 10. For example, Mvmva(1,0,0,3,0) is 0x4A400012 | 0x80000 | 0x6000, which is 0x4A486012,
// the rtv0 word listed below.
std::uint32_t Mvmva(unsigned sf, unsigned mx, unsigned v, unsigned cv, unsigned lm)
{
    return 0x4A400012 | sf << 19 | mx << 17 | v << 15 | cv << 13 | lm << 10;
}

// A name passes only if it is non-empty, does not start with a digit and holds only letters,
// digits, '_' and '.'.
bool IsSymbol(std::string_view name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) {
            return false;
        }
    }
    return true;
}

// The cells of a Markdown table row, trimmed; empty for any other line.
std::vector<std::string> Cells(const std::string& line)
{
    // Lines shorter than two characters, or not starting with '|', are not table rows and give no
    // cells.
    if (line.size() < 2 || line[0] != '|') {
        return {};
    }
    // Splitting what follows the leading '|' leaves an empty piece after the closing '|', which
    // pop_back removes. For example, "| a | b |" becomes {"a", "b"}.
    std::vector<std::string> cells = riduru_test::Split(std::string_view(line).substr(1), '|');
    cells.pop_back();
    for (std::string& cell : cells) {
        cell = riduru_test::Trim(cell);
    }
    return cells;
}

std::string PlayStationReference()
{
    return riduru_test::ReadReference("playstation.md");
}

}  // namespace

TEST(PlayStation, GteCommandWordsAndTheirFields)
{
    struct Case {
        std::uint32_t word;
        const char* written;
    };
    // Each case pairs a word with the exact text Written produces for it, including the " !" mark
    // for words that are not canonical.
    const Case cases[] = {
        // The canonical word of every command, with sf set where it is an operand.
        {0x4A180001, "RTPS"},
        {0x4B400006, "NCLIP"},
        {0x4B78000C, "OP sf=1"},
        {0x4A780010, "DPCS"},
        {0x4A980011, "INTPL"},
        {Mvmva(1, 3, 3, 3, 1), "MVMVA sf=1 mx=reserved v=IR cv=none lm=1"},
        {0x4AE80413, "NCDS"},
        {0x4B280414, "CDP"},
        {0x4AF80416, "NCDT"},
        {0x4A280030, "RTPT"},
        {0x4B18043F, "NCCT"},
        {0x4B08041B, "NCCS"},
        {0x4B38041C, "CC"},
        {0x4AC8041E, "NCS"},
        {0x4AD80420, "NCT"},
        {0x4AA80428, "SQR sf=1"},
        {0x4A680029, "DPCL"},
        {0x4AF8002A, "DPCT"},
        {0x4B58002D, "AVSZ3"},
        {0x4B68002E, "AVSZ4"},
        {0x4B98003D, "GPF sf=1"},
        {0x4BA8003E, "GPL sf=1"},
        // The same with sf clear.
        {0x4B70000C, "OP sf=0"},
        {0x4AA00428, "SQR sf=0"},
        {0x4B90003D, "GPF sf=0"},
        {0x4BA0003E, "GPL sf=0"},
        // MVMVA's macros: rtv0 (mvmva 1,0,0,3,0), rtv0tr, rtir, llv0, lcv0bk.
        {0x4A486012, "MVMVA sf=1 mx=RT v=V0 cv=none lm=0"},
        {Mvmva(1, 0, 0, 0, 0), "MVMVA sf=1 mx=RT v=V0 cv=TR lm=0"},
        {Mvmva(1, 0, 3, 3, 0), "MVMVA sf=1 mx=RT v=IR cv=none lm=0"},
        {Mvmva(1, 1, 0, 3, 1), "MVMVA sf=1 mx=LLM v=V0 cv=none lm=1"},
        {Mvmva(0, 2, 1, 1, 0), "MVMVA sf=0 mx=LCM v=V1 cv=BK lm=0"},
        {Mvmva(0, 0, 2, 2, 0), "MVMVA sf=0 mx=RT v=V2 cv=FC lm=0"},
        // Words that are not what the name assembles to: fixed fields changed,
        // another fake op, the bits the hardware leaves unread.
        {0x4A100001, "RTPS !"},
        {0x4A180401, "RTPS !"},
        {0x4A080001, "RTPS !"},
        {0x4B7E000C, "OP sf=1 !"},
        {0x4A180041, "RTPS !"},
        {0x4A181001, "RTPS !"},
        // Ops no command has; words that are no command.
        {0x4A000000, "unknown !"},
        {0x4BFFFFC0, "unknown !"},
        {0x4A180002, "unknown !"},
        {0x48000000, "-"},
        {0x4C180001, "-"},
        {0xCA180001, "-"},
        {0x00000000, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.word), c.written) << std::hex << c.word;
    }
}

TEST(PlayStation, GteCommandsAgreeWithTheReference)
{
    const std::string reference = PlayStationReference();
    if (reference.empty()) {
        GTEST_SKIP() << "no playstation.md in " << riduru_test::ReferenceDir();
    }
    std::set<std::string> seen;
    for (const std::string& line : riduru_test::SplitLines(reference)) {
        const std::vector<std::string> cells = Cells(line);
        // A command row has eight cells, two commands side by side with four cells each: title,
        // op, fake op and an eight-character hex word. The header row and rows whose word cell is
        // not eight characters long are skipped.
        if (cells.size() != 8 || cells[3].size() != 8 || cells[0] == "Name") {
            continue;
        }
        for (std::size_t half = 0; half < 8; half += 4) {
            // "MVMVA(sf,mx,v,cv,lm)", "DPCL (psx-spx ...)"; 'n' digits hold the fields.
            const std::string& title = cells[half];
            // The command name is the title up to its first space or '('. A field list follows
            // only when the character right after the name is '('.
            const std::string name = title.substr(0, title.find_first_of(" ("));
            std::uint8_t fields = 0;
            if (title.size() > name.size() && title[name.size()] == '(') {
                const std::string list = title.substr(name.size() + 1, title.find(')') - name.size() - 1);
                for (const std::string& field : riduru_test::Split(list, ',')) {
                    const std::uint8_t bit = field == "sf"   ? kGteSf
                                             : field == "mx" ? kGteMx
                                             : field == "v"  ? kGteV
                                             : field == "cv" ? kGteCv
                                             : field == "lm" ? kGteLm
                                                             : 0;
                    // Any field name other than sf, mx, v, cv or lm fails the test, so the
                    // reference cannot name a field the decoder does not know.
                    ASSERT_NE(bit, 0) << title;
                    fields |= bit;
                }
            }
            // Each 'n' digit becomes 0 in the parsed word and opens that nibble in variable. For
            // example, an 'n' at index 2 adds 0xF << 20.
            std::string zeroes = cells[half + 3];
            std::uint32_t variable = 0;
            for (std::size_t i = 0; i < zeroes.size(); ++i) {
                if (zeroes[i] == 'n') {
                    zeroes[i] = '0';
                    variable |= 0xFu << (4 * (7 - i));
                }
            }
            const auto word = static_cast<std::uint32_t>(std::stoul(zeroes, nullptr, 16));
            // The word with every open digit zeroed must decode to a known row whose name, op,
            // fake op, fields and canonical word all match the reference.
            const auto command = DecodeGteCommand(word);
            ASSERT_TRUE(command.has_value()) << title;
            ASSERT_NE(command->row, nullptr) << title;
            EXPECT_EQ(command->Name(), name);
            EXPECT_EQ(command->op, std::stoul(cells[half + 1], nullptr, 16)) << name;
            EXPECT_EQ(command->fakeOp, std::stoul(cells[half + 2], nullptr, 16)) << name;
            EXPECT_EQ(command->row->fields, fields) << name;
            EXPECT_EQ(command->row->word, word) << name;
            EXPECT_TRUE(command->canonical) << name;
            // Every field the command takes lies in the digits the reference leaves open.
            EXPECT_EQ(GteFieldBits(fields) & ~variable, 0u) << name;
            // Setting every field bit at once must still decode as canonical, so no field overlaps
            // the fixed bits the decoder checks.
            EXPECT_TRUE(DecodeGteCommand(word | GteFieldBits(fields))->canonical) << name;
            seen.insert(name);
        }
    }
    // Every command in kGteCommands must appear in the reference, so the table cannot hold extra
    // commands.
    for (const GteCommandRow& row : kGteCommands) {
        EXPECT_TRUE(seen.count(std::string(row.name))) << row.name << " is not in the reference";
    }
}

TEST(PlayStation, CoprocessorRegisterNames)
{
    EXPECT_EQ(GteDataRegisterName(0), "VXY0");
    EXPECT_EQ(GteDataRegisterName(6), "RGBC");
    EXPECT_EQ(GteDataRegisterName(15), "SXYP");
    EXPECT_EQ(GteDataRegisterName(23), "RES1");
    EXPECT_EQ(GteDataRegisterName(31), "LZCR");
    // Indexes past 31 give an empty name rather than failing.
    EXPECT_EQ(GteDataRegisterName(32), "");
    EXPECT_EQ(GteControlRegisterName(0), "RT11RT12");
    EXPECT_EQ(GteControlRegisterName(26), "H");
    EXPECT_EQ(GteControlRegisterName(31), "FLAG");
    EXPECT_EQ(GteControlRegisterName(32), "");
    const char* const cop0[16] = {"",     "",     "", "BPC",  "",   "BDA",   "TAR", "DCIC",
                                  "BadA", "BDAM", "", "BPCM", "SR", "CAUSE", "EPC", "PRID"};
    // Only the sixteen listed COP0 slots exist; empty strings mark numbers without a name, and 16
    // to 39 must also be empty.
    for (unsigned n = 0; n < 40; ++n) {
        EXPECT_EQ(Cop0RegisterName(n), n < 16 ? cop0[n] : "") << n;
    }
    // All 32 data and control names must be symbols, which also rules out an empty name in either
    // set.
    for (unsigned n = 0; n < 32; ++n) {
        EXPECT_TRUE(IsSymbol(GteDataRegisterName(n))) << n;
        EXPECT_TRUE(IsSymbol(GteControlRegisterName(n))) << n;
    }
}

TEST(PlayStation, CoprocessorRegistersAgreeWithTheReference)
{
    const std::string reference = PlayStationReference();
    if (reference.empty()) {
        GTEST_SKIP() << "no playstation.md in " << riduru_test::ReferenceDir();
    }
    std::size_t rows = 0;
    bool inTable = false;
    bool cop0 = false;
    for (const std::string& line : riduru_test::SplitLines(reference)) {
        // "| # | Data reg ... |", then "| 8–15 | IR0, IR1, ... | L11L12, ... |":
        // eight registers a row, notes in brackets.
        const std::vector<std::string> cells = Cells(line);
        // inTable turns on at a row whose first cell is "#" and stays on until a line that is not
        // a table row.
        inTable = !cells.empty() && (inTable || cells[0] == "#");
        if (inTable && cells.size() == 3 && cells[0][0] >= '0' && cells[0][0] <= '9') {
            // stoul stops at the first non-digit, so a first cell such as "8–15" gives 8, the
            // number of the row's first register.
            const unsigned first = static_cast<unsigned>(std::stoul(cells[0]));
            for (std::size_t column = 1; column <= 2; ++column) {
                const std::vector<std::string> names = riduru_test::Split(cells[column], ',');
                ASSERT_EQ(names.size(), 8u) << line;
                for (unsigned i = 0; i < 8; ++i) {
                    const std::string item = riduru_test::Trim(names[i]);
                    // Only the text before the first space is compared, which drops the bracketed
                    // notes after a name.
                    const std::string name = item.substr(0, item.find(' '));
                    EXPECT_EQ(column == 1 ? GteDataRegisterName(first + i) : GteControlRegisterName(first + i), name);
                }
            }
            ++rows;
        }
        // "COP0 (...): r3 BPC, r5 BDA, ..., r15 PRID."
        if (const std::size_t at = line.find("COP0 ("); at != std::string::npos) {
            // The COP0 list starts after "): " and runs to the next '.'. Each item such as "r3
            // BPC" yields number 3 and the name up to the next space.
            const std::size_t start = line.find("): ", at) + 3;
            for (std::string item : riduru_test::Split(line.substr(start, line.find('.', start) - start), ',')) {
                item = riduru_test::Trim(item);
                ASSERT_EQ(item[0], 'r') << item;
                const std::size_t space = item.find(' ');
                const unsigned number = static_cast<unsigned>(std::stoul(item.substr(1, space - 1)));
                EXPECT_EQ(Cop0RegisterName(number), item.substr(space + 1, item.find(' ', space + 1) - space - 1));
            }
            cop0 = true;
        }
    }
    // Four rows of eight registers cover all 32 data and 32 control registers.
    EXPECT_EQ(rows, 4u);
    EXPECT_TRUE(cop0);
}

TEST(PlayStation, IoRegisterAddressesAndMirrors)
{
    struct Case {
        std::uint32_t address;
        const char* name;  // "-" for none
        std::uint32_t segment;
    };
    // Mirrored addresses carry a segment such that the register address plus the segment rebuilds
    // the address looked up. For example, 0x1F801070 with kKseg0 gives 0x9F801070. Addresses
    // between registers, segments other than the three, and 0xFFFE0130 moved into a segment find
    // nothing.
    const Case cases[] = {
        {0x1F801070, "I_STAT", kKuseg},
        {0x9F801070, "I_STAT", kKseg0},
        {0xBF801074, "I_MASK", kKseg1},
        {0x1F801000, "EXP1_BASE", kKuseg},
        {0x1F801020, "COM_DELAY", kKuseg},
        {0x1F80104A, "JOY_CTRL", kKuseg},
        {0x1F801080, "D0_MADR", kKuseg},
        {0x1F8010A8, "D2_CHCR", kKuseg},
        {0x1F8010E4, "D6_BCR", kKuseg},
        {0x1F8010F0, "DPCR", kKuseg},
        {0x1F801100, "T0_COUNT", kKuseg},
        {0x1F801114, "T1_MODE", kKuseg},
        {0x1F801128, "T2_TARGET", kKuseg},
        {0x1F801800, "CD_STAT", kKuseg},
        {0x1F801803, "CD_REG3", kKuseg},
        {0x1F801810, "GP0", kKuseg},
        {0xBF801814, "GP1", kKseg1},
        {0x1F801820, "MDEC0", kKuseg},
        {0x1F801C00, "V0_VOL_L", kKuseg},
        {0x1F801C1A, "V1_ADSR_HI", kKuseg},
        {0x1F801D7E, "V23_REPEAT", kKuseg},
        {0x1F801D88, "KON", kKuseg},
        {0x1F801D8A, "KON_HI", kKuseg},
        {0x1F801DA2, "mBASE", kKuseg},
        {0x1F801DAA, "SPUCNT", kKuseg},
        {0x1F801DAE, "SPUSTAT", kKuseg},
        {0x1F801DC0, "dAPF1", kKuseg},
        {0x1F801DFE, "vRIN", kKuseg},
        {0x1F801E00, "V0_CUR_VOL_L", kKuseg},
        {0x1F801E5E, "V23_CUR_VOL_R", kKuseg},
        {0x1F802041, "POST", kKuseg},
        {0xFFFE0130, "CACHE_CTRL", kKuseg},
        {0x1F801072, "-", 0},
        {0x1F801E60, "-", 0},
        {0x1F800FFC, "-", 0},
        {0x1F802040, "-", 0},
        {0x3F801070, "-", 0},
        {0xDF801070, "-", 0},
        {0x1FFE0130, "-", 0},
        {0x9FFE0130, "-", 0},
        {0x00000000, "-", 0},
    };
    for (const Case& c : cases) {
        const auto found = PlayStationIoName(c.address);
        if (std::string_view(c.name) == "-") {
            EXPECT_FALSE(found.has_value()) << std::hex << c.address;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << std::hex << c.address;
        EXPECT_EQ(found->reg->Name(), c.name) << std::hex << c.address;
        EXPECT_EQ(found->segment, c.segment) << std::hex << c.address;
        EXPECT_EQ(found->reg->address + found->segment, c.address) << c.name;
    }
    // ReadName gives the name a load sees. It differs from Name for GP0 and GP1, and for I_STAT it
    // is the same.
    EXPECT_EQ(PlayStationIoName(0x1F801810)->reg->ReadName(), "GPUREAD");
    EXPECT_EQ(PlayStationIoName(0x1F801814)->reg->ReadName(), "GPUSTAT");
    EXPECT_EQ(PlayStationIoName(0x1F801070)->reg->ReadName(), "I_STAT");
}

TEST(PlayStation, IoRegisterNamesAreUniqueSymbolsInAddressOrder)
{
    std::set<std::string_view> names;
    std::uint32_t previous = 0;
    // Registers must come in strictly rising address order with unique names, and read names count
    // toward uniqueness too.
    for (const IoRegister& reg : PlayStationIoRegisters()) {
        EXPECT_TRUE(IsSymbol(reg.Name())) << reg.Name();
        EXPECT_TRUE(IsSymbol(reg.ReadName())) << reg.ReadName();
        EXPECT_TRUE(names.insert(reg.Name()).second) << reg.Name();
        if (!reg.readName.empty()) {
            EXPECT_TRUE(names.insert(reg.readName).second) << reg.readName;
        }
        EXPECT_GT(reg.address, previous) << reg.Name();
        previous = reg.address;
        // Each is found at its own address in each segment.
        for (const std::uint32_t segment : {kKuseg, kKseg0, kKseg1}) {
            // Registers above 0x1FFFFFFF, such as CACHE_CTRL, are only looked up in kuseg; the
            // cases above show their segment mirrors find nothing.
            if (segment != kKuseg && reg.address > 0x1FFFFFFF) {
                continue;
            }
            const auto found = PlayStationIoName(reg.address + segment);
            ASSERT_TRUE(found.has_value()) << reg.Name();
            EXPECT_EQ(found->reg, &reg);
            EXPECT_EQ(found->segment, segment);
        }
    }
}

TEST(PlayStation, IoRegistersAgreeWithTheReference)
{
    const std::string reference = PlayStationReference();
    if (reference.empty()) {
        GTEST_SKIP() << "no playstation.md in " << riduru_test::ReferenceDir();
    }
    // A documented name: capitals, digits, '_' and '#' (the channel number).
    const auto isName = [](std::string_view word) {
        bool letter = false;
        for (const char c : word) {
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#')) {
                return false;
            }
            letter = letter || (c >= 'A' && c <= 'Z');
        }
        // At least one capital letter and three characters are required, so short notes and bare
        // hex digits in a cell are not taken for names.
        return letter && word.size() >= 3;
    };
    const auto firstWord = [](const std::string& text) { return text.substr(0, text.find(' ')); };
    std::size_t checked = 0;
    // Besides the name and read name, each checked register must be found unchanged at its kseg0
    // and kseg1 mirrors. checked counts the registers compared for the final minimum.
    const auto expect = [&](std::uint32_t address, const std::string& name, const std::string& readName) {
        const auto found = PlayStationIoName(address);
        ASSERT_TRUE(found.has_value()) << name;
        EXPECT_EQ(found->reg->Name(), name) << std::hex << address;
        EXPECT_EQ(found->reg->ReadName(), readName) << std::hex << address;
        for (const std::uint32_t segment : {kKseg0, kKseg1}) {
            EXPECT_EQ(PlayStationIoName(address + segment)->reg, found->reg) << name;
        }
        ++checked;
    };
    bool inMap = false;
    for (const std::string& line : riduru_test::SplitLines(reference)) {
        // Rows count only from the "## PSX I/O map" heading on. Each four-cell row holds two
        // address and name pairs.
        inMap = inMap || line.starts_with("## PSX I/O map");
        const std::vector<std::string> cells = Cells(line);
        if (!inMap || cells.size() != 4 || cells[0] == "Addr") {
            continue;
        }
        for (std::size_t half = 0; half < 4; half += 2) {
            const std::string& where = cells[half];
            // The address cell must start with eight hex digits, so cells that are empty or hold
            // text are skipped.
            if (where.size() < 8 || where.find_first_not_of("0123456789ABCDEF") < 8) {
                continue;
            }
            // A name cell may list several names separated by " / ", either one per address or a
            // write and read pair.
            const std::vector<std::string> items = [&] {
                std::vector<std::string> parts;
                std::size_t start = 0;
                for (std::size_t at = cells[half + 1].find(" / "); at != std::string::npos;
                     at = cells[half + 1].find(" / ", start)) {
                    parts.push_back(cells[half + 1].substr(start, at - start));
                    start = at + 3;
                }
                parts.push_back(cells[half + 1].substr(start));
                return parts;
            }();
            // "1F801080+N*10 | D#_MADR (N: ...)": DMA channels 0 to 6.
            if (const std::size_t plus = where.find("+N*"); plus != std::string::npos) {
                const std::string name = firstWord(items[0]);
                if (isName(name) && name.find('#') != std::string::npos) {
                    const auto base = static_cast<std::uint32_t>(std::stoul(where.substr(0, 8), nullptr, 16));
                    const auto stride = static_cast<std::uint32_t>(std::stoul(where.substr(plus + 3), nullptr, 16));
                    const std::size_t mark = name.find('#');
                    for (std::uint32_t n = 0; n <= 6; ++n) {
                        const std::string numbered =
                            name.substr(0, mark) + static_cast<char>('0' + n) + name.substr(mark + 1);
                        expect(base + n * stride, numbered, numbered);
                    }
                }
                continue;
            }
            // These bytes are the UTF-8 en dash, which marks an address range.
            if (where.find("\xE2\x80\x93") != std::string::npos) {  // a range: "1F801801–03"
                continue;
            }
            // "1F801044/48/4A/4E": later parts replace the last digits.
            std::vector<std::uint32_t> addresses;
            std::string full = where.substr(0, 8);
            for (const std::string& part : riduru_test::Split(where, '/')) {
                // Each later part overwrites the last digits of the previous address. For example,
                // "1F801044/48" gives 0x1F801044 and then 0x1F801048; the first, full part
                // overwrites all eight digits.
                full.replace(8 - std::min<std::size_t>(part.size(), 8), part.size(), part);
                addresses.push_back(static_cast<std::uint32_t>(std::stoul(full, nullptr, 16)));
            }
            // "GP0 (W) / GPUREAD (R)": what a store writes and what a load reads.
            if (addresses.size() == 1 && items.size() == 2 && items[0].ends_with("(W)") && items[1].ends_with("(R)")) {
                const std::string name = firstWord(items[0]);
                const std::string readName = firstWord(items[1]);
                ASSERT_TRUE(isName(name)) << line;
                // When the read-side word is not a documented name, the register is expected to
                // read under its write name.
                expect(addresses[0], name, isName(readName) ? readName : name);
                continue;
            }
            // Cells whose address count and name count differ cannot be paired, so they are
            // skipped.
            if (addresses.size() != items.size()) {
                continue;
            }
            for (std::size_t i = 0; i < items.size(); ++i) {
                const std::string name = firstWord(items[i]);
                // An item counts only if it is the bare name or the name followed by a space and
                // '('. Names with other trailing text are not checked.
                if (isName(name) && (items[i] == name || items[i][name.size() + 1] == '(')) {
                    expect(addresses[i], name, name);
                }
            }
        }
    }
    // I_STAT, I_MASK, DPCR, DICR, GP0, GP1, JOY_*, SIO_* ... and the DMA channels.
    EXPECT_GE(checked, 40u);
}

TEST(PlayStation, BiosCallsByVectorAndNumber)
{
    struct Case {
        std::uint8_t vector;
        std::uint32_t number;
        std::string_view title;
        std::string_view name;
    };
    // Numbers from C(80h) up name the B-vector function at the number less 80h, so C(BFh) is
    // B(3Fh), puts. An empty name means the slot or number has no function; the title is still
    // formed.
    const Case cases[] = {
        {0xB0, 0x3F, "B(3Fh)", "puts"},
        {0xA0, 0x13, "A(13h)", "setjmp"},
        {0xC0, 0x02, "C(02h)", "SysEnqIntRP"},
        {0xB0, 0x56, "B(56h)", "GetC0Table"},
        {0xC0, 0xBF, "C(BFh)", "puts"},  // C(80h) and up are B(00h) and up
        {kBiosSyscall, 0, "SYS(00h)", "NoFunction"},
        {kBiosSyscall, 1, "SYS(01h)", "EnterCriticalSection"},
        {kBiosSyscall, 2, "SYS(02h)", "ExitCriticalSection"},
        {kBiosSyscall, 3, "SYS(03h)", "ChangeThreadSubFunction"},
        {kBiosSyscall, 4, "SYS(04h)", ""},
        {0xA0, 0x4F, "A(4Fh)", ""},  // a slot with no real function
        {0xB0, 0x1234, "B(1234h)", ""},
    };
    for (const Case& c : cases) {
        // room is passed to BiosCallTitle as storage for the title text.
        BiosCallText room;
        EXPECT_EQ(BiosCallTitle(c.vector, c.number, room), c.title);
        EXPECT_EQ(BiosFunctionName(c.vector, c.number), c.name) << c.title;
    }
    // The vector check accepts 0xA0, 0xB0 and 0xC0 also with 0x80000000 or 0xA0000000 set. It
    // rejects 0xB4 and addresses with other bits, such as 0x800100B0.
    EXPECT_TRUE(IsBiosVector(0xB0));
    EXPECT_TRUE(IsBiosVector(0x800000A0));
    EXPECT_TRUE(IsBiosVector(0xA00000C0));
    EXPECT_FALSE(IsBiosVector(0xB4));
    EXPECT_FALSE(IsBiosVector(0x800100B0));
}

TEST(PlayStation, BiosFunctionsAgreeWithTheReference)
{
    const std::string reference = riduru_test::ReadReference("playstation-bios.tsv");
    if (reference.empty()) {
        GTEST_SKIP() << "no playstation-bios.tsv in " << riduru_test::ReferenceDir();
    }
    int rows = 0;
    for (const std::string& line : riduru_test::SplitLines(reference)) {
        const std::vector<std::string> cells = riduru_test::Split(line, '\t');
        // Blank lines, lines starting with '#', rows with fewer than three cells and the header
        // row are skipped.
        if (line.empty() || line[0] == '#' || cells.size() < 3 || cells[0] == "table") {
            continue;
        }
        // Any first cell other than A0, B0 or C0 is taken as a syscall number.
        const std::uint8_t vector = cells[0] == "A0"   ? 0xA0
                                    : cells[0] == "B0" ? 0xB0
                                    : cells[0] == "C0" ? 0xC0
                                                       : kBiosSyscall;
        EXPECT_EQ(BiosFunctionName(vector, static_cast<std::uint32_t>(std::stoul(cells[1], nullptr, 16))), cells[2])
            << line;
        ++rows;
    }
    // The reference must hold exactly 240 function rows, so a shortened or truncated file fails.
    EXPECT_EQ(rows, 240);
}
