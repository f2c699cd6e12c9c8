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
    // At most this many characters are kept.
    static constexpr std::size_t kLimit = kLineTextCapacity - 1;

    std::string_view View() const { return {data.data(), length}; }
    std::size_t Length() const { return length; }
    void Clear() { length = 0; }

    // Appends as much of text as still fits below the 99-character cut.
    void Append(std::string_view text)
    {
        const std::size_t room = kLimit - length;
        const std::size_t count = text.size() < room ? text.size() : room;
        CopyShort(data.data() + length, text.data(), count);
        length += count;
    }
    void Append(char c)
    {
        if (length < kLimit) {
            data[length++] = c;
        }
    }
    void Append(char c, std::size_t count)
    {
        for (; count > 0 && length < kLimit; --count) {
            data[length++] = c;
        }
    }

    // A literal of up to 8 bytes, packed first byte lowest, in one move.
    void AppendPacked(std::uint64_t packed, std::size_t count);

    // A text is also written at a cursor, which a writer keeps in a register
    // rather than in the length: from any place up to Limit(), kConversionRoom
    // bytes may be written, and End keeps what lies below the cut.
    static constexpr std::size_t kConversionRoom = 48;
    char* Data() { return data.data(); }
    char* Limit() { return data.data() + kLimit; }
    char* Tail() { return data.data() + length; }
    void End(const char* end)
    {
        const auto used = static_cast<std::size_t>(end - data.data());
        length = used < kLimit ? used : kLimit;
    }
    void Commit(std::size_t count)
    {
        length = length + count < kLimit ? length + count : kLimit;
    }

private:
    std::array<char, kLimit + kConversionRoom> data;  // only [0, length) is ever read
    std::size_t length = 0;
};

namespace detail {

// A cursor past the cut goes back to it.
inline char* Cut(char* p, char* limit)
{
    return p < limit ? p : limit;
}

// A literal of up to 8 bytes, packed first byte lowest, at p.
inline char* PutPacked(char* p, std::uint64_t packed, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        __builtin_memcpy(p, &packed, 8);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            p[i] = static_cast<char>(packed >> (8 * i));
        }
    }
    return p + count;
}

// As much of text as fits below limit, from p at or below it.
inline char* PutCut(char* p, char* limit, std::string_view text)
{
    const auto room = static_cast<std::size_t>(limit - p);
    const std::size_t count = text.size() < room ? text.size() : room;
    CopyShort(p, text.data(), count);
    return p + count;
}

}  // namespace detail

inline void LineText::AppendPacked(std::uint64_t packed, std::size_t count)
{
    End(detail::PutPacked(Tail(), packed, count));
}

// One value for a conversion of a format text: a number for %d and %x, a
// text for %s; a number prints as an empty text, a text as the number 0. Two
// words, so that a function gives one back in registers.
class FormatArg {
public:
    constexpr FormatArg(std::int64_t number) : value(number) {}  // NOLINT: implicit on purpose
    constexpr FormatArg(int number) : value(number) {}            // NOLINT
    constexpr FormatArg(std::uint32_t number) : value(number) {}  // NOLINT
    constexpr FormatArg(std::string_view text)                    // NOLINT
        : text(text.data() != nullptr ? text.data() : ""), value(static_cast<std::int64_t>(text.size()))
    {
    }
    constexpr FormatArg(const char* text) : FormatArg(std::string_view(text)) {}  // NOLINT

    constexpr std::int64_t Number() const { return text == nullptr ? value : 0; }
    constexpr std::string_view Text() const
    {
        return text == nullptr ? std::string_view() : std::string_view(text, static_cast<std::size_t>(value));
    }

private:
    const char* text = nullptr;  // null for a number
    std::int64_t value = 0;      // the number, or the text's length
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

// Conversions fill to at most this width in place; a wider one is rare and
// written a character at a time (AppendWide).
inline constexpr std::size_t kWidestPad = 32;

// 0 to 99 in one or two digits.
inline char* PutSmallDecimal(char* p, std::uint32_t number)
{
    const bool one = number < 10;
    __builtin_memcpy(p, &kDecimalPairs[2 * number + (one ? 1 : 0)], 2);
    return p + (one ? 1 : 2);
}

// The low digits hexadecimal digits of number (an even count), a pair at a time.
inline char* PutHexPairs(char* p, std::uint32_t number, unsigned digits)
{
    for (unsigned byte = digits / 2; byte-- > 0;) {
        __builtin_memcpy(p + 2 * byte, &kHexPairs[2 * (number & 0xFF)], 2);
        number >>= 8;
    }
    return p + digits;
}

// A number in base 10 or 16 filled to width (at most kWidestPad) with spaces
// before its sign, or with zeros after it. Out of line: the common numbers
// take the paths above.
template <unsigned base>
char* PutNumber(char* p, std::uint32_t magnitude, bool negative, std::size_t width, bool zeroPad);
extern template char* PutNumber<10>(char*, std::uint32_t, bool, std::size_t, bool);
extern template char* PutNumber<16>(char*, std::uint32_t, bool, std::size_t, bool);

// One conversion of a format text, filled with its value, at p at or below
// limit: at most kConversionRoom bytes, a text cut at limit. Its width is at
// most kWidestPad.
inline char* PutValue(char* p, char* limit, const ParsedFormat::Piece& piece, const FormatArg& value)
{
    switch (piece.kind) {
    case ParsedFormat::Kind::Decimal: {
        const auto number = static_cast<std::int32_t>(value.Number());
        if (piece.width == 0 && static_cast<std::uint32_t>(number) < 100) {
            // Register numbers and the like: one or two digits, no fill.
            return PutSmallDecimal(p, static_cast<std::uint32_t>(number));
        }
        const bool negative = number < 0;
        const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
        return PutNumber<10>(p, magnitude, negative, piece.width, piece.zeroPad);
    }
    case ParsedFormat::Kind::Hex: {
        const auto number = static_cast<std::uint32_t>(value.Number());
        if (piece.zeroPad && (piece.width == 2 || piece.width == 4 || piece.width == 8) &&
            (std::uint64_t{number} >> (4 * piece.width)) == 0) {
            // The usual $%02x, $%04x and %08x: a pair of digits for each byte.
            return PutHexPairs(p, number, piece.width);
        }
        return PutNumber<16>(p, number, false, piece.width, piece.zeroPad);
    }
    case ParsedFormat::Kind::Char:
        __builtin_memset(p, piece.zeroPad ? '0' : ' ', kWidestPad);
        p += piece.width > 1 ? piece.width - 1 : 0;
        *p++ = static_cast<char>(value.Number());
        return p;
    case ParsedFormat::Kind::Text: {
        const std::string_view text = value.Text();
        if (piece.width > text.size()) {
            __builtin_memset(p, ' ', kWidestPad);
            p = Cut(p + (piece.width - text.size()), limit);
        }
        return PutCut(p, limit, text);
    }
    case ParsedFormat::Kind::Literal: break;
    }
    return p;
}

// The same appended to out.
inline void AppendValue(LineText& out, const ParsedFormat::Piece& piece, const FormatArg& value)
{
    if (piece.width > kWidestPad) {
        AppendWide(out, piece, value);
        return;
    }
    out.End(PutValue(out.Tail(), out.Limit(), piece, value));
}

}  // namespace detail

// The same with the values given by value(i), the value of the i-th
// conversion: a table row's values are made only as the format asks. The
// text is written at a cursor, cut back to the limit after every piece.
template <typename ValueOf>
void FormatText(LineText& out, const ParsedFormat& format, const ValueOf& value)
{
    char* p = out.Data();
    char* const limit = out.Limit();
    const char* const text = format.Text().data();
    std::size_t conversion = 0;
    for (std::size_t i = 0; i < format.PieceCount(); ++i) {
        const ParsedFormat::Piece& piece = format.PieceAt(i);
        p = piece.length <= 8 ? detail::PutPacked(p, piece.packed, piece.length)
                              : detail::PutCut(p, limit, {text + piece.start, piece.length});
        p = detail::Cut(p, limit);
        if (piece.kind == ParsedFormat::Kind::Literal) {
            continue;
        }
        if (piece.width > detail::kWidestPad) {
            out.End(p);
            detail::AppendWide(out, piece, value(conversion++));
            p = out.Tail();
        } else {
            p = detail::Cut(detail::PutValue(p, limit, piece, value(conversion++)), limit);
        }
    }
    out.End(p);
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
