#include "SymbolFileReader.h"

#include <unordered_set>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <limits>

#include "base/Escaped.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimStart(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return text.substr(i);
}

std::string_view TrimEnd(std::string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) {
        --n;
    }
    return text.substr(0, n);
}

bool IsCommentLine(std::string_view text)
{
    return text.empty() || text[0] == ';' || text[0] == '#' || text.starts_with("//");
}

enum class Number : std::uint8_t { Ok, Bad, TooWide };

Number ParseDigits(std::string_view text, unsigned base, std::uint32_t& value)
{
    if (text.empty()) {
        return Number::Bad;
    }
    std::uint64_t total = 0;
    bool wide = false;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return Number::Bad;
        }
        total = total * base + digit;
        if (total > 0xFFFFFFFFu) {
            wide = true;
            total = 0x100000000u;  // stays above 32 bits, cannot overflow
        }
    }
    value = static_cast<std::uint32_t>(total);
    return wide ? Number::TooWide : Number::Ok;
}

bool HasHexPrefix(std::string_view text)
{
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// nm and no$ write hexadecimal without a prefix; "0x" is taken too.
Number ParseHex(std::string_view text, std::uint32_t& value)
{
    return ParseDigits(HasHexPrefix(text) ? text.substr(2) : text, 16, value);
}

// nm of a toolchain for 64-bit MIPS writes a 32-bit file's addresses sign
// extended to 16 digits (ffffffff80010000): those are taken as the 32-bit
// address they extend.
Number ParseNmAddress(std::string_view text, std::uint32_t& value)
{
    constexpr std::string_view kExtension = "ffffffff";
    if (text.size() == 16 && std::equal(kExtension.begin(), kExtension.end(), text.begin(),
                                        [](char f, char c) { return c == f || c == 'F'; })) {
        const Number low = ParseDigits(text.substr(8), 16, value);
        return low == Number::Ok && (value & 0x80000000u) == 0 ? Number::TooWide : low;
    }
    return ParseHex(text, value);
}

// splat writes numbers as Python reads them: 0x hexadecimal or decimal.
Number ParseSplatNumber(std::string_view text, std::uint32_t& value)
{
    return HasHexPrefix(text) ? ParseDigits(text.substr(2), 16, value) : ParseDigits(text, 10, value);
}

// The pieces of one line, read with its place known for the messages.
class LineReader {
public:
    LineReader(std::string_view fileName) : fileName(fileName) {}

    std::uint32_t lineNumber = 0;

    // Throws for a name no assembler takes, saying why.
    void CheckName(std::string_view name) const { CheckedName(name); }

    // The symbol on a line, or nothing for a line with none.
    std::optional<Symbol> Read(std::string_view line) const
    {
        line = TrimEnd(TrimStart(line));
        if (IsCommentLine(line)) {
            return std::nullopt;
        }
        if (line.find('=') != std::string_view::npos) {
            return ReadSplat(line);
        }
        std::array<std::string_view, 5> fields;
        std::size_t count = 0;
        for (std::string_view rest = line; !rest.empty() && count < fields.size(); rest = TrimStart(rest)) {
            std::size_t end = 0;
            while (end < rest.size() && !IsBlank(rest[end])) {
                ++end;
            }
            fields[count++] = rest.substr(0, end);
            rest = rest.substr(end);
        }
        if (count == 2) {
            return ReadNoCash(fields[0], fields[1]);
        }
        if (count == 3 && fields[1].size() == 1 && IsNmType(fields[1][0])) {
            return ReadNm(fields[0], {}, fields[1][0], fields[2]);
        }
        if (count == 4 && fields[2].size() == 1 && IsNmType(fields[2][0])) {
            return ReadNm(fields[0], fields[1], fields[2][0], fields[3]);
        }
        Fail("no known symbol format: " + QuoteForMessage(line));
    }

private:
    static bool IsNmType(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '?' || c == '-'; }

    // name = 0xADDR; // type:func size:0x40 ...
    Symbol ReadSplat(std::string_view line) const
    {
        const std::size_t equals = line.find('=');
        const std::string_view name = TrimEnd(line.substr(0, equals));
        if (name.empty()) {
            Fail("no name before '='");
        }
        std::string_view rest = TrimStart(line.substr(equals + 1));
        std::size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != ';' && rest[end] != '/') {
            ++end;
        }
        if (end == 0) {
            Fail("no address after '='");
        }
        Symbol symbol{Address(rest.substr(0, end), ParseSplatNumber), CheckedName(name), 0, false, SymbolType::Unknown};
        rest = TrimStart(rest.substr(end));
        if (!rest.empty() && rest[0] == ';') {
            rest = TrimStart(rest.substr(1));
        }
        if (rest.empty()) {
            return symbol;
        }
        if (!rest.starts_with("//")) {
            Fail("unexpected " + QuoteForMessage(rest) + " after the address");
        }
        // Attributes are key:value words; only type and size matter here.
        for (rest = TrimStart(rest.substr(2)); !rest.empty(); rest = TrimStart(rest)) {
            std::size_t wordEnd = 0;
            while (wordEnd < rest.size() && !IsBlank(rest[wordEnd])) {
                ++wordEnd;
            }
            const std::string_view word = rest.substr(0, wordEnd);
            rest = rest.substr(wordEnd);
            if (word.starts_with("type:")) {
                symbol.type = word.substr(5) == "func" ? SymbolType::Function : SymbolType::Other;
            } else if (word.starts_with("size:")) {
                symbol.size = Size(word.substr(5), ParseSplatNumber);
                symbol.hasSize = true;
            }
        }
        return symbol;
    }

    // ADDR name, ADDR name,SIZE or a directive such as ADDR .dbl:0010; nm
    // writes an undefined symbol as "U name", with no address.
    std::optional<Symbol> ReadNoCash(std::string_view address, std::string_view nameAndSize) const
    {
        if (address == "U" || address == "w" || address == "v") {
            return std::nullopt;
        }
        if (nameAndSize[0] == '.' && nameAndSize.find(':') != std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t comma = nameAndSize.find(',');
        Symbol symbol{Address(address, ParseHex), CheckedName(nameAndSize.substr(0, comma)), 0, false,
                      SymbolType::Unknown};
        if (comma != std::string_view::npos) {
            symbol.size = Size(nameAndSize.substr(comma + 1), ParseHex);
            symbol.hasSize = true;
        }
        return symbol;
    }

    // ADDR T name, or ADDR SIZE T name; T and t mark text, taken for code.
    std::optional<Symbol> ReadNm(std::string_view address, std::string_view size, char type,
                                 std::string_view name) const
    {
        if (type == 'U') {
            return std::nullopt;
        }
        Symbol symbol{Address(address, ParseNmAddress), CheckedName(name), 0, false,
                      type == 'T' || type == 't' ? SymbolType::Function : SymbolType::Other};
        if (!size.empty()) {
            symbol.size = Size(size, ParseHex);
            symbol.hasSize = true;
        }
        return symbol;
    }

    using Parse = Number (*)(std::string_view, std::uint32_t&);

    std::uint32_t Address(std::string_view text, Parse parse) const { return Checked("address", text, parse); }

    std::uint32_t Size(std::string_view text, Parse parse) const { return Checked("size", text, parse); }

    std::uint32_t Checked(const char* what, std::string_view text, Parse parse) const
    {
        std::uint32_t value = 0;
        switch (parse(text, value)) {
        case Number::Ok: return value;
        case Number::Bad: Fail(std::string("the ") + what + " " + QuoteForMessage(text) + " does not parse");
        case Number::TooWide: Fail(std::string("the ") + what + " " + QuoteForMessage(text) + " does not fit 32 bits");
        }
        return value;
    }

    std::string_view CheckedName(std::string_view name) const
    {
        if (name.size() > SymbolTable::kMaxNameLength) {
            Fail("the name " + QuoteForMessage(name) + " is longer than " + std::to_string(SymbolTable::kMaxNameLength) +
                 " characters");
        }
        if (name.empty()) {
            Fail("no name");
        }
        if (name[0] >= '0' && name[0] <= '9') {
            FailName(name, "it starts with a digit");
        }
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (!kSymbolChars[byte]) {
                const char printable[] = {'\'', c, '\'', '\0'};
                const std::string shown = byte > 0x20 && byte < 0x7F ? std::string(printable) : Hex2(byte);
                FailName(name, shown + " is not a letter, digit, '_' or '.'");
            }
        }
        return name;
    }

    static std::string Hex2(unsigned char byte)
    {
        const char text[] = {'b', 'y', 't', 'e', ' ', '0', 'x', "0123456789ABCDEF"[byte >> 4],
                             "0123456789ABCDEF"[byte & 0xF], '\0'};
        return text;
    }

    [[noreturn]] void FailName(std::string_view name, const std::string& why) const
    {
        Fail("the name " + QuoteForMessage(name) + " is not a valid assembler symbol: " + why);
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw SymbolFileError(std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + what);
    }

    std::string_view fileName;
};

}  // namespace

void CheckGivenName(std::string_view name, std::string_view source, std::uint32_t line)
{
    if (IsAssemblerSymbol(name)) {
        return;
    }
    LineReader reader(source);
    reader.lineNumber = line;
    reader.CheckName(name);
    throw SymbolFileError(std::string(source) + ":" + std::to_string(line) + ": the name " + QuoteForMessage(name) +
                          " is not a valid assembler symbol");
}

namespace {

// Calls visit with each line of text, its line feed left out.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    for (std::size_t start = 0; start < text.size();) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

// Lines that may hold a symbol: room is made for that many at once.
std::size_t CountSymbolLines(std::string_view text)
{
    std::size_t count = 0;
    ForEachLine(text, [&](std::string_view line) { count += IsCommentLine(TrimStart(line)) ? 0 : 1; });
    return count;
}

}  // namespace

// The lines of one file into a table. Symbols wait a few lines between their
// hash and their Add, so that the name slot is fetched meanwhile; their names
// point into the text they were read from, so Flush adds them all before that
// text goes. A bad line adds those before it first: the first error in the
// file is the one reported.
class SymbolFileParser {
public:
    SymbolFileParser(std::string_view fileName, SymbolTable& into)
        : fileName(fileName), into(into), file(into.AddFile(fileName)), reader(fileName)
    {
    }

    void Line(std::string_view line)
    {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        std::optional<Symbol> symbol;
        try {
            if (reader.lineNumber == std::numeric_limits<std::uint32_t>::max()) {
                throw SymbolFileError(std::string(fileName) + ": more than 4294967295 lines");
            }
            ++reader.lineNumber;
            symbol = reader.Read(line);
        } catch (const SymbolFileError&) {
            Flush();
            into.Finish();
            throw;
        }
        if (!symbol) {
            return;
        }
        if (waiting == kAhead) {
            AddOldest();
        }
        const std::uint64_t hash = SymbolTable::HashName(symbol->name);
        into.PrefetchName(hash);
        pending[(oldest + waiting) % kAhead] = {*symbol, hash, reader.lineNumber};
        ++waiting;
    }

    void Flush()
    {
        while (waiting > 0) {
            AddOldest();
        }
    }

    void End()
    {
        Flush();
        into.Finish();
    }

private:
    void AddOldest()
    {
        const Pending& next = pending[oldest];
        oldest = (oldest + 1) % kAhead;
        --waiting;
        into.Add(next.symbol, next.hash, file, next.line);
    }

    struct Pending {
        Symbol symbol;
        std::uint64_t hash;
        std::uint32_t line;
    };
    static constexpr std::size_t kAhead = 8;

    std::string_view fileName;
    SymbolTable& into;
    std::uint16_t file;
    LineReader reader;
    std::array<Pending, kAhead> pending{};
    std::size_t oldest = 0;
    std::size_t waiting = 0;
};

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The lines of a file read piece by piece: each piece's whole lines, the
// rest of its last line carried into the next.
template <typename Visit>
void ForEachLineOfPieces(std::uint64_t size, const ReadPiece& read, Visit& visit)
{
    const auto each = [&visit](std::string_view line) { visit(line); };
    std::string text;
    if (size == 0) {
        // Read all the same: the reader refuses a file whose size says
        // nothing of what it holds (files under /proc).
        char none = 0;
        read(0, &none, 0);
        return;
    }
    std::uint64_t at = 0;
    while (at < size) {
        const std::size_t carried = text.size();
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kSymbolPieceBytes, size - at));
        text.resize(carried + count);
        read(at, text.data() + carried, count);
        if (at == 0 && std::string_view(text).starts_with(kByteOrderMark)) {
            text.erase(0, kByteOrderMark.size());
        }
        at += count;
        if (at < size) {
            const std::size_t lastFeed = text.rfind('\n');
            if (lastFeed == std::string::npos) {
                continue;  // a line longer than a piece: read on
            }
            ForEachLine(std::string_view(text).substr(0, lastFeed + 1), each);
            visit.EndOfPiece();
            text.erase(0, lastFeed + 1);
        } else {
            ForEachLine(text, each);
            visit.EndOfPiece();
        }
    }
}

}  // namespace

void ParseSymbolFile(std::string_view text, std::string_view fileName, SymbolTable& into)
{
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    SymbolFileParser parser(fileName, into);
    into.Reserve(CountSymbolLines(text), text.size());
    ForEachLine(text, [&parser](std::string_view line) { parser.Line(line); });
    parser.End();
}

void ParseSymbolFile(std::uint64_t size, const ReadPiece& read, std::string_view fileName, SymbolTable& into)
{
    SymbolFileParser parser(fileName, into);
    // Room for every symbol line at once: the file is read twice, a piece
    // at a time, and never held whole.
    struct Counter {
        std::size_t count = 0;
        void operator()(std::string_view line) { count += IsCommentLine(TrimStart(line)) ? 0 : 1; }
        void EndOfPiece() {}
    } counter;
    ForEachLineOfPieces(size, read, counter);
    into.Reserve(counter.count, static_cast<std::size_t>(size));
    struct Feeder {
        SymbolFileParser& parser;
        void operator()(std::string_view line) { parser.Line(line); }
        void EndOfPiece() { parser.Flush(); }
    } feeder{parser};
    ForEachLineOfPieces(size, read, feeder);
    parser.End();
}

}  // namespace VEDURIZEDUDIVOZIVO
