#pragma once

#include <array>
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

private:
    std::array<char, kLineTextCapacity> data;  // only [0, length) is ever read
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
    struct Piece {
        Kind kind = Kind::Literal;
        std::uint8_t width = 0;
        bool zeroPad = false;
        std::uint8_t start = 0;   // a literal's place in the text
        std::uint8_t length = 0;
    };
    static constexpr std::size_t kMaxPieces = 16;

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
            if (piece.kind == Kind::Literal) {
                total += piece.length;
            } else {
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
        return length == 0 || AddPiece({Kind::Literal, 0, false, static_cast<std::uint8_t>(start),
                                        static_cast<std::uint8_t>(length)});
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
            if (!AddPiece(piece)) {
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
void AppendValue(LineText& out, const ParsedFormat::Piece& piece, const FormatArg& value);
}

// The same with the values given by value(i), the value of the i-th
// conversion: a table row's values are made only as the format asks.
template <typename ValueOf>
void FormatText(LineText& out, const ParsedFormat& format, const ValueOf& value)
{
    out.Clear();
    const std::string_view text = format.Text();
    std::size_t conversion = 0;
    for (std::size_t i = 0; i < format.PieceCount(); ++i) {
        const ParsedFormat::Piece& piece = format.PieceAt(i);
        if (piece.kind == ParsedFormat::Kind::Literal) {
            out.Append(text.substr(piece.start, piece.length));
        } else {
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
