/*
 * Checks the symbol file reader against the line forms it accepts: name = address assignments with
 * optional key:value comments, nm listings with type letters and optional sizes, and bare
 * address-name lines with an optional ",size". Rows flattens a SymbolTable into tuples of address,
 * name, type letter and size, so a whole table compares with one EXPECT_EQ. Names drops the type
 * and size where only placement matters. A table can be filled by several ParseSymbolFile calls in
 * turn, from a whole string or through a ReadPiece callback, and the tests require both routes to
 * give the same symbols, warnings and errors. Errors arrive as SymbolFileError exceptions whose
 * text names the file, the line and the fault.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "NamesTestSupport.h"
#include "names/SymbolFileReader.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// The fixture directory is rooted at the RIDURU_SOURCE_DIR macro, set when the tests are compiled,
// rather than at the current directory.
const std::filesystem::path kFixtures = std::filesystem::path(RIDURU_SOURCE_DIR) / "tests" / "names" / "fixtures";

// A symbol as the tests compare it: the type as a letter, F, O or '?', and
// the size, or -1 when not given.
using Row = std::tuple<std::uint32_t, std::string, char, std::int64_t>;

// The default bounds span the whole 32-bit address space, so Rows(table) lists every symbol in the
// order Symbols yields them, which later tests require to be address order. Any type other than
// Function or Other becomes '?', and a size is -1 only when hasSize is false, so a given size of 0
// still shows as 0.
std::vector<Row> Rows(const SymbolTable& table, std::uint32_t first = 0, std::uint32_t last = 0xFFFFFFFF)
{
    std::vector<Row> rows;
    for (const Symbol symbol : table.Symbols(first, last)) {
        const char type = symbol.type == SymbolType::Function ? 'F' : symbol.type == SymbolType::Other ? 'O' : '?';
        // The name is copied into a std::string, so each row owns its text.
        rows.emplace_back(symbol.address, std::string(symbol.name), type,
                          symbol.hasSize ? std::int64_t{symbol.size} : -1);
    }
    return rows;
}

// This keeps only address and name, for comparing formats that differ in what type and size they
// carry.
std::vector<std::pair<std::uint32_t, std::string>> Names(const std::vector<Row>& rows)
{
    std::vector<std::pair<std::uint32_t, std::string>> names;
    for (const Row& row : rows) {
        names.emplace_back(std::get<0>(row), std::get<1>(row));
    }
    return names;
}

// Each fixture is parsed under its own file name, and any counted warning fails the test without
// stopping it, since the fixtures hold no repeated addresses.
std::vector<Row> ParseFixture(const std::string& name)
{
    SymbolTable table;
    ParseSymbolFile(riduru_test::ReadFile(kFixtures / name), name, table);
    EXPECT_EQ(table.WarningCount(), 0u) << name;
    return Rows(table);
}

// The message of the error a text raises, read as the file "f.sym".
std::string ErrorOf(const std::string& text)
{
    // A fresh table for each call means a duplicate-name error can only come from within the given
    // text.
    SymbolTable table;
    try {
        ParseSymbolFile(text, "f.sym", table);
    } catch (const SymbolFileError& error) {
        return error.what();
    }
    // This sentinel lets a test check that a text parses without error, as the name-length check
    // at the end of the error test does.
    return "(no error)";
}

}  // namespace

// The three fixtures describe the same six symbols in three formats. Addresses and names must
// agree exactly, while types and sizes are checked separately below, because each format carries
// different parts of them.
TEST(SymbolFile, EachFormatGivesTheSameTable)
{
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {
        {0x80010000, "main"},          {0x80010040, "InitHeap"},     {0x80010060, "VSync_handler"},
        {0x80010080, "jtbl_80010080"}, {0x800A0000, "g_frameCount"}, {0x800A0010, "gpu.buffer"},
    };
    // Each parse also expects zero warnings, through ParseFixture.
    const std::vector<Row> splat = ParseFixture("symbol_addrs.txt");
    const std::vector<Row> nm = ParseFixture("symbols.nm");
    const std::vector<Row> noCash = ParseFixture("symbols.sym");
    EXPECT_EQ(Names(splat), expected);
    EXPECT_EQ(Names(nm), expected);
    EXPECT_EQ(Names(noCash), expected);

    // Types and sizes where each format gives them.
    EXPECT_EQ(splat, (std::vector<Row>{{0x80010000, "main", 'F', 0x40},
                                       {0x80010040, "InitHeap", 'F', 0x20},
                                       {0x80010060, "VSync_handler", 'F', -1},
                                       {0x80010080, "jtbl_80010080", 'O', -1},
                                       {0x800A0000, "g_frameCount", 'O', 4},
                                       {0x800A0010, "gpu.buffer", '?', -1}}));
    // The nm rows carry a type letter for every entry but no sizes; gpu.buffer comes out as 'O'
    // here but '?' from the assignment file.
    EXPECT_EQ(nm, (std::vector<Row>{{0x80010000, "main", 'F', -1},
                                    {0x80010040, "InitHeap", 'F', -1},
                                    {0x80010060, "VSync_handler", 'F', -1},
                                    {0x80010080, "jtbl_80010080", 'O', -1},
                                    {0x800A0000, "g_frameCount", 'O', -1},
                                    {0x800A0010, "gpu.buffer", 'O', -1}}));
    // This format gives sizes where present but never a type, so every row has '?'.
    EXPECT_EQ(noCash, (std::vector<Row>{{0x80010000, "main", '?', 0x40},
                                        {0x80010040, "InitHeap", '?', 0x20},
                                        {0x80010060, "VSync_handler", '?', -1},
                                        {0x80010080, "jtbl_80010080", '?', -1},
                                        {0x800A0000, "g_frameCount", '?', 4},
                                        {0x800A0010, "gpu.buffer", '?', -1}}));
}

TEST(SymbolFile, LineFormsOfEachFormat)
{
    struct Case {
        const char* line;
        Row row;
    };
    // Worked cases: "a = 16 ;//" reads 16 as decimal, so 0x10; "0XfF" takes the prefix and digits
    // in either case; type:func gives 'F' and type:u8 gives 'O', while unknown keys such as
    // segment: and ignore: are passed over. "00000010 00000020 t a" is the nm form with a size
    // after the address, and lowercase t is still a function. "ffffffff80010000" is accepted as
    // 0x80010000 because the upper 32 bits are all ones and bit 31 is set, while
    // "ffffffff00010000" in the error test is refused. The ",1c" size is read as hex 0x1C.
    const Case cases[] = {
        {"a = 0x10;", {0x10, "a", '?', -1}},
        {"  a=0x10", {0x10, "a", '?', -1}},
        {"a = 16 ;//", {0x10, "a", '?', -1}},
        {"a = 0XfF; // size:8 type:func", {0xFF, "a", 'F', 8}},
        {"a = 0x10; // type:u8 defined:true segment:main size:0x1 ignore:true", {0x10, "a", 'O', 1}},
        {"a = 0x10; // just words", {0x10, "a", '?', -1}},
        {"0000000080010000 T a", {0x80010000, "a", 'F', -1}},
        {"00000010 00000020 t a", {0x10, "a", 'F', 0x20}},
        // nm of a 64-bit MIPS toolchain on a 32-bit file: addresses sign extended.
        {"ffffffff80010000 T a", {0x80010000, "a", 'F', -1}},
        {"FFFFFFFF80010000 0000000000000090 T a", {0x80010000, "a", 'F', 0x90}},
        {"00000010 W a", {0x10, "a", 'O', -1}},
        {"00000010 ? a", {0x10, "a", 'O', -1}},
        {"\t00000010\ta", {0x10, "a", '?', -1}},
        {"10 a,1c", {0x10, "a", '?', 0x1C}},
        {"0x10 .a_1", {0x10, ".a_1", '?', -1}},
        {"FFFFFFFF a", {0xFFFFFFFF, "a", '?', -1}},
    };
    for (const Case& c : cases) {
        SymbolTable table;
        // The file name only appears in messages.
        ParseSymbolFile(c.line, "f", table);
        EXPECT_EQ(Rows(table), std::vector<Row>{c.row}) << c.line;
    }
}

// Blank lines with CR, lines marked as comments by //, ; or #, nm lines for undefined symbols (U,
// w) that have no address, lines whose second field is a .dbl: or .asc: tag, and a text that is
// only a byte order mark: each must yield no symbol and no error.
TEST(SymbolFile, LinesWithoutSymbolsArePassedOver)
{
    const char* const texts[] = {
        "",
        "\n\n   \n\t\r\n",
        "// a comment\n; another\n# and another\n  // indented",
        "         U printf\n                 w __gmon_start__",
        "80010000 .dbl:0010\n80010000 .asc:0004",
        "\xEF\xBB\xBF",
    };
    for (const char* text : texts) {
        SymbolTable table;
        ParseSymbolFile(text, "f", table);
        EXPECT_EQ(table.Count(), 0u) << riduru_test::Visible(text);
    }
}

TEST(SymbolFile, BadLinesNameTheFileTheLineAndWhatIsWrong)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The width checks: "180010000" has nine hex digits, one past 0xFFFFFFFF; "00000001000000000"
    // is 17 digits; decimal 4294967296 is 2^32. "-1" is refused as unparsable rather than wrapped.
    // A 16-digit nm address fits only as a sign extension of bit 31, so "fffffffe80010000" is
    // refused even though its low half would fit. A byte outside ASCII is reported by its hex
    // value and shown escaped inside the quoted name.
    const Case cases[] = {
        {"// header\n\nthis is not a symbol", "f.sym:3: no known symbol format: \"this is not a symbol\""},
        {"main", "f.sym:1: no known symbol format: \"main\""},
        {"80010000 main extra", "f.sym:1: no known symbol format: \"80010000 main extra\""},
        {"8001000G main", "f.sym:1: the address \"8001000G\" does not parse"},
        {"-1 main", "f.sym:1: the address \"-1\" does not parse"},
        {"180010000 main", "f.sym:1: the address \"180010000\" does not fit 32 bits"},
        {"00000001000000000 T main", "f.sym:1: the address \"00000001000000000\" does not fit 32 bits"},
        {"ffffffff00010000 T main", "f.sym:1: the address \"ffffffff00010000\" does not fit 32 bits"},
        {"fffffffe80010000 T main", "f.sym:1: the address \"fffffffe80010000\" does not fit 32 bits"},
        {"main = 0xZZ;", "f.sym:1: the address \"0xZZ\" does not parse"},
        {"main = 0x;", "f.sym:1: the address \"0x\" does not parse"},
        {"main = 4294967296;", "f.sym:1: the address \"4294967296\" does not fit 32 bits"},
        {"main = ;", "f.sym:1: no address after '='"},
        {" = 0x10;", "f.sym:1: no name before '='"},
        {"main = 0x10; other = 0x20;", "f.sym:1: unexpected \"other = 0x20;\" after the address"},
        {"main = 0x10; // size:big", "f.sym:1: the size \"big\" does not parse"},
        {"80010000 main,1x", "f.sym:1: the size \"1x\" does not parse"},
        {"80010000 1x T main", "f.sym:1: the size \"1x\" does not parse"},
        {"80010000 foo@bar",
         "f.sym:1: the name \"foo@bar\" is not a valid assembler symbol: '@' is not a letter, digit, '_' or '.'"},
        {"80010000 T 1st", "f.sym:1: the name \"1st\" is not a valid assembler symbol: it starts with a digit"},
        {"my func = 0x10;",
         "f.sym:1: the name \"my func\" is not a valid assembler symbol: byte 0x20 is not a letter, digit, '_' or '.'"},
        {"80010000 caf\xC3\xA9",
         "f.sym:1: the name \"caf\\xc3\\xa9\" is not a valid assembler symbol: byte 0xC3 is not a letter, digit, '_' "
         "or '.'"},
        {"80010000 a$b",
         "f.sym:1: the name \"a$b\" is not a valid assembler symbol: '$' is not a letter, digit, '_' or '.'"},
        {"80010000 ,10", "f.sym:1: no name"},
        {"80010000 main\n80020000 main", "f.sym:2: the name main is given two addresses: 0x80010000 at f.sym:1 and "
                                         "0x80020000 here"},
        // The first error of the file is the one told, though lines are read ahead of their names' checks.
        {"10 a\n20 a\nnot a symbol here", "f.sym:2: the name a is given two addresses: 0x00000010 at f.sym:1 and "
                                          "0x00000020 here"},
        // A name left out for its address still has that one address.
        {"10 a\n10 b\n20 b", "f.sym:3: the name b is given two addresses: 0x00000010 at f.sym:2 and 0x00000020 here"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), c.message) << riduru_test::Visible(c.text);
    }

    // A name of kMaxNameLength + 1 bytes is refused with a message that opens with the quoted name
    // but cuts it short before "... is longer than 65535 characters"; one byte shorter parses with
    // no error.
    const std::string longName(SymbolTable::kMaxNameLength + 1, 'a');
    EXPECT_EQ(ErrorOf("10 " + longName).substr(0, 30), "f.sym:1: the name \"aaaaaaaaaaa");
    EXPECT_NE(ErrorOf("10 " + longName).find("\"... is longer than 65535 characters"), std::string::npos);
    EXPECT_EQ(ErrorOf("10 " + longName.substr(1)), "(no error)");
}

// The table remembers where each name was first given, so an error raised while reading a second
// file can name the first file's line as well as its own.
TEST(SymbolFile, OneNameForTwoAddressesAcrossFilesNamesBothPlaces)
{
    SymbolTable table;
    ParseSymbolFile("80010000 main\n80010040 helper\n", "first.sym", table);
    try {
        ParseSymbolFile("// moved\nhelper = 0x80010080; // type:func\n", "symbol_addrs.txt", table);
        ADD_FAILURE() << "no error";
    } catch (const SymbolFileError& error) {
        EXPECT_STREQ(error.what(), "symbol_addrs.txt:2: the name helper is given two addresses: 0x80010040 at "
                                   "first.sym:2 and 0x80010080 here");
    }
}

TEST(SymbolFile, TheFirstNameOfAnAddressWinsAndTheOthersAreWarnedOf)
{
    SymbolTable table;
    ParseSymbolFile("80010000 main\n80010000 start\n80010000 main\n", "a.sym", table);
    ParseSymbolFile("_start = 0x80010000;\nmain = 0x80010000; // type:func\n", "b.txt", table);
    EXPECT_EQ(Rows(table), (std::vector<Row>{{0x80010000, "main", '?', -1}}));
    EXPECT_EQ(table.Warnings(), (std::vector<std::string>{
                                    "a.sym:2: 0x80010000 is already named main at a.sym:1; start is left out",
                                    "b.txt:1: 0x80010000 is already named main at a.sym:1; _start is left out",
                                }));
    EXPECT_EQ(table.WarningCount(), 2u);

    // Only the first warnings are kept; all are counted.
    SymbolTable many;
    // That is 151 lines at address 0x10, giving one symbol and 150 left-out names, each warned of.
    std::string text = "10 first\n";
    for (int i = 0; i < 150; ++i) {
        text += "10 n" + std::to_string(i) + "\n";
    }
    ParseSymbolFile(text, "m", many);
    // Only kKeptWarnings messages are stored, while WarningCount still counts all 150.
    EXPECT_EQ(many.Warnings().size(), SymbolTable::kKeptWarnings);
    EXPECT_EQ(many.WarningCount(), 150u);
    EXPECT_EQ(many.Count(), 1u);
}

// Symbols arrive out of order and from two calls, yet lookups and ranges see them in address
// order. Find matches exact addresses only, so 0x21 finds nothing. Symbols(first, last) includes
// both ends: 0x10..0x2F gives a and b, 0x11..0x30 gives b and c, and a range whose first exceeds
// its last is empty. The addresses 0 and 0xFFFFFFFF check both edges of the space.
TEST(SymbolFile, LookupsAndRangesInAddressOrder)
{
    SymbolTable table;
    ParseSymbolFile("30 c\n10 a\nFFFFFFFF last\n0 zero\n", "one", table);
    ParseSymbolFile("20 b\n", "two", table);
    EXPECT_EQ(table.Count(), 5u);
    const auto found = table.Find(0x20);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "b");
    EXPECT_FALSE(table.Find(0x21).has_value());
    EXPECT_EQ(table.Find(0xFFFFFFFF)->name, "last");
    EXPECT_EQ(table.Find(0)->name, "zero");

    EXPECT_EQ(Names(Rows(table)), (std::vector<std::pair<std::uint32_t, std::string>>{
                                      {0, "zero"}, {0x10, "a"}, {0x20, "b"}, {0x30, "c"}, {0xFFFFFFFF, "last"}}));
    EXPECT_EQ(Names(Rows(table, 0x10, 0x2F)),
              (std::vector<std::pair<std::uint32_t, std::string>>{{0x10, "a"}, {0x20, "b"}}));
    EXPECT_EQ(table.Symbols(0x11, 0x30).size(), 2u);
    EXPECT_TRUE(table.Symbols(0x31, 0xFFFFFFFE).empty());
    EXPECT_TRUE(table.Symbols(0x30, 0x10).empty());

    const SymbolTable empty;
    EXPECT_FALSE(empty.Find(0).has_value());
    EXPECT_TRUE(empty.Symbols(0, 0xFFFFFFFF).empty());
}

TEST(SymbolFile, ManySymbolsStayFindableWithinTheMemoryBudget)
{
    // Addresses out of order, so the table sorts and re-indexes once.
    constexpr std::uint32_t kCount = 200000;
    std::string text;
    std::size_t nameBytes = 0;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // 7919 is prime and shares no factor with 200000 = 2^6 * 5^5, so (i * 7919) % kCount
        // visits every value 0..199999 once, and every address is distinct and scattered. For
        // example, i = 1 gives 0x80000000 + 31676 = 0x80007BBC. The product stays below 2^32, so
        // the uint32 arithmetic does not wrap.
        const std::uint32_t address = 0x80000000u + ((i * 7919u) % kCount) * 4;
        const std::string name = "func_" + std::to_string(i);
        nameBytes += name.size();
        char line[64];
        // The longest line, for func_199999, is 48 bytes including the newline, well inside the
        // 64-byte buffer.
        std::snprintf(line, sizeof line, "%s = 0x%08X; // type:func size:0x4\n", name.c_str(), address);
        text += line;
    }
    SymbolTable table;
    ParseSymbolFile(text, "big", table);
    ASSERT_EQ(table.Count(), kCount);
    // Every 997th symbol is sampled, each found by the address it was given.
    for (std::uint32_t i = 0; i < kCount; i += 997) {
        const auto symbol = table.Find(0x80000000u + ((i * 7919u) % kCount) * 4);
        ASSERT_TRUE(symbol.has_value());
        EXPECT_EQ(symbol->name, "func_" + std::to_string(i));
    }
    std::uint32_t previous = 0;
    std::size_t seen = 0;
    for (const Symbol symbol : table.Symbols(0, 0xFFFFFFFF)) {
        // Strictly rising addresses show that the walk is sorted and holds no address twice.
        EXPECT_TRUE(seen == 0 || symbol.address > previous);
        previous = symbol.address;
        ++seen;
    }
    EXPECT_EQ(seen, kCount);
    // 64 bytes a symbol besides the names, and the last block of names.
    EXPECT_LE(table.HeldBytes(), 64 * std::size_t{kCount} + nameBytes + (std::size_t{1} << 20));
}

// A file read a piece at a time gives the table, warnings and errors its
// whole text gives: lines across pieces, a byte order mark, CR LF, a line
// longer than a piece, and an error far into the file with its line number.
TEST(SymbolFile, PiecesGiveWhatTheWholeTextGives)
{
    // Lines alternate between the assignment form (even i) and the nm form (odd i), with f_i at
    // 0x80000000 + 4 * i, so both formats meet piece boundaries.
    const auto lines = [](std::size_t count, std::string_view ending) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            char line[96];
            if (i % 2 != 0) {
                std::snprintf(line, sizeof line, "%08zX T f_%zu", 0x80000000 + 4 * i, i);
            } else {
                std::snprintf(line, sizeof line, "f_%zu = 0x%08zX; // type:func", i, 0x80000000 + 4 * i);
            }
            text += line;
            text += ending;
        }
        return text;
    };
    // This name is longer than one piece, so the reader has to carry a single line across more
    // than one read.
    const std::string longName(kSymbolPieceBytes + 100, 'n');
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"lines across pieces", lines(120000, "\n")},
        {"byte order mark and CR LF", "\xEF\xBB\xBF" + lines(90000, "\r\n")},
        {"no line feed at the end", lines(70000, "\n") + "10 last"},
        {"a line longer than a piece", lines(10, "\n") + "4 " + longName + "\n" + lines(3, "\n")},
        {"a name twice", lines(80000, "\n") + "8 f_2\n"},
        {"an error far in", lines(100000, "\n") + "\n\n# comment\nnot a symbol line at all\n" + lines(5, "\n")},
        {"empty", ""},
        {"blank lines only", std::string(kSymbolPieceBytes * 2 + 5, '\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SymbolTable whole;
        std::string wholeError;
        try {
            ParseSymbolFile(c.text, "f.sym", whole);
        } catch (const SymbolFileError& error) {
            wholeError = error.what();
        }
        SymbolTable pieces;
        std::string piecesError;
        std::size_t reads = 0;
        // Each request must stay inside the text and be no larger than kSymbolPieceBytes. A failed
        // ASSERT here returns from the lambda alone, but the failure is still recorded against the
        // test.
        const ReadPiece read = [&](std::uint64_t at, char* into, std::size_t count) {
            ASSERT_LE(at + count, c.text.size());
            ASSERT_LE(count, kSymbolPieceBytes);
            std::memcpy(into, c.text.data() + at, count);
            ++reads;
        };
        try {
            ParseSymbolFile(c.text.size(), read, "f.sym", pieces);
        } catch (const SymbolFileError& error) {
            piecesError = error.what();
        }
        // The error text, with its line number, must match exactly, and an empty string on both
        // sides means neither route raised.
        EXPECT_EQ(piecesError, wholeError);
        EXPECT_EQ(Rows(pieces), Rows(whole));
        EXPECT_EQ(pieces.Warnings(), whole.Warnings());
        EXPECT_EQ(pieces.WarningCount(), whole.WarningCount());
        // Any text longer than one piece must take at least four reads; shorter texts have no
        // minimum.
        EXPECT_GE(reads, c.text.size() > kSymbolPieceBytes ? 4u : 0u);
    }
}

// Lookups in address order, as a listing makes them, with a lookup elsewhere
// between them, and from two tables in turn, find what the index finds.
TEST(SymbolFile, LookupsInOrderAndOutOfOrderAgree)
{
    SymbolTable first;
    SymbolTable second;
    // The first table has a gap after 0x10C and nothing past 0x200; the second holds only 0x104
    // and 0x108, under different names.
    ParseSymbolFile("100 a\n104 b\n108 c\n10C d\n200 far\n", "one", first);
    ParseSymbolFile("104 B\n108 C\n", "two", second);
    // The walk goes up in order, jumps ahead to 0x200, comes back, misses between symbols at 0x10A
    // and past the end at 0x300, and goes back down. After each step on the first table comes a
    // lookup on the second, so any order of calls across the two tables is covered.
    const std::pair<std::uint32_t, const char*> walk[] = {
        {0x100, "a"}, {0x104, "b"}, {0x200, "far"}, {0x108, "c"}, {0x10A, nullptr}, {0x10C, "d"},
        {0x104, "b"}, {0x100, "a"}, {0x300, nullptr}, {0x108, "c"},
    };
    for (const auto& [address, name] : walk) {
        SCOPED_TRACE(address);
        const auto found = first.Find(address);
        EXPECT_EQ(found.has_value(), name != nullptr);
        if (found && name != nullptr) {
            EXPECT_EQ(found->name, name);
        }
        const auto other = second.Find(address);
        // The second table answers only at 0x104 and 0x108; any other address must find nothing
        // there.
        EXPECT_EQ(other ? std::string(other->name) : "", address == 0x104 ? "B" : address == 0x108 ? "C" : "");
    }
}
