#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace VEDURIZEDUDIVOZIVO {

// The operands and the comment of a line are each built in a buffer of 100
// bytes, so at most 99 characters of either are kept.
inline constexpr std::size_t kLineTextCapacity = 100;

// Copies count bytes with a few fixed-size moves instead of a library call:
// texts here are short. Reads and writes stay within the count.
inline void CopyShort(char* to, const char* from, std::size_t count)
{
    if (count > 16) {
        for (std::size_t done = 0; done + 16 < count; done += 16) {
            __builtin_memcpy(to + done, from + done, 16);
        }
        // The last 16 bytes, overlapping what is already copied.
        __builtin_memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        // 8 to 16 bytes: two moves that may overlap.
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        __builtin_memcpy(&head, from, 8);
        __builtin_memcpy(&tail, from + count - 8, 8);
        __builtin_memcpy(to, &head, 8);
        __builtin_memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        __builtin_memcpy(&head, from, 4);
        __builtin_memcpy(&tail, from + count - 4, 4);
        __builtin_memcpy(to, &head, 4);
        __builtin_memcpy(to + count - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    }
}

class LineText {
public:
    std::string_view View() const { return {data.data(), length}; }
    std::size_t Length() const { return length; }
    void Clear() { length = 0; }

    // Appends as much of text as still fits below the 99-character cut.
    void Append(std::string_view text)
    {
        const std::size_t room = kLineTextCapacity - 1 - length;
        const std::size_t count = text.size() < room ? text.size() : room;
        CopyShort(data.data() + length, text.data(), count);
        length += count;
    }
    void Append(char c)
    {
        if (length < kLineTextCapacity - 1) {
            data[length++] = c;
        }
    }
    void Append(char c, std::size_t count)
    {
        for (; count > 0 && length < kLineTextCapacity - 1; --count) {
            data[length++] = c;
        }
    }

    // A literal of up to 8 bytes, packed first byte lowest, in one move.
    void AppendPacked(std::uint64_t packed, std::size_t count)
    {
        if constexpr (std::endian::native == std::endian::little) {
            __builtin_memcpy(Tail(), &packed, 8);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                Tail()[i] = static_cast<char>(packed >> (8 * i));
            }
        }
        Commit(count);
    }

    // A converted value is written in place: up to kConversionRoom bytes at
    // Tail(), of which Commit keeps what fits below the cut.
    static constexpr std::size_t kConversionRoom = 48;
    char* Tail() { return data.data() + length; }
    void Commit(std::size_t count)
    {
        length = length + count < kLineTextCapacity - 1 ? length + count : kLineTextCapacity - 1;
    }

private:
    std::array<char, kLineTextCapacity - 1 + kConversionRoom> data;  // only [0, length) is ever read
    std::size_t length = 0;
};

// One value for a conversion of a format text: a number for %d and %x, a
// text for %s.
class FormatArg {
public:
    constexpr FormatArg(std::int64_t number) : number(number) {}  // NOLINT: implicit on purpose
    constexpr FormatArg(int number) : number(number) {}            // NOLINT
    constexpr FormatArg(std::uint32_t number) : number(number) {}  // NOLINT
    constexpr FormatArg(std::string_view text) : text(text), isText(true) {}  // NOLINT
    constexpr FormatArg(const char* text) : text(text), isText(true) {}       // NOLINT

    std::int64_t number = 0;
    std::string_view text;
    bool isText = false;
};

// A printf-style format text split once, when it is made, into runs of
// literal text and conversions, so that formatting a line does not parse it
// again. Tables of constexpr rows hold these, parsed at compile time. A text
// with more pieces than fit is kept unparsed and read the slow way.
class ParsedFormat {
public:
    enum class Kind : std::uint8_t { Literal, Decimal, Hex, Text, Char };
    // A run of literal text, or a conversion with the literal text before it
    // (up to 8 bytes: "R" of "R%d", ", $" of ", $%04x"), so that a format is
    // written in half as many steps.
    struct Piece {
        Kind kind = Kind::Literal;
        std::uint8_t width = 0;
        bool zeroPad = false;
        std::uint8_t start = 0;   // the literal's place in the text
        std::uint8_t length = 0;  // the literal's length
        std::uint64_t packed = 0;  // a literal of up to 8 bytes, first byte lowest
    };
    static constexpr std::size_t kMaxPieces = 8;

    constexpr ParsedFormat(const char* text) : ParsedFormat(std::string_view(text)) {}  // NOLINT: implicit on purpose
    constexpr ParsedFormat(std::string_view text) : text(text) { Parse(); }           // NOLINT

    constexpr std::string_view Text() const { return text; }
    constexpr bool Parsed() const { return parsed; }
    constexpr std::size_t PieceCount() const { return pieceCount; }
    constexpr const Piece& PieceAt(std::size_t i) const { return pieces[i]; }

    // Number of conversions that take a value.
    constexpr std::size_t Conversions() const
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < pieceCount; ++i) {
            count += pieces[i].kind != Kind::Literal ? 1 : 0;
        }
        return count;
    }

    // The longest text this format can give, when the i-th conversion's value
    // prints at most longest(i) characters before its width is applied.
    template <typename Longest>
    constexpr std::size_t LongestText(Longest longest) const
    {
        std::size_t total = 0;
        std::size_t conversion = 0;
        for (std::size_t i = 0; i < pieceCount; ++i) {
            const Piece& piece = pieces[i];
            total += piece.length;
            if (piece.kind != Kind::Literal) {
                const std::size_t value = longest(conversion++);
                total += value > piece.width ? value : piece.width;
            }
        }
        return total;
    }

private:
    constexpr bool AddPiece(const Piece& piece)
    {
        if (pieceCount == kMaxPieces) {
            return false;
        }
        pieces[pieceCount++] = piece;
        return true;
    }

    constexpr bool AddLiteral(std::size_t start, std::size_t length)
    {
        Piece piece{Kind::Literal, 0, false, static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(length)};
        for (std::size_t i = 0; i < length && i < 8; ++i) {
            piece.packed |= std::uint64_t{static_cast<unsigned char>(text[start + i])} << (8 * i);
        }
        return length == 0 || AddPiece(piece);
    }

    constexpr void Parse()
    {
        parsed = false;
        pieceCount = 0;
        if (text.size() > 255) {
            return;
        }
        std::size_t literalStart = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] != '%') {
                ++i;
                continue;
            }
            if (!AddLiteral(literalStart, i - literalStart)) {
                return;
            }
            std::size_t j = i + 1;
            if (j < text.size() && text[j] == '%') {
                // "%%" is a literal percent sign: the second one starts the next run.
                literalStart = j;
                i = j + 1;
                continue;
            }
            Piece piece;
            if (j < text.size() && text[j] == '0') {
                piece.zeroPad = true;
                ++j;
            }
            unsigned width = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                width = width * 10 + static_cast<unsigned>(text[j] - '0');
                ++j;
            }
            if (j >= text.size() || width > 99) {
                return;
            }
            piece.width = static_cast<std::uint8_t>(width);
            switch (text[j]) {
            case 'd': piece.kind = Kind::Decimal; break;
            case 'x': piece.kind = Kind::Hex; break;
            case 's': piece.kind = Kind::Text; break;
            case 'c': piece.kind = Kind::Char; break;
            default: return;  // not a conversion of ours: read the slow way
            }
            const bool follows = pieceCount != 0 && pieces[pieceCount - 1].kind == Kind::Literal &&
                                 pieces[pieceCount - 1].start + pieces[pieceCount - 1].length == i &&
                                 pieces[pieceCount - 1].length <= 8;
            if (follows) {
                // The literal just before becomes the conversion's prefix.
                Piece& prefixed = pieces[pieceCount - 1];
                prefixed.kind = piece.kind;
                prefixed.width = piece.width;
                prefixed.zeroPad = piece.zeroPad;
            } else if (!AddPiece(piece)) {
                return;
            }
            i = j + 1;
            literalStart = i;
        }
        if (!AddLiteral(literalStart, text.size() - literalStart)) {
            return;
        }
        parsed = true;
    }

    std::string_view text;
    std::array<Piece, kMaxPieces> pieces{};
    std::uint8_t pieceCount = 0;
    bool parsed = false;
};

namespace detail {

void AppendWide(LineText& out, const ParsedFormat::Piece& piece, const FormatArg& value);

// The two decimal digits of 0 to 99, and the two hexadecimal digits of every
// byte, so that a number is written a pair of digits at a time.
inline constexpr std::array<char, 200> kDecimalPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();
inline constexpr std::array<char, 512> kHexPairs = [] {
    std::array<char, 512> pairs{};
    for (std::size_t i = 0; i < 256; ++i) {
        pairs[2 * i] = "0123456789abcdef"[i >> 4];
        pairs[2 * i + 1] = "0123456789abcdef"[i & 0xF];
    }
    return pairs;
}();

// One conversion of a format text, filled with its value, written in place.
inline void AppendValue(LineText& out, const ParsedFormat::Piece& piece, const FormatArg& value)
{
    constexpr std::size_t kWidestPad = 32;
    if (piece.width > kWidestPad) {
        AppendWide(out, piece, value);
        return;
    }
    char digits[12];
    std::size_t count = 0;
    bool negative = false;
    switch (piece.kind) {
    case ParsedFormat::Kind::Decimal: {
        const auto number = static_cast<std::int32_t>(value.number);
        if (number >= 0 && number < 100 && piece.width == 0) {
            // Register numbers and the like: one or two digits, no fill.
            const bool one = number < 10;
            __builtin_memcpy(out.Tail(), &kDecimalPairs[2 * static_cast<std::size_t>(number) + (one ? 1 : 0)], 2);
            out.Commit(one ? 1 : 2);
            return;
        }
        negative = number < 0;
        std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
        char reversed[10];
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        for (std::size_t i = 0; i < count; ++i) {
            digits[i] = reversed[count - 1 - i];
        }
        break;
    }
    case ParsedFormat::Kind::Hex: {
        const auto number = static_cast<std::uint32_t>(value.number);
        const unsigned bits = 32 - static_cast<unsigned>(__builtin_clz(number | 1));
        count = (bits + 3) / 4;
        if (piece.zeroPad && (piece.width == 2 || piece.width == 4 || piece.width == 8) && count <= piece.width) {
            // The usual $%02x, $%04x and %08x: a pair of digits for each byte.
            char* to = out.Tail();
            for (std::size_t byte = piece.width / 2; byte-- > 0;) {
                __builtin_memcpy(to + 2 * byte, &kHexPairs[2 * ((number >> (8 * (piece.width / 2 - 1 - byte))) & 0xFF)], 2);
            }
            out.Commit(piece.width);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            digits[count - 1 - i] = "0123456789abcdef"[(number >> (4 * i)) & 0xF];
        }
        break;
    }
    case ParsedFormat::Kind::Char:
        digits[count++] = static_cast<char>(value.number);
        break;
    case ParsedFormat::Kind::Text: {
        const std::string_view text = value.isText ? value.text : std::string_view{};
        if (piece.width > text.size()) {
            out.Append(' ', piece.width - text.size());
        }
        out.Append(text);
        return;
    }
    case ParsedFormat::Kind::Literal:
        return;
    }
    const std::size_t used = count + (negative ? 1 : 0);
    const std::size_t pad = piece.width > used ? piece.width - used : 0;
    char* to = out.Tail();
    // The fill is written wide, then the sign and the digits over its end.
    __builtin_memset(to, piece.zeroPad ? '0' : ' ', kWidestPad);
    std::size_t written = piece.zeroPad ? 0 : pad;
    if (negative) {
        to[written++] = '-';
    }
    if (piece.zeroPad) {
        written += pad;
    }
    CopyShort(to + written, digits, count);
    out.Commit(written + count);
}

}  // namespace detail

// The same with the values given by value(i), the value of the i-th
// conversion: a table row's values are made only as the format asks.
template <typename ValueOf>
void FormatText(LineText& out, const ParsedFormat& format, const ValueOf& value)
{
    out.Clear();
    const char* const text = format.Text().data();
    std::size_t conversion = 0;
    for (std::size_t i = 0; i < format.PieceCount(); ++i) {
        const ParsedFormat::Piece& piece = format.PieceAt(i);
        if (piece.length <= 8) {
            out.AppendPacked(piece.packed, piece.length);
        } else {
            out.Append({text + piece.start, piece.length});
        }
        if (piece.kind != ParsedFormat::Kind::Literal) {
            detail::AppendValue(out, piece, value(conversion++));
        }
    }
}

// printf-style formatting into a line buffer, with the C library's bounded
// semantics: what lies beyond 99 characters is cut. Conversions: %d (the value
// as a signed 32-bit number), %x (as unsigned 32-bit, lower case), %s, %c and
// %%, each with an optional 0 flag and width. A conversion without a value
// prints as 0 or as empty text. The result replaces what out held.
void FormatText(LineText& out, std::string_view format, std::initializer_list<FormatArg> args);
void FormatText(LineText& out, const ParsedFormat& format, std::initializer_list<FormatArg> args);
inline void FormatText(LineText& out, const char* format, std::initializer_list<FormatArg> args)
{
    FormatText(out, std::string_view(format), args);
}

}  // namespace VEDURIZEDUDIVOZIVO
