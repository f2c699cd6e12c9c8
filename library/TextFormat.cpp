/*
 * Fills a fixed-capacity line text from a printf-like format that knows %d, %x, %s, %c and %%,
 * each with an optional 0 flag and width. One overload walks the pieces of a format parsed
 * beforehand; the other scans the format text and serves formats not parsed. Both clear the text
 * first, take arguments in order, use a zero value when none is left, and drop output beyond the
 * text's capacity.
 */
#include "TextFormat.h"

#include <cstring>

namespace VEDURIZEDUDIVOZIVO {

void LineText::Append(std::string_view text)
{
    // One byte of kLineTextCapacity is never filled; text beyond the room is dropped, so with 3
    // bytes left, "abcdef" adds "abc".
    const std::size_t room = kLineTextCapacity - 1 - length;
    const std::size_t count = text.size() < room ? text.size() : room;
    if (count == 0) {
        return;  // an empty view may carry no address at all
    }
    std::memcpy(data.data() + length, text.data(), count);
    length += count;
}

namespace {

// Digits of value in the given base, written backwards from the end of buffer.
template <unsigned base>
std::size_t WriteDigits(std::uint64_t value, char* end)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::size_t count = 0;
    // A do loop, so a value of 0 still writes "0"; the caller's end must have room for every
    // digit.
    do {
        *--end = kDigits[value % base];
        value /= base;
        ++count;
    } while (value != 0);
    return count;
}

void AppendPadded(LineText& out, std::string_view body, bool negative, std::size_t width, bool zeroPad)
{
    const std::size_t used = body.size() + (negative ? 1 : 0);
    // The width counts the sign: -5 at width 4 gives "-005" with zero padding and "  -5" without.
    const std::size_t pad = width > used ? width - used : 0;
    if (!zeroPad) {
        for (std::size_t i = 0; i < pad; ++i) {
            out.Append(' ');
        }
    }
    if (negative) {
        out.Append('-');
    }
    if (zeroPad) {
        for (std::size_t i = 0; i < pad; ++i) {
            out.Append('0');
        }
    }
    out.Append(body);
}

// One conversion of a format text, filled with its value.
void AppendValue(LineText& out, ParsedFormat::Kind kind, std::size_t width, bool zeroPad, const FormatArg& value)
{
    char digits[24];
    char* const digitsEnd = digits + sizeof digits;
    switch (kind) {
    case ParsedFormat::Kind::Decimal: {
        const auto number = static_cast<std::int32_t>(value.number);
        const bool negative = number < 0;
        // Cut to 32 bits first, then negated in 64 bits, so -2147483648 gives the magnitude
        // 2147483648.
        const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(number))
                                                 : static_cast<std::uint64_t>(number);
        const std::size_t n = WriteDigits<10>(magnitude, digitsEnd);
        AppendPadded(out, {digitsEnd - n, n}, negative, width, zeroPad);
        break;
    }
    case ParsedFormat::Kind::Hex: {
        // The low 32 bits as unsigned, never with a sign: -1 gives "ffffffff".
        const std::size_t n = WriteDigits<16>(static_cast<std::uint32_t>(value.number), digitsEnd);
        AppendPadded(out, {digitsEnd - n, n}, false, width, zeroPad);
        break;
    }
    case ParsedFormat::Kind::Text:
        // A non-text argument for %s adds only the padding; text and char always pad with spaces.
        AppendPadded(out, value.isText ? value.text : std::string_view{}, false, width, false);
        break;
    case ParsedFormat::Kind::Char: {
        const char c = static_cast<char>(value.number);
        AppendPadded(out, {&c, 1}, false, width, false);
        break;
    }
    case ParsedFormat::Kind::Literal:
        break;
    }
}

// Given to a conversion with no argument left, so that extra conversions never read past the list.
constexpr FormatArg kMissing{std::int64_t{0}};

}  // namespace

void FormatText(LineText& out, const ParsedFormat& format, std::initializer_list<FormatArg> args)
{
    // A format not parsed beforehand is scanned as text instead.
    if (!format.Parsed()) {
        FormatText(out, format.Text(), args);
        return;
    }
    out.Clear();
    const FormatArg* arg = args.begin();
    const FormatArg* const argEnd = args.end();
    const std::string_view text = format.Text();
    for (std::size_t i = 0; i < format.PieceCount(); ++i) {
        const ParsedFormat::Piece& piece = format.PieceAt(i);
        if (piece.kind == ParsedFormat::Kind::Literal) {
            out.Append(text.substr(piece.start, piece.length));
            continue;
        }
        AppendValue(out, piece.kind, piece.width, piece.zeroPad, arg != argEnd ? *arg++ : kMissing);
    }
}

void FormatText(LineText& out, std::string_view format, std::initializer_list<FormatArg> args)
{
    out.Clear();
    const FormatArg* arg = args.begin();
    const FormatArg* const argEnd = args.end();

    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.Append(format.substr(i));
            break;
        }
        out.Append(format.substr(i, percent - i));
        i = percent + 1;
        // A trailing '%' is dropped: "ab%" gives "ab".
        if (i >= format.size()) {
            break;
        }
        bool zeroPad = false;
        // Only a leading 0 is the flag: "%08x" pads with zeros to 8, "%8x" with spaces.
        if (format[i] == '0') {
            zeroPad = true;
            ++i;
        }
        std::size_t width = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            width = width * 10 + static_cast<std::size_t>(format[i] - '0');
            ++i;
        }
        // A format ending in a flag or a width, such as "ab%05", ends the output there.
        if (i >= format.size()) {
            break;
        }
        const char conversion = format[i++];
        // %% uses no argument.
        if (conversion == '%') {
            out.Append('%');
            continue;
        }
        ParsedFormat::Kind kind = ParsedFormat::Kind::Literal;
        switch (conversion) {
        case 'd': kind = ParsedFormat::Kind::Decimal; break;
        case 'x': kind = ParsedFormat::Kind::Hex; break;
        case 's': kind = ParsedFormat::Kind::Text; break;
        case 'c': kind = ParsedFormat::Kind::Char; break;
        default:
            // Not a conversion this helper knows: keep it as written.
            out.Append('%');
            // The flag and width are not kept and no argument is used: "%5q" gives "%q".
            out.Append(conversion);
            continue;
        }
        AppendValue(out, kind, width, zeroPad, arg != argEnd ? *arg++ : kMissing);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
