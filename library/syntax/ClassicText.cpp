// The classic listing: a line per instruction, tab-separated columns laid out
// for tab stops of 4, the comment column after the longest operands.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Writing.h"
#include "isa/TableKit.h"
#include "Syntaxes.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using writing::Put;
using writing::PutHex8;
using writing::PutTabs;

using detail::Cut;
using detail::PutCut;
using detail::PutPacked;

constexpr char kHex[] = "0123456789abcdef";

// A literal of up to 8 bytes in one move.
template <std::size_t size>
char* Literal(char* p, const char (&text)[size])
{
    static_assert(size - 1 <= 8);
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        packed |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
    return PutPacked(p, packed, size - 1);
}

// A value as a signed 32-bit decimal number.
char* Decimal(char* p, std::int64_t value)
{
    const auto number = static_cast<std::int32_t>(value);
    if (static_cast<std::uint32_t>(number) < 100) {
        return detail::PutSmallDecimal(p, static_cast<std::uint32_t>(number));
    }
    const bool negative = number < 0;
    const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    return detail::PutNumber<10>(p, magnitude, negative, 0, false);
}

// $ and the value in hexadecimal, at least width digits.
char* Dollar(char* p, std::uint64_t value, unsigned width)
{
    *p++ = '$';
    const auto number = static_cast<std::uint32_t>(value);
    if ((width == 2 || width == 4) && number >> (4 * width) == 0) {
        return detail::PutHexPairs(p, number, width);
    }
    return detail::PutNumber<16>(p, number, false, width, true);
}

std::uint64_t FieldBits(const Operand& operand)
{
    const std::uint64_t mask = operand.bits >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << operand.bits) - 1;
    return static_cast<std::uint64_t>(operand.value) & mask;
}

// (Rn, the opening of every memory operand.
char* Base(char* p, unsigned number)
{
    return Decimal(Literal(p, "(R"), number);
}

// How the classic listing writes an operand.
enum class Spelling : std::uint8_t {
    Register,         // R5
    Bracketed,        // R[5]
    Float,            // F5
    Name,             // the register's or field's name: SR, sf=1
    Pc,               // PC
    Hex2,             // $0a
    Hex4,             // $0124
    Hex5,             // $00124
    Hex7,             // $0000124
    Decimal,          // 2
    HashHex,          // #$0a, #$f1b11e
    HashSignedHex,    // #-$01
    MemoryHex4,       // $0124(R3)
    MemoryHexShort,   // $124(R3)
    Indirect,         // (R5)
    IndexedLongs,     // (R14 + $02): the distance in longs
    IndexedRegister,  // (R14 + R5)
    Label,            // the target's label
    Condition,        // NE, EQ, ...; left out with its comma for "always"
};

// The rows the classic listing writes otherwise than their operands say, by
// their tag: the operand written otherwise and how.
struct Overlaid {
    kit::ClassicTag tag;
    std::uint8_t index;
    Spelling spelling;
};
constexpr Overlaid kOverlay[] = {
    {kit::ClassicTag::ShortDisplacement, 1, Spelling::MemoryHexShort},
    {kit::ClassicTag::FloatAsGeneral, 0, Spelling::Register},
    {kit::ClassicTag::Cop0ByNumber, 1, Spelling::Register},
};

// A field of the R3000's word in hexadecimal, at least 4 digits and as many
// as its bits take; a field of a few bits (a select) in decimal.
Spelling FieldSpelling(unsigned bits)
{
    if (bits <= 3) {
        return Spelling::Decimal;
    }
    return bits <= 16 ? Spelling::Hex4 : bits <= 20 ? Spelling::Hex5 : Spelling::Hex7;
}

// How the classic listing writes operand index of an instruction of family:
// from what the operand is, the row's tag aside.
Spelling SpellingOf(CoreFamily family, const Instruction& instruction, const Operand& operand, std::size_t index)
{
    if (instruction.Incomplete()) {
        return Spelling::Hex2;  // the bytes left in the file
    }
    if (instruction.row != nullptr && instruction.row->classic != kit::ClassicTag::Usual) {
        for (const Overlaid& overlaid : kOverlay) {
            if (overlaid.tag == instruction.row->classic && overlaid.index == index) {
                return overlaid.spelling;
            }
        }
    }
    switch (operand.kind) {
    case OperandKind::Register:
        switch (operand.file) {
        // A floating-point register an operation names is Fn; one a
        // coprocessor's move or load names by its unit is R[n].
        case RegisterFile::Float: return operand.unit == 0 ? Spelling::Float : Spelling::Bracketed;
        case RegisterFile::Pc: return Spelling::Pc;
        case RegisterFile::Cop0:
        case RegisterFile::CopData:
        case RegisterFile::CopControl: return operand.name.empty() ? Spelling::Bracketed : Spelling::Name;
        case RegisterFile::None:
        case RegisterFile::General: break;
        }
        return Spelling::Register;
    case OperandKind::Immediate:
        if (!operand.name.empty()) {
            return Spelling::Name;
        }
        if (family == CoreFamily::Jaguar) {
            return operand.isSigned ? Spelling::HashSignedHex : Spelling::HashHex;
        }
        return FieldSpelling(operand.bits);
    case OperandKind::Memory:
        switch (operand.shape) {
        case MemoryShape::Indirect: return Spelling::Indirect;
        case MemoryShape::IndexedLongs: return Spelling::IndexedLongs;
        case MemoryShape::IndexedRegister: return Spelling::IndexedRegister;
        case MemoryShape::Displacement: break;
        }
        return Spelling::MemoryHex4;
    case OperandKind::Target: return Spelling::Label;
    case OperandKind::Condition: return Spelling::Condition;
    }
    return Spelling::Register;
}

// Both machines have 32 registers in a file: a register's number has at
// most 2 digits.
constexpr std::size_t kRegisterDigits = 2;

// The distance of the Jaguar's (R14 + n) is 1 to 32 longs, a 5-bit field
// with 0 standing for 32: at most 2 digits.
constexpr std::size_t kLongsDigits = 2;

// The most hexadecimal digits of a field of bits bits; a field of no stated
// width is taken for a whole word.
constexpr std::size_t HexDigits(unsigned bits)
{
    return bits == 0 || bits >= 32 ? 8 : (bits + 3) / 4;
}

// The same for a field whose value may also be 2 to the power of its bits
// (a quick value of the Jaguar, where 0 stands for 32).
constexpr std::size_t HexDigitsOrPower(unsigned bits)
{
    return bits == 0 || bits >= 31 ? 8 : (bits + 4) / 4;
}

// The most characters of an operand's value in signed 32-bit decimal.
constexpr std::size_t DecimalLength(const Operand& operand)
{
    if (operand.bits == 0 || operand.bits >= 32) {
        return 11;  // -2147483648
    }
    std::uint64_t largest =
        operand.isSigned ? std::uint64_t{1} << (operand.bits - 1) : (std::uint64_t{1} << operand.bits) - 1;
    std::size_t length = operand.isSigned ? 2 : 1;  // the sign and the last digit
    while (largest >= 10) {
        largest /= 10;
        ++length;
    }
    return length;
}

// The most characters operand can take written as spelling, whatever its
// number or value; a label is counted apart.
std::size_t LongestSpelled(const Decoder& decoder, const Operand& operand, Spelling spelling)
{
    switch (spelling) {
    case Spelling::Register:
    case Spelling::Float: return 1 + kRegisterDigits;
    case Spelling::Bracketed: return 3 + kRegisterDigits;
    case Spelling::Name:
        if (operand.kind == OperandKind::Register) {
            // A coprocessor register by the machine's name, or R[n] where a
            // number has none.
            return std::max(3 + kRegisterDigits, decoder.LongestName(operand));
        }
        return decoder.LongestName(operand);
    case Spelling::Condition: return decoder.LongestName(operand);
    case Spelling::Pc: return 2;
    case Spelling::Hex2: return 1 + std::max<std::size_t>(2, HexDigits(operand.bits));
    case Spelling::Hex4: return 1 + std::max<std::size_t>(4, HexDigits(operand.bits));
    case Spelling::Hex5: return 1 + std::max<std::size_t>(5, HexDigits(operand.bits));
    case Spelling::Hex7: return 1 + std::max<std::size_t>(7, HexDigits(operand.bits));
    case Spelling::Decimal: return DecimalLength(operand);
    case Spelling::HashHex: return 2 + std::max<std::size_t>(2, HexDigitsOrPower(operand.bits));
    case Spelling::HashSignedHex: return 3 + std::max<std::size_t>(2, HexDigits(operand.bits));
    case Spelling::MemoryHex4:
    case Spelling::MemoryHexShort:
        return 1 + std::max<std::size_t>(spelling == Spelling::MemoryHex4 ? 4 : 1, HexDigits(operand.bits)) + 3 +
               kRegisterDigits;
    case Spelling::Indirect: return 3 + kRegisterDigits;
    case Spelling::IndexedLongs: return 7 + kRegisterDigits + std::max<std::size_t>(2, kLongsDigits);
    case Spelling::IndexedRegister: return 7 + 2 * kRegisterDigits;
    case Spelling::Label: return 0;
    }
    return 0;
}

// One operand at p, at or below limit: a name or label is cut at limit, any
// other operand takes a few bytes of the room beyond it.
char* Spell(char* p, char* limit, const Operand& operand, Spelling spelling, std::string_view targetName)
{
    switch (spelling) {
    case Spelling::Register: return Decimal(Literal(p, "R"), operand.number);
    case Spelling::Bracketed: return Literal(Decimal(Literal(p, "R["), operand.number), "]");
    case Spelling::Float: return Decimal(Literal(p, "F"), operand.number);
    case Spelling::Name:
    case Spelling::Condition: return PutCut(p, limit, operand.name);
    case Spelling::Pc: return Literal(p, "PC");
    case Spelling::Hex2: return Dollar(p, FieldBits(operand), 2);
    case Spelling::Hex4: return Dollar(p, FieldBits(operand), 4);
    case Spelling::Hex5: return Dollar(p, FieldBits(operand), 5);
    case Spelling::Hex7: return Dollar(p, FieldBits(operand), 7);
    case Spelling::Decimal: return Decimal(p, operand.value);
    case Spelling::HashHex: return Dollar(Literal(p, "#"), static_cast<std::uint32_t>(operand.value), 2);
    case Spelling::HashSignedHex:
        p = operand.value < 0 ? Literal(p, "#-") : Literal(p, "#");
        return Dollar(p, static_cast<std::uint64_t>(operand.value < 0 ? -operand.value : operand.value), 2);
    case Spelling::MemoryHex4:
    case Spelling::MemoryHexShort:
        p = Dollar(p, FieldBits(operand), spelling == Spelling::MemoryHex4 ? 4 : 0);
        return Literal(Base(p, operand.number), ")");
    case Spelling::Indirect: return Literal(Base(p, operand.number), ")");
    case Spelling::IndexedLongs:
        p = Dollar(Literal(Base(p, operand.number), " + "), static_cast<std::uint64_t>(operand.value / 4), 2);
        return Literal(p, ")");
    case Spelling::IndexedRegister: return Literal(Decimal(Literal(Base(p, operand.number), " + R"), operand.index), ")");
    case Spelling::Label: return PutCut(p, limit, targetName);
    }
    return p;
}

class ClassicText : public Syntax {
public:
    using Syntax::Syntax;

    bool MeasuresOperands() const override { return true; }

    std::size_t OperandsBound(const Decoder& decoder, const Instruction& instruction) const override
    {
        if (instruction.row != nullptr && instruction.row->Undecoded()) {
            return decoder.LongestNote(instruction);
        }
        const OperandList operands = decoder.Operands(instruction);
        const CoreFamily family = decoder.InstructionFamily();
        std::size_t bound = 0;
        std::size_t shown = 0;
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const Operand& operand = operands[i];
            if (operand.hidden) {
                continue;
            }
            // A condition's "always" and its comma are counted all the same.
            bound += shown++ != 0 ? 2 : 0;
            bound += LongestSpelled(decoder, operand, SpellingOf(family, instruction, operand, i));
        }
        return bound;
    }

    void WriteLine(const ListingLine& line, bool labelColumn, OutputBuffer& buffer) const override
    {
        char* const text = buffer.Room(kRoom + line.label.size() + line.functionName.size());
        char* p = text;
        if (line.functionStart && labelColumn) {
            // With the program map: a line of its own names each function
            // and its extent before its first instruction.
            p = Put(Put(p, "; function "), line.functionName);
            p = Put(p, ", ");
            p = PutHex8(p, line.function->start);
            p = Put(p, " to ");
            p = PutHex8(p, line.function->end);
            *p++ = '\n';
        }
        if (!offsetInComment) {
            p = OffsetField(line.offset, p);
        }
        if (labelColumn) {
            p = line.label.empty() ? PutTabs(p, 3) : Put(Put(p, line.label), ":\t");
        }
        p = Put(p, line.mnemonic);
        p = PutTabs(p, line.mnemonic.size() >= 4 ? 2 : 3);
        p = Put(p, line.operands);
        if (!line.comment.empty() || offsetInComment) {
            const auto operandsLength = static_cast<std::int64_t>(line.operands.size());
            std::int64_t fill = (operandsWidth - operandsLength) / 4;
            if (operandsLength % 4 == 0) {
                --fill;
            }
            if (fill > 0) {
                p = PutTabs(p, static_cast<std::size_t>(fill));
            }
            p = Put(p, "\t\t; ");
            if (offsetInComment) {
                p = OffsetField(line.offset, p);
            }
            *p++ = ' ';
            p = Put(p, line.comment);
        }
        *p++ = '\n';
        buffer.Advance(static_cast<std::size_t>(p - text));
    }

private:
    // Texts of up to 255 bytes each, a label apart, and the tabs between.
    static constexpr std::size_t kRoom = 4096;

    // The file offset, or with a base address the address and the offset.
    char* OffsetField(std::int32_t offset, char* p) const
    {
        const auto fileOffset = static_cast<std::uint32_t>(offset);
        if (range.HasBase()) {
            p = PutHex8(p, range.AddressOf(offset));
            p = Put(p, " (");
            p = PutHex8(p, fileOffset);
            return Put(p, ")\t");
        }
        p = PutHex8(p, fileOffset);
        *p++ = '\t';
        return p;
    }
};

}  // namespace

void ClassicOperands(const Decoder& decoder, const Instruction& instruction, std::string_view targetName,
                     LineText& out)
{
    if (instruction.row != nullptr && instruction.row->Undecoded()) {
        decoder.Note(instruction, out);
        return;
    }
    char* p = out.Data();
    char* const limit = out.Limit();
    bool first = true;
    const OperandList operands = decoder.Operands(instruction);
    const CoreFamily family = decoder.InstructionFamily();
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const Operand& operand = operands[i];
        if ((operand.kind == OperandKind::Condition && operand.value == 0) || operand.hidden) {
            continue;  // "always" goes without saying, and a hidden field is not shown
        }
        if (!first) {
            p = Cut(Literal(p, ", "), limit);
        }
        first = false;
        p = Cut(Spell(p, limit, operand, SpellingOf(family, instruction, operand, i), targetName), limit);
    }
    out.End(p);
}

void ClassicOperand(CoreFamily family, const Instruction& instruction, const OperandList& operands, std::size_t index,
                    std::string_view targetName, LineText& out)
{
    const Operand& operand = operands[index];
    out.End(Spell(out.Data(), out.Limit(), operand, SpellingOf(family, instruction, operand, index), targetName));
}

void Syntax::Operands(const Decoder& decoder, const Instruction& instruction, std::string_view targetName,
                      LineText& out) const
{
    ClassicOperands(decoder, instruction, targetName, out);
}

void Syntax::DataOperands(const ListingLine& line, std::string_view& mnemonic, LineText& out) const
{
    out.Clear();
    const auto bytes = image.BytesAt(line.offset, line.size);
    if (line.data == nullptr || bytes.empty()) {
        mnemonic = "DC.B";
        return;
    }
    if (line.kind == ItemKind::String) {
        // The text in quotes, then its NUL and the zeros after it as numbers.
        mnemonic = "DC.B";
        std::size_t text = 0;
        while (text < bytes.size() && bytes[text] != 0) {
            ++text;
        }
        if (text != 0) {
            out.Append('"');
            for (std::size_t i = 0; i < text; ++i) {
                const std::uint8_t byte = bytes[i];
                if (byte == '"' || byte == '\\') {
                    out.Append('\\');
                    out.Append(static_cast<char>(byte));
                } else if (byte == '\n') {
                    out.Append("\\n");
                } else if (byte == '\t') {
                    out.Append("\\t");
                } else if (byte < 0x20 || byte >= 0x7F) {
                    char escaped[5] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF], 0};
                    out.Append(std::string_view(escaped, 4));
                } else {
                    out.Append(static_cast<char>(byte));
                }
            }
            out.Append('"');
        }
        for (std::size_t i = text; i < bytes.size(); ++i) {
            out.Append(i == 0 ? "0" : ",0");
        }
        return;
    }
    if (!line.referenceName.empty()) {
        mnemonic = "DC.L";
        out.Append(line.referenceName);
        return;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t shift = littleEndian ? i : bytes.size() - 1 - i;
        value |= std::uint32_t{bytes[i]} << (8 * shift);
    }
    mnemonic = bytes.size() == 4 ? "DC.L" : bytes.size() == 2 ? "DC.W" : "DC.B";
    char* p = Dollar(out.Data(), value, static_cast<unsigned>(2 * bytes.size()));
    out.End(p);
}

std::unique_ptr<Syntax> CreateClassicText(const RunConfig& config, const SyntaxOptions&)
{
    return std::make_unique<ClassicText>(config);
}

}  // namespace VEDURIZEDUDIVOZIVO
