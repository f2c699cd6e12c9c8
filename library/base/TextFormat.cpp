/*
 * Formats printf-style texts into a LineText, filling each conversion's value to its width. The
 * string-view FormatText scans the format on every call and hands each conversion to
 * detail::AppendValue, which writes in place at the cursor or, for widths above kWidestPad, goes
 * to AppendWide here. The ParsedFormat overload uses the pieces split in advance, and falls back
 * to the scan when the format was left unparsed. PutNumber is the out-of-line path for numbers
 * that the header's digit-pair shortcuts do not take.
 */
#include "TextFormat.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// Digits of value in the given base, written backwards from the end of buffer.
template <unsigned base>
std::size_t WriteDigits(std::uint64_t value, char* end)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::size_t count = 0;
    // A do-while, so that 0 still writes one digit, "0".
    do {
        *--end = kDigits[value % base];
        value /= base;
        ++count;
    } while (value != 0);
    return count;
}

// The width counts the sign: -42 at width 5 is "  -42" filled with spaces and "-0042" filled with
// zeros.
void AppendPadded(LineText& out, std::string_view body, bool negative, std::size_t width, bool zeroPad)
{
    const std::size_t used = body.size() + (negative ? 1 : 0);
    const std::size_t pad = width > used ? width - used : 0;
    if (!zeroPad) {
        out.Append(' ', pad);
    }
    if (negative) {
        out.Append('-');
    }
    if (zeroPad) {
        out.Append('0', pad);
    }
    out.Append(body);
}

// Stands in for a conversion with no value left: its number is 0 and, holding no text pointer, its
// text is empty.
constexpr FormatArg kMissing{std::int64_t{0}};

}  // namespace

namespace detail {

template <unsigned base>
char* PutNumber(char* p, std::uint32_t magnitude, bool negative, std::size_t width, bool zeroPad)
{
    // The digits are counted first so that the fill and sign can be placed before the digits are
    // written right to left; 255 in base 16 at width 4 with zeroPad gives count 2, pad 2, then
    // "00ff".
    std::size_t count = 1;
    for (std::uint32_t rest = magnitude / base; rest != 0; rest /= base) {
        ++count;
    }
    const std::size_t used = count + (negative ? 1 : 0);
    const std::size_t pad = width > used ? width - used : 0;
    // The fill is written wide, then the sign and the digits over its end.
    __builtin_memset(p, zeroPad ? '0' : ' ', kWidestPad);
    p += zeroPad ? 0 : pad;
    if (negative) {
        *p++ = '-';
    }
    p += zeroPad ? pad : 0;
    char* const end = p + count;
    char* digit = end;
    do {
        *--digit = "0123456789abcdef"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    return end;
}

// These definitions match the extern template declarations in the header, which lets the inline
// PutValue call them.
template char* PutNumber<10>(char*, std::uint32_t, bool, std::size_t, bool);
template char* PutNumber<16>(char*, std::uint32_t, bool, std::size_t, bool);

// A conversion with a width wider than the room for one: filled a character
// at a time, cut at the end of the buffer.
void AppendWide(LineText& out, const ParsedFormat::Piece& piece, const FormatArg& value)
{
    char digits[24];
    char* const digitsEnd = digits + sizeof digits;
    switch (piece.kind) {
    case ParsedFormat::Kind::Decimal: {
        const auto number = static_cast<std::int32_t>(value.Number());
        const bool negative = number < 0;
        // Negated in 64 bits so that the lowest 32-bit value, -2147483648, has a magnitude that
        // fits.
        const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(number))
                                                 : static_cast<std::uint64_t>(number);
        const std::size_t n = WriteDigits<10>(magnitude, digitsEnd);
        AppendPadded(out, {digitsEnd - n, n}, negative, piece.width, piece.zeroPad);
        break;
    }
    case ParsedFormat::Kind::Hex: {
        const std::size_t n = WriteDigits<16>(static_cast<std::uint32_t>(value.Number()), digitsEnd);
        AppendPadded(out, {digitsEnd - n, n}, false, piece.width, piece.zeroPad);
        break;
    }
    case ParsedFormat::Kind::Text:
        // Texts and characters are filled with spaces only, whatever the 0 flag says.
        AppendPadded(out, value.Text(), false, piece.width, false);
        break;
    case ParsedFormat::Kind::Char: {
        const char c = static_cast<char>(value.Number());
        AppendPadded(out, {&c, 1}, false, piece.width, false);
        break;
    }
    case ParsedFormat::Kind::Literal:
        break;
    }
}

}  // namespace detail

void FormatText(LineText& out, const ParsedFormat& format, std::initializer_list<FormatArg> args)
{
    // A format with more pieces than fit, or with a conversion the parser turned down, is scanned
    // from its text instead.
    if (!format.Parsed()) {
        FormatText(out, format.Text(), args);
        return;
    }
    const FormatArg* const first = args.begin();
    // Conversions past the last given value read kMissing.
    FormatText(out, format, [first, &args](std::size_t i) { return i < args.size() ? first[i] : kMissing; });
}

void FormatText(LineText& out, std::string_view format, std::initializer_list<FormatArg> args)
{
    // Clearing first makes the result replace what out held.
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
        // A lone % at the very end of the format writes nothing.
        if (i >= format.size()) {
            break;
        }
        ParsedFormat::Piece piece;
        if (format[i] == '0') {
            piece.zeroPad = true;
            ++i;
        }
        std::size_t width = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            width = width * 10 + static_cast<std::size_t>(format[i] - '0');
            ++i;
        }
        // A format that ends inside its flag or width digits drops that unfinished conversion.
        if (i >= format.size()) {
            break;
        }
        // Widths above 255 are held as 255; any width above kWidestPad is then written by
        // AppendWide.
        piece.width = static_cast<std::uint8_t>(width < 255 ? width : 255);
        const char conversion = format[i++];
        switch (conversion) {
        case '%':
            out.Append('%');
            continue;
        case 'd': piece.kind = ParsedFormat::Kind::Decimal; break;
        case 'x': piece.kind = ParsedFormat::Kind::Hex; break;
        case 's': piece.kind = ParsedFormat::Kind::Text; break;
        case 'c': piece.kind = ParsedFormat::Kind::Char; break;
        default:
            // Not a conversion this helper knows: keep it as written.
            out.Append('%');
            out.Append(conversion);
            continue;
        }
        // Each conversion takes the next value in order; %% and unknown conversions take none.
        detail::AppendValue(out, piece, arg != argEnd ? *arg++ : kMissing);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
