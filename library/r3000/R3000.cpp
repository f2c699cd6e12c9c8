#include "R3000.h"

#include "../core/TextFormat.h"
#include "R3000Tables.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using kit::Row;
using namespace R3000Tables;

// The fields of an instruction word, taken once before any text is made.
struct Fields {
    explicit Fields(std::uint32_t word)
        : rs((word >> 21) & 0x1F), rt((word >> 16) & 0x1F), rd((word >> 11) & 0x1F), shamt((word >> 6) & 0x1F),
          sel(word & 7), imm(word & 0xFFFF),
          signedImm(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(imm)))),
          target(word & 0x03FFFFFF), code((word >> 6) & 0xFFFFF), operation(word & 0x01FFFFFF),
          unit((word >> 26) & 3)
    {
    }

    std::uint32_t rs;
    std::uint32_t rt;
    std::uint32_t rd;
    std::uint32_t shamt;
    std::uint32_t sel;
    std::uint32_t imm;
    std::uint32_t signedImm;
    std::uint32_t target;
    std::uint32_t code;
    std::uint32_t operation;
    std::uint32_t unit;
};

// Everything a row's comment and note can name, for one word.
struct Values {
    Fields fields;
    std::uint32_t selector;
    std::string_view check = "";
    std::string_view label = "";
    std::uint32_t jumpKey = 0;

    FormatArg operator()(std::uint8_t field) const
    {
        switch (field) {
        case Rs: return fields.rs;
        case Rt:
        case Ft: return fields.rt;
        case Rd:
        case Fs: return fields.rd;
        case Shamt:
        case Fd: return fields.shamt;
        case Code: return fields.code;
        case Operation: return fields.operation;
        case Unit: return fields.unit;
        case Sel: return fields.sel;
        case Imm: return fields.imm;
        case SignedImm: return fields.signedImm;
        case BranchLabel:
        case JumpLabel: return label;
        case JumpKey: return jumpKey;
        case Cop0Name: return R3000::cop0RegisterNames[fields.rd];
        case Check: return check;
        case SelectorLow: return selector & 7;
        case SelectorHigh: return selector >> 3;
        default: break;
        }
        return "";
    }
};

void Format(LineText& out, const ParsedFormat& format, const Codes& args, const Values& values)
{
    FormatText(out, format, [&](std::size_t i) { return values(args[i]); });
}

void SetRegister(Operand& operand, RegisterFile file, std::uint32_t number, Spelling spelling, std::uint32_t unit = 0)
{
    operand.kind = OperandKind::Register;
    operand.file = file;
    operand.number = static_cast<std::uint8_t>(number);
    operand.unit = static_cast<std::uint8_t>(unit);
    operand.spelling = spelling;
}

void SetImmediate(Operand& operand, std::int64_t value, unsigned bits, bool isSigned, Spelling spelling)
{
    operand.kind = OperandKind::Immediate;
    operand.value = value;
    operand.bits = static_cast<std::uint8_t>(bits);
    operand.isSigned = isSigned;
    operand.spelling = spelling;
}

// The register file of a coprocessor's data registers: coprocessor 1's are
// the floating-point registers.
RegisterFile DataFile(std::uint32_t unit)
{
    return unit == 1 ? RegisterFile::Float : unit == 0 ? RegisterFile::Cop0 : RegisterFile::CopData;
}

}  // namespace

R3000::R3000(const RunConfig& config)
    : Decoder(config, kStep), littleEndian(config.littleEndian),
      start(config.complete ? &R3000Tables::kComplete : &R3000Tables::kClassic)
{
}

void R3000::Hunt(const RunConfig&, const FindingSink& found)
{
    Finding finding;
    finding.mnemonic = "";
    finding.operands = "Hunt is not implemented for this core";
    finding.comment = "";
    found(finding);
}

Instruction R3000::DecodeAt(std::int64_t offset) const
{
    Instruction instruction;
    instruction.offset = offset;
    instruction.address = range.AddressOf(offset);
    std::uint32_t word = 0;
    if (!image.Read32(offset, word, littleEndian)) {
        return instruction;
    }
    const kit::Choice choice = DecodeWord(word);
    const Row& row = *choice.row;
    instruction.size = kStep;
    instruction.word = word;
    instruction.selector = choice.selector;
    instruction.meaningfulBits = choice.decidedBits | row.namedBits;
    instruction.row = &row;
    instruction.mnemonic = row.mnemonic;
    instruction.operandsBound = row.operandsBound;
    if (row.reach != kit::Reach::None) {
        // The delay slot is the base of a branch target; a jump stays in the
        // 256 MiB region of the delay slot's address.
        const std::uint32_t delaySlot = instruction.address + 4;
        const Fields fields(word);
        instruction.hasTarget = true;
        instruction.target = row.reach == kit::Reach::Branch ? delaySlot + (fields.signedImm << 2)
                                                             : (delaySlot & 0xF0000000) | (fields.target << 2);
    }
    return instruction;
}

std::uint32_t R3000::SizeAt(std::int64_t offset) const
{
    return image.BytesAt(offset, kStep).size() == kStep ? kStep : 0;
}

void R3000::OperandsOf(const Instruction& instruction, OperandList& operands) const
{
    const Row& row = *instruction.row;
    const Fields fields(instruction.word);
    for (const std::uint8_t field : row.operands) {
        if (field == None) {
            break;
        }
        Operand& operand = operands.Add();
        switch (field) {
        case Rs: SetRegister(operand, RegisterFile::General, fields.rs, Spelling::Register); break;
        case Rt: SetRegister(operand, RegisterFile::General, fields.rt, Spelling::Register); break;
        case Rd: SetRegister(operand, RegisterFile::General, fields.rd, Spelling::Register); break;
        case Fd: SetRegister(operand, RegisterFile::Float, fields.shamt, Spelling::Float); break;
        case Fs: SetRegister(operand, RegisterFile::Float, fields.rd, Spelling::Float); break;
        case Ft: SetRegister(operand, RegisterFile::Float, fields.rt, Spelling::Float); break;
        case FtR: SetRegister(operand, RegisterFile::Float, fields.rt, Spelling::Register); break;
        case Cop0Number: SetRegister(operand, RegisterFile::Cop0, fields.rd, Spelling::Register); break;
        case Cop0Name:
            SetRegister(operand, RegisterFile::Cop0, fields.rd, Spelling::Name);
            operand.name = cop0RegisterNames[fields.rd];
            break;
        case CopRt: SetRegister(operand, DataFile(fields.unit), fields.rt, Spelling::Bracketed, fields.unit); break;
        case CopRd: SetRegister(operand, DataFile(fields.unit), fields.rd, Spelling::Bracketed, fields.unit); break;
        case CopControlRd:
            SetRegister(operand, RegisterFile::CopControl, fields.rd, Spelling::Bracketed, fields.unit);
            break;
        case Shamt: SetImmediate(operand, fields.shamt, 5, false, Spelling::Hex4); break;
        case Sel: SetImmediate(operand, fields.sel, 3, false, Spelling::Decimal); break;
        case Imm: SetImmediate(operand, fields.imm, 16, false, Spelling::Hex4); break;
        case SImm:
            SetImmediate(operand, static_cast<std::int32_t>(fields.signedImm), 16, true, Spelling::Hex4);
            break;
        case Code: SetImmediate(operand, fields.code, 20, false, Spelling::Hex5); break;
        case UnlistedCode: SetImmediate(operand, fields.code, 20, false, Spelling::Unlisted); break;
        case Operation: SetImmediate(operand, fields.operation, 25, false, Spelling::Hex7); break;
        case Mem:
        case MemShort:
            operand.kind = OperandKind::Memory;
            operand.file = RegisterFile::General;
            operand.number = static_cast<std::uint8_t>(fields.rs);
            operand.value = static_cast<std::int32_t>(fields.signedImm);
            operand.bits = 16;
            operand.isSigned = true;
            operand.spelling = field == Mem ? Spelling::MemoryHex4 : Spelling::MemoryHexShort;
            break;
        case BranchLabel:
        case JumpLabel:
            operand.kind = OperandKind::Target;
            operand.value = instruction.target;
            operand.spelling = Spelling::Label;
            break;
        default: break;
        }
    }
}

void R3000::CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const
{
    const Row& row = *instruction.row;
    Values values{Fields(instruction.word), instruction.selector};
    if ((instruction.word & row.checkMask) != 0) {
        values.check = row.warning;
    }
    values.label = targetName;
    values.jumpKey = instruction.target;
    Format(comment, row.comment, row.commentArgs, values);
}

void R3000::NoteOf(const Instruction& instruction, LineText& note) const
{
    const Row& row = *instruction.row;
    if (row.Undecoded()) {
        Format(note, row.note, row.noteArgs, Values{Fields(instruction.word), instruction.selector});
    }
}

kit::Choice R3000::DecodeWord(std::uint32_t word) const
{
    // The all-zero word is the commonest in any image, and NOP in every mode.
    if (word == 0) {
        return {&R3000Tables::kNop, 0, 0xFFFFFFFF};
    }
    return kit::Walk(*start, word);
}

}  // namespace VEDURIZEDUDIVOZIVO
