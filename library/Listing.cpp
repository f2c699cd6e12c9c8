/*
 * Writes each added line as a tab-aligned text line or as one JSON object into room taken from an
 * output buffer. Until WriteTo gives a buffer, AddLine only measures operands, so the widest
 * operands of a first pass place the comment column when the same lines are added again. The
 * helpers in the unnamed namespace write at a char pointer and return the pointer past their
 * output, relying on AddLine having reserved kMaxLineLength + 1 bytes.
 */
#include "Listing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "LabelTable.h"
#include "TextFormat.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// Returning the new position lets calls chain as p = Put(p, ...).
char* Put(char* out, std::string_view text)
{
    CopyShort(out, text.data(), text.size());
    return out + text.size();
}

// Up to 8 tabs in one move (the line's room has more than that to spare),
// more a block at a time.
char* PutTabs(char* out, std::size_t count)
{
    // Writes whole blocks of 8 but returns out + count: PutTabs(p, 3) stores 8 tabs and advances
    // 3, and the 5 extra lie past the line's length or are overwritten.
    for (std::size_t done = 0; done < count; done += 8) {
        std::memcpy(out + done, "\t\t\t\t\t\t\t\t", 8);
    }
    return out + count;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Two hexadecimal digits for every byte value.
constexpr std::array<char, 512> kHexPairs = [] {
    // Byte b's digits sit at 2 * b: 0xa7 gives "a7" at index 334.
    std::array<char, 512> pairs{};
    for (std::size_t i = 0; i < 256; ++i) {
        pairs[2 * i] = kHexDigits[i >> 4];
        pairs[2 * i + 1] = kHexDigits[i & 0xF];
    }
    return pairs;
}();

char* PutHex8(char* out, std::uint32_t value)
{
    // Fills from the last pair backwards, taking the low byte each step, so 0x1234abcd comes out
    // as "1234abcd".
    for (int i = 3; i >= 0; --i) {
        std::memcpy(out + 2 * i, &kHexPairs[2 * (value & 0xFF)], 2);
        value >>= 8;
    }
    return out + 8;
}

char* PutDecimal(char* out, std::uint64_t value)
{
    // Two digits at a time, from the end of a buffer long enough for any value.
    char digits[20];
    // 20 bytes hold every digit of the largest 64-bit value. 1234 writes "34", leaves 12, then
    // writes "12"; 7 becomes the single digit "7", and 0 becomes "0".
    char* start = digits + sizeof digits;
    while (value >= 100) {
        start -= 2;
        std::memcpy(start, &detail::kDecimalPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (value >= 10) {
        start -= 2;
        std::memcpy(start, &detail::kDecimalPairs[2 * value], 2);
    } else {
        *--start = static_cast<char>('0' + value);
    }
    return Put(out, {start, static_cast<std::size_t>(digits + sizeof digits - start)});
}

// Bytes a JSON string cannot hold as they are: quotes, backslashes, and
// everything outside printable ASCII, so that a line is valid JSON whatever
// its texts hold.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        escaped[byte] = byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\';
    }
    return escaped;
}();

// Whether any of 8 bytes needs escaping, all 8 at once: a byte below 0x20,
// above 0x7E, a quote or a backslash.
constexpr bool AnyEscaped(std::uint64_t bytes)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    // below(x, n) sets a high bit when some byte of x is less than n. A borrow can mark a
    // neighbouring byte too, but only when some byte already matched, so only the whole result is
    // used.
    const auto below = [](std::uint64_t x, std::uint64_t n) { return (x - n * kOnes) & ~x & kHighs; };
    const auto zero = [&below](std::uint64_t x) { return below(x, 1); };
    const std::uint64_t control = below(bytes, 0x20);
    // Bytes from 0x80 up have the high bit themselves; adding 1 lifts 0x7F to 0x80.
    const std::uint64_t high = ((bytes + (0x7F - 0x7E) * kOnes) | bytes) & kHighs;
    // XOR turns a byte equal to the quote or the backslash into zero, which zero() finds.
    return (control | high | zero(bytes ^ ('"' * kOnes)) | zero(bytes ^ ('\\' * kOnes))) != 0;
}

bool NeedsEscape(std::string_view text)
{
    std::size_t i = 0;
    // Whole 8-byte blocks first, then the rest byte by byte: a 13-byte text is one block and 5
    // table lookups.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, text.data() + i, 8);
        if (AnyEscaped(bytes)) {
            return true;
        }
    }
    for (; i < text.size(); ++i) {
        if (kEscaped[static_cast<unsigned char>(text[i])]) {
            return true;
        }
    }
    return false;
}

char* PutJsonString(char* out, std::string_view text)
{
    *out++ = '"';
    if (!NeedsEscape(text)) {
        out = Put(out, text);
    } else {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (!kEscaped[byte]) {
                *out++ = c;
            } else if (byte == '"' || byte == '\\') {
                *out++ = '\\';
                *out++ = c;
            } else {
                out = Put(out, "\\u00");
                *out++ = kHexDigits[byte >> 4];
                *out++ = kHexDigits[byte & 0xF];
            }
        }
    }
    *out++ = '"';
    return out;
}

}  // namespace

// The offset field shows the address only when the run has a base address.
Listing::Listing(const LabelTable* labelTable, const RunConfig& config, ListingFormat format)
    : labelTable(labelTable), image(config.image, config.imageOffset), format(format),
      offsetInComment(config.offsetInComment), addressBase(config.AddressBase()), showAddress(config.baseAddress != 0)
{
}

void Listing::WriteTo(OutputBuffer& buffer, std::uint32_t maxOperands)
{
    // maxOperands replaces whatever this listing measured itself.
    out = &buffer;
    maxOperandsLength = maxOperands;
}

void Listing::MeasureOperands(std::size_t length)
{
    // Capped at kMaxTextLength, as AddLine cuts texts, so the maximum stays at most 255.
    maxOperandsLength = std::max<std::uint32_t>(maxOperandsLength,
                                                static_cast<std::uint32_t>(std::min(length, kMaxTextLength)));
}

void Listing::AddLine(std::int32_t offset, std::string_view mnemonic, std::string_view operands,
                      std::string_view comment)
{
    ListingLine line;
    line.offset = offset;
    line.mnemonic = mnemonic;
    line.operands = operands;
    line.comment = comment;
    AddLine(line);
}

void Listing::AddLine(const ListingLine& given)
{
    // A copy, so cutting changes only this line's views, never the caller's line or the bytes
    // themselves.
    ListingLine line = given;
    const auto keep = [](std::string_view& text) {
        if (text.size() > kMaxTextLength) {
            text = text.substr(0, kMaxTextLength);
        }
    };
    keep(line.mnemonic);
    keep(line.operands);
    keep(line.comment);
    // Measuring pass: the observer is not called and nothing is written.
    if (out == nullptr) {
        MeasureOperands(line.operands.size());
        return;
    }
    if (observer) {
        observer(line);
    }
    // One byte past kMaxLineLength leaves room for the line feed; the buffer advances only by the
    // bytes written.
    char* text = out->Room(kMaxLineLength + 1);
    std::size_t length = format == ListingFormat::Text ? WriteText(line, text) : WriteJson(line, text);
    text[length++] = '\n';
    out->Advance(length);
}

std::string Listing::FormatLine(const ListingLine& line) const
{
    char buffer[kMaxLineLength];
    return {buffer, format == ListingFormat::Text ? WriteText(line, buffer) : WriteJson(line, buffer)};
}

std::uint32_t Listing::LabelKey(std::int32_t offset) const
{
    // Wraps in 32 bits, like every key: base 0x1000 and offset 0x20 give 0x1020.
    return labelTable->BaseAddress() + static_cast<std::uint32_t>(offset);
}

std::size_t Listing::FormatOffsetField(std::int32_t offset, char* text) const
{
    char* p = text;
    const auto fileOffset = static_cast<std::uint32_t>(offset);
    // With an address: "00001020 (00000020)" and a tab; without one: "00000020" and a tab.
    if (showAddress) {
        p = PutHex8(p, addressBase + fileOffset);
        p = Put(p, " (");
        p = PutHex8(p, fileOffset);
        p = Put(p, ")\t");
    } else {
        p = PutHex8(p, fileOffset);
        *p++ = '\t';
    }
    return static_cast<std::size_t>(p - text);
}

std::size_t Listing::WriteText(const ListingLine& line, char* text) const
{
    char* p = text;
    if (!offsetInComment) {
        p += FormatOffsetField(line.offset, p);
    }
    if (labelTable != nullptr) {
        const std::size_t length = labelTable->LabelText(LabelKey(line.offset), p);
        // A label gives "LBL000a:" and a tab; no label gives three tabs, so the mnemonic column
        // stays aligned.
        p = length != 0 ? Put(p + length, ":\t") : PutTabs(p, 3);
    }
    p = Put(p, line.mnemonic);
    p = PutTabs(p, line.mnemonic.size() >= 4 ? 2 : 3);
    p = Put(p, line.operands);
    if (!line.comment.empty() || offsetInComment) {
        const auto operandsLength = static_cast<std::int64_t>(line.operands.size());
        // Signed, so operands longer than the measured maximum give a negative fill, which is
        // skipped. With a maximum of 20, operands of 9 give 11 / 4 = 2 tabs; operands of 8 give 12
        // / 4 = 3, less 1, so 2.
        std::int64_t fill = (maxOperandsLength - operandsLength) / 4;
        if (operandsLength % 4 == 0) {
            --fill;
        }
        if (fill > 0) {
            p = PutTabs(p, static_cast<std::size_t>(fill));
        }
        p = Put(p, "\t\t");
        p = Put(p, commentPrefix);
        *p++ = ' ';
        if (offsetInComment) {
            p += FormatOffsetField(line.offset, p);
        }
        *p++ = ' ';
        p = Put(p, line.comment);
    }
    return static_cast<std::size_t>(p - text);
}

std::size_t Listing::WriteJson(const ListingLine& line, char* text) const
{
    char* p = text;
    // A region line is its own object with start, end, variant and confidence only.
    if (line.region != nullptr) {
        p = Put(p, "{\"start\":");
        p = PutDecimal(p, static_cast<std::uint64_t>(line.region->start));
        p = Put(p, ",\"end\":");
        p = PutDecimal(p, static_cast<std::uint64_t>(line.region->end));
        p = Put(p, ",\"variant\":");
        p = PutJsonString(p, line.region->variant);
        p = Put(p, ",\"confidence\":");
        p = PutDecimal(p, static_cast<std::uint64_t>(line.region->confidence));
        *p++ = '}';
        return static_cast<std::size_t>(p - text);
    }
    p = Put(p, "{\"offset\":");
    // The cast prints a negative offset as its unsigned 32-bit value; the address wraps in 32
    // bits.
    p = PutDecimal(p, static_cast<std::uint32_t>(line.offset));
    p = Put(p, ",\"address\":");
    p = PutDecimal(p, addressBase + static_cast<std::uint32_t>(line.offset));
    if (line.size != 0) {
        p = Put(p, ",\"bytes\":\"");
        // Each byte as two lower-case hex digits, so bytes 0x12 0xab give "12ab".
        for (const std::uint8_t byte : image.BytesAt(line.offset, line.size)) {
            std::memcpy(p, &kHexPairs[2 * byte], 2);
            p += 2;
        }
        *p++ = '"';
    }
    char label[LabelTable::kMaxLabelTextLength];
    if (labelTable != nullptr) {
        p = Put(p, ",\"label\":");
        const std::size_t length = labelTable->LabelText(LabelKey(line.offset), label);
        // A line without a label gets JSON null rather than an empty string.
        p = length != 0 ? PutJsonString(p, {label, length}) : Put(p, "null");
    }
    p = Put(p, ",\"mnemonic\":");
    p = PutJsonString(p, line.mnemonic);
    p = Put(p, ",\"operands\":");
    p = PutJsonString(p, line.operands);
    p = Put(p, ",\"comment\":");
    p = PutJsonString(p, line.comment);
    if (line.hasTarget && labelTable != nullptr) {
        // target is already a full key, so LabelKey is not applied; the target object appears only
        // when that key has a label.
        const std::size_t length = labelTable->LabelText(line.target, label);
        if (length != 0) {
            p = Put(p, ",\"target\":{\"label\":");
            p = PutJsonString(p, {label, length});
            p = Put(p, ",\"address\":");
            p = PutDecimal(p, line.target);
            *p++ = '}';
        }
    }
    *p++ = '}';
    return static_cast<std::size_t>(p - text);
}

}  // namespace VEDURIZEDUDIVOZIVO
