// The classic listing: a line per instruction, tab-separated columns laid out
// for tab stops of 4, the comment column after the longest operands.
#include <cstdint>

#include "../core/TableKit.h"
#include "Syntax.h"
#include "Writing.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using writing::Put;
using writing::PutHex8;
using writing::PutTabs;

using Kind = ParsedFormat::Kind;

constexpr ParsedFormat::Piece kDecimal{Kind::Decimal, 0, false, 0, 0, 0};

constexpr ParsedFormat::Piece Hex(unsigned width)
{
    return {Kind::Hex, static_cast<std::uint8_t>(width), width != 0, 0, 0, 0};
}

// A literal of up to 8 bytes in one move.
template <std::size_t size>
void Literal(LineText& out, const char (&text)[size])
{
    static_assert(size - 1 <= 8);
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        packed |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
    out.AppendPacked(packed, size - 1);
}

void Decimal(LineText& out, std::int64_t value)
{
    detail::AppendValue(out, kDecimal, value);
}

// $ and the value in hexadecimal, at least width digits.
void Dollar(LineText& out, std::uint64_t value, unsigned width)
{
    out.Append('$');
    detail::AppendValue(out, Hex(width), static_cast<std::uint32_t>(value));
}

std::uint64_t FieldBits(const Operand& operand)
{
    const std::uint64_t mask = operand.bits >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << operand.bits) - 1;
    return static_cast<std::uint64_t>(operand.value) & mask;
}

// (Rn, the opening of every memory operand.
void Base(LineText& out, unsigned number)
{
    Literal(out, "(R");
    Decimal(out, number);
}

void Spell(LineText& out, const Operand& operand, std::string_view targetName)
{
    switch (operand.spelling) {
    case Spelling::Register:
        Literal(out, "R");
        Decimal(out, operand.number);
        break;
    case Spelling::Bracketed:
        Literal(out, "R[");
        Decimal(out, operand.number);
        Literal(out, "]");
        break;
    case Spelling::Float:
        Literal(out, "F");
        Decimal(out, operand.number);
        break;
    case Spelling::Name:
    case Spelling::Condition: out.Append(operand.name); break;
    case Spelling::Pc: Literal(out, "PC"); break;
    case Spelling::Hex2: Dollar(out, FieldBits(operand), 2); break;
    case Spelling::Hex4: Dollar(out, FieldBits(operand), 4); break;
    case Spelling::Hex5: Dollar(out, FieldBits(operand), 5); break;
    case Spelling::Hex7: Dollar(out, FieldBits(operand), 7); break;
    case Spelling::HexShort: Dollar(out, FieldBits(operand), 0); break;
    case Spelling::Decimal: Decimal(out, operand.value); break;
    case Spelling::HashHex:
        Literal(out, "#");
        Dollar(out, static_cast<std::uint32_t>(operand.value), 2);
        break;
    case Spelling::HashSignedHex:
        if (operand.value < 0) {
            Literal(out, "#-");
        } else {
            Literal(out, "#");
        }
        Dollar(out, static_cast<std::uint64_t>(operand.value < 0 ? -operand.value : operand.value), 2);
        break;
    case Spelling::MemoryHex4:
    case Spelling::MemoryHexShort:
        Dollar(out, FieldBits(operand), operand.spelling == Spelling::MemoryHex4 ? 4 : 0);
        Base(out, operand.number);
        Literal(out, ")");
        break;
    case Spelling::Indirect:
        Base(out, operand.number);
        Literal(out, ")");
        break;
    case Spelling::IndexedLongs:
        Base(out, operand.number);
        Literal(out, " + ");
        Dollar(out, static_cast<std::uint64_t>(operand.value / 4), 2);
        Literal(out, ")");
        break;
    case Spelling::IndexedRegister:
        Base(out, operand.number);
        Literal(out, " + R");
        Decimal(out, operand.index);
        Literal(out, ")");
        break;
    case Spelling::Label: out.Append(targetName); break;
    case Spelling::Unlisted: break;
    }
}

class ClassicText : public Syntax {
public:
    using Syntax::Syntax;

    bool MeasuresOperands() const override { return true; }

    void WriteLine(const ListingLine& line, bool labelColumn, OutputBuffer& buffer) const override
    {
        char* const text = buffer.Room(kRoom + line.label.size());
        char* p = text;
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
    out.Clear();
    bool first = true;
    for (const Operand& operand : decoder.Operands(instruction)) {
        if ((operand.kind == OperandKind::Condition && operand.value == 0) || operand.spelling == Spelling::Unlisted) {
            continue;  // "always" goes without saying, and an unlisted field is not shown
        }
        if (!first) {
            Literal(out, ", ");
        }
        first = false;
        Spell(out, operand, targetName);
    }
}

void ClassicOperand(const Operand& operand, std::string_view targetName, LineText& out)
{
    out.Clear();
    Spell(out, operand, targetName);
}

void Syntax::Operands(const Decoder& decoder, const Instruction& instruction, std::string_view targetName,
                      LineText& out) const
{
    ClassicOperands(decoder, instruction, targetName, out);
}

std::unique_ptr<Syntax> CreateClassicText(const RunConfig& config, const SyntaxOptions&)
{
    return std::make_unique<ClassicText>(config);
}

}  // namespace VEDURIZEDUDIVOZIVO
