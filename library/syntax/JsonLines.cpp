// JSON lines: one object a line for scripts, with the classic listing's texts
// in fields of their own and the operands typed.
#include <array>
#include <cstdint>
#include <cstring>

#include "Writing.h"
#include "names/PlayStation.h"
#include "Syntaxes.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using writing::Put;
using writing::PutDecimal;

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes a JSON string cannot hold as they are: quotes, backslashes, and
// everything outside printable ASCII, so that a line is valid JSON whatever
// its texts hold.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        // 0x7F and above count as escaped, so each byte of a multi-byte UTF-8 sequence is escaped
        // on its own and reads back as a code point from U+0080 to U+00FF.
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
    // Sets a lane's high bit when the lane is below n, for n up to 0x80: subtracting n borrows
    // into the high bit, and & ~x drops lanes whose own high bit was set. Borrows start only at a
    // lane below n, so the word's true or false answer holds even where a borrow reaches a
    // neighbouring lane.
    const auto below = [](std::uint64_t x, std::uint64_t n) { return (x - n * kOnes) & ~x & kHighs; };
    // A lane is zero exactly when it equalled the byte it was XORed with, so zero(bytes ^ ('"' *
    // kOnes)) finds a quote.
    const auto zero = [&below](std::uint64_t x) { return below(x, 1); };
    const std::uint64_t control = below(bytes, 0x20);
    // Adding 1 to each lane sets the high bit of 0x7F, and OR with the bytes catches 0x80 to 0xFF.
    // A carry only leaves a lane of 0xFF, which is flagged already. Example: 0x7E + 1 = 0x7F stays
    // clear, 0x7F + 1 = 0x80 is caught.
    const std::uint64_t high = ((bytes + (0x7F - 0x7E) * kOnes) | bytes) & kHighs;
    return (control | high | zero(bytes ^ ('"' * kOnes)) | zero(bytes ^ ('\\' * kOnes))) != 0;
}

bool NeedsEscape(std::string_view text)
{
    std::size_t i = 0;
    // Eight bytes a step through memcpy, which needs no alignment; byte order does not matter
    // because every lane is tested alike. A 13-byte text takes one step here and five bytes in the
    // loop below.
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
    // Texts with nothing to escape are copied whole after the one scan.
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

char* PutSigned(char* out, std::int64_t value)
{
    if (value < 0) {
        *out++ = '-';
        // Negating in unsigned arithmetic covers the lowest value: -2^63 becomes 2^63 with no
        // signed overflow.
        return PutDecimal(out, 0 - static_cast<std::uint64_t>(value));
    }
    return PutDecimal(out, static_cast<std::uint64_t>(value));
}

// An operand object up to its first value, and the register files, by the
// names the Python module gives them.
constexpr std::string_view Opening(OperandKind kind)
{
    // Each opening leaves the object open: a register's ends inside the file string, which
    // PutOperands closes; the others end just before the value.
    switch (kind) {
    case OperandKind::Register: return "{\"kind\":\"register\",\"file\":\"";
    case OperandKind::Immediate: return "{\"kind\":\"immediate\",\"value\":";
    case OperandKind::Memory: return "{\"kind\":\"memory\",\"base\":";
    case OperandKind::Target: return "{\"kind\":\"target\",\"value\":";
    case OperandKind::Condition: return "{\"kind\":\"condition\",\"value\":";
    }
    // A kind outside the cases is written as an immediate.
    return "{\"kind\":\"immediate\",\"value\":";
}

constexpr std::string_view FileName(RegisterFile file)
{
    switch (file) {
    case RegisterFile::General: return "general";
    case RegisterFile::Float: return "float";
    case RegisterFile::Cop0: return "cop0";
    case RegisterFile::CopData: return "cop_data";
    case RegisterFile::CopControl: return "cop_control";
    case RegisterFile::Pc: return "pc";
    case RegisterFile::None: break;
    }
    // None, and any value outside the cases, is written as none.
    return "none";
}

char* PutWidth(char* out, const Operand& operand)
{
    out = Put(out, ",\"bits\":");
    out = PutDecimal(out, operand.bits);
    // Closes the operand object, so it comes last for immediates and displacements.
    return Put(out, operand.isSigned ? ",\"signed\":true}" : ",\"signed\":false}");
}

// The typed operands: what each is, whatever a syntax makes of it. At most
// 8 of about 90 bytes each.
char* PutOperands(char* out, const OperandList& operands)
{
    out = Put(out, ",\"ops\":[");
    bool first = true;
    for (const Operand& operand : operands) {
        // Commas go between objects, none before the first, so an empty list gives [].
        if (!first) {
            *out++ = ',';
        }
        first = false;
        out = Put(out, Opening(operand.kind));
        switch (operand.kind) {
        case OperandKind::Register:
            out = Put(Put(out, FileName(operand.file)), "\",\"number\":");
            out = PutDecimal(out, operand.number);
            // Only coprocessor data and control registers carry a unit.
            if (operand.file == RegisterFile::CopData || operand.file == RegisterFile::CopControl) {
                out = PutDecimal(Put(out, ",\"unit\":"), operand.unit);
            }
            *out++ = '}';
            break;
        case OperandKind::Immediate: out = PutWidth(PutSigned(out, operand.value), operand); break;
        case OperandKind::Memory:
            out = PutDecimal(out, operand.number);
            // An indexed memory operand has an index and no displacement, so no bits or signed
            // fields; otherwise the displacement is written with its width.
            if (operand.index != kNoRegister) {
                out = Put(PutDecimal(Put(out, ",\"index\":"), operand.index), "}");
            } else {
                out = PutWidth(PutSigned(Put(out, ",\"displacement\":"), operand.value), operand);
            }
            break;
        // Targets and conditions carry just a signed value.
        case OperandKind::Target:
        case OperandKind::Condition:
            out = PutSigned(out, operand.value);
            *out++ = '}';
            break;
        }
    }
    *out++ = ']';
    return out;
}

constexpr std::string_view KindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Code: return "code";
    case ItemKind::String: return "string";
    case ItemKind::JumpTable: return "jump table";
    case ItemKind::Data: break;
    }
    return "data";
}

constexpr std::string_view PartName(RefPart part)
{
    switch (part) {
    case RefPart::High: return "hi";
    case RefPart::Low: return "lo";
    case RefPart::Whole: break;
    }
    return "whole";
}

// What the program map says of a line: "kind", "function" (of code) and in
// "symbols" each field that holds an address: its "target", the "symbol"
// that names it, its "part" ("hi", "lo", "whole"), the index into "ops" of
// the operand that holds it, and its "place" where that is not the line's
// address.
char* PutMapFields(char* out, const ListingLine& line, std::uint32_t address)
{
    out = Put(out, ",\"kind\":\"");
    out = Put(out, KindName(line.kind));
    *out++ = '"';
    // A function with an empty name is written as "", unlike symbol and the BIOS name, which
    // become null.
    if (line.function != nullptr) {
        out = PutJsonString(Put(out, ",\"function\":"), line.functionName);
    }
    if (const BiosCall* call = line.biosCall; call != nullptr) {
        BiosCallText title;
        // BiosCallTitle spells the title into the local title buffer before it is escaped.
        out = PutJsonString(Put(out, ",\"bios\":{\"call\":"), BiosCallTitle(call->vector, call->number, title));
        out = PutDecimal(Put(out, ",\"number\":"), call->number);
        out = Put(out, ",\"name\":");
        out = call->name.empty() ? Put(out, "null") : PutJsonString(out, call->name);
        *out++ = '}';
    }
    const Reference* reference = line.reference;
    // Without a reference the line has no symbols field at all.
    if (reference == nullptr) {
        return out;
    }
    // The symbols array holds one object, for the line's one reference.
    out = PutDecimal(Put(out, ",\"symbols\":[{\"target\":"), reference->target);
    out = Put(out, ",\"symbol\":");
    out = line.referenceName.empty() ? Put(out, "null") : PutJsonString(out, line.referenceName);
    out = Put(Put(out, ",\"part\":\""), PartName(reference->part));
    *out++ = '"';
    if (line.instruction != nullptr) {
        // The operand that holds the field: a jump's target, else a memory
        // operand's displacement or an immediate, the last of them.
        const OperandList operands = line.decoder->Operands(*line.instruction);
        int held = -1;
        int index = 0;
        for (const Operand& operand : operands) {
            // Once a Target is held, later memory or immediate operands cannot replace it; a later
            // Target still can.
            const bool heldTarget = held >= 0 && operands[static_cast<std::size_t>(held)].kind == OperandKind::Target;
            if (operand.kind == OperandKind::Target ||
                (!heldTarget && (operand.kind == OperandKind::Memory || operand.kind == OperandKind::Immediate))) {
                // Trace: [register, immediate] holds 1; [target, immediate] holds 0; [register,
                // memory, immediate] holds 2, the last.
                held = index;
            }
            ++index;
        }
        // With no such operand the operand field is left out rather than written as -1.
        if (held >= 0) {
            out = PutDecimal(Put(out, ",\"operand\":"), static_cast<std::uint32_t>(held));
        }
    }
    // address is the line's own, which the caller computes from its offset.
    if (reference->place != address) {
        out = PutDecimal(Put(out, ",\"place\":"), reference->place);
    }
    return Put(out, "}]");
}

class JsonLines : public Syntax {
public:
    using Syntax::Syntax;

    // Writes one JSON object and a newline per line into a single block reserved up front, then
    // commits only the bytes written with Advance.
    void WriteLine(const ListingLine& line, bool labelColumn, OutputBuffer& buffer) const override
    {
        // Every byte of a text may take six in JSON.
        char* const text = buffer.Room(kRoom + 6 * (line.label.size() + line.targetName.size() +
                                                     line.functionName.size() + line.referenceName.size()));
        char* p = text;
        // A region line becomes an object of its own with start, end, variant and confidence, and
        // none of the instruction fields.
        if (line.region != nullptr) {
            p = Put(p, "{\"start\":");
            p = PutDecimal(p, static_cast<std::uint64_t>(line.region->start));
            p = Put(p, ",\"end\":");
            p = PutDecimal(p, static_cast<std::uint64_t>(line.region->end));
            p = Put(p, ",\"variant\":");
            p = PutJsonString(p, line.region->variant);
            p = Put(p, ",\"confidence\":");
            p = PutDecimal(p, static_cast<std::uint64_t>(line.region->confidence));
            // origin and origin_confidence appear together, only when the origin confidence is
            // above zero.
            if (line.region->originConfidence > 0) {
                p = Put(p, ",\"origin\":");
                p = PutDecimal(p, line.region->origin);
                p = Put(p, ",\"origin_confidence\":");
                p = PutDecimal(p, static_cast<std::uint64_t>(line.region->originConfidence));
            }
            p = Put(p, "}\n");
            buffer.Advance(static_cast<std::size_t>(p - text));
            return;
        }
        p = Put(p, "{\"offset\":");
        p = PutDecimal(p, static_cast<std::uint32_t>(line.offset));
        p = Put(p, ",\"address\":");
        // offset is the position in the file; address maps it through the run's range.
        p = PutDecimal(p, range.AddressOf(line.offset));
        if (line.size != 0) {
            p = Put(p, ",\"bytes\":\"");
            for (const std::uint8_t byte : image.BytesAt(line.offset, line.size)) {
                // Each byte takes the two characters at kHexPairs[2 * byte], e.g. byte 0x3C the
                // pair at index 120; a zero-size line has no bytes field.
                std::memcpy(p, &detail::kHexPairs[2 * byte], 2);
                p += 2;
            }
            *p++ = '"';
        }
        // label appears only when the listing has a label column, as null when this line has none.
        if (labelColumn) {
            p = Put(p, ",\"label\":");
            p = line.label.empty() ? Put(p, "null") : PutJsonString(p, line.label);
        }
        p = Put(p, ",\"mnemonic\":");
        p = PutJsonString(p, line.mnemonic);
        p = Put(p, ",\"operands\":");
        p = PutJsonString(p, line.operands);
        p = Put(p, ",\"comment\":");
        p = PutJsonString(p, line.comment);
        // A target is written only when it has a name.
        if (line.hasTarget && !line.targetName.empty()) {
            p = Put(p, ",\"target\":{\"label\":");
            p = PutJsonString(p, line.targetName);
            p = Put(p, ",\"address\":");
            p = PutDecimal(p, line.target);
            *p++ = '}';
        }
        // A machine name for the high part of an address is left out; others go in as register.
        if (line.machineName != nullptr && line.machineName->part != AddressPart::High) {
            p = Put(p, ",\"register\":");
            p = PutJsonString(p, line.machineName->Name());
        }
        if (line.instruction != nullptr) {
            p = PutOperands(p, line.decoder->Operands(*line.instruction));
        }
        // The map's operand index counts the same Operands list that ops is written from, and both
        // are only there when the line has an instruction.
        if (line.map != nullptr) {
            p = PutMapFields(p, line, range.AddressOf(line.offset));
        }
        p = Put(p, "}\n");
        buffer.Advance(static_cast<std::size_t>(p - text));
    }

private:
    // Texts of up to 255 bytes, each of which may take six, the operands and
    // the fields.
    static constexpr std::size_t kRoom = 8192;
};

}  // namespace

// The syntax options are not used by this syntax.
std::unique_ptr<Syntax> CreateJsonLines(const RunConfig& config, const SyntaxOptions&)
{
    return std::make_unique<JsonLines>(config);
}

}  // namespace VEDURIZEDUDIVOZIVO
