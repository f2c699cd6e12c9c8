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

class LineText {
public:
    std::string_view View() const { return {data.data(), length}; }
    std::size_t Length() const { return length; }
    void Clear() { length = 0; }

    // Appends as much of text as still fits below the 99-character cut.
    void Append(std::string_view text);
    void Append(char c)
    {
        if (length < kLineTextCapacity - 1) {
            data[length++] = c;
        }
    }

private:
    std::array<char, kLineTextCapacity> data{};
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
