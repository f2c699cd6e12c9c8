/*
 * Decodes the Jaguar's GPU and DSP RISC words. The constructor picks one of four opcode tables, by
 * core and by whether the machine's names are wanted. DecodeAt walks that table from a word's
 * opcode to its row, reads MOVEI's 32-bit value from the two words behind it, and works out any
 * target. OperandsOf and CommentOf then rebuild operands and comment text from the stored row and
 * word. They dereference instruction.row, which DecodeAt sets only after its reads succeed.
 */
#include "JagRISC.h"

#include "JagRISCTable.h"
#include "base/TextFormat.h"
#include "names/JaguarRegisters.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using kit::Row;
using namespace jagrisc;

// The fields of one instruction, taken from its words before any text is made.
struct Fields {
    // Rm is bits 5-9 and Rn bits 0-4; word 0x08A3 gives rm 5 and rn 3, with opcode 2 (ADDQ).
    explicit Fields(const Instruction& instruction)
        : rm((instruction.word >> 5) & 0x1F), rn(instruction.word & 0x1F), immediate(instruction.immediate)
    {
    }
    unsigned rm;
    unsigned rn;
    std::uint32_t immediate;
};

// Rm read as a 5-bit two's-complement number, -16 to 15.
constexpr int SignedRm(unsigned rm)
{
    // For example, rm 31 reads as -1 and rm 16 as -16.
    return rm < 16 ? static_cast<int>(rm) : static_cast<int>(rm) - 32;
}

// Quick values and long indexes are encoded as 1 to 32, with 0 standing for 32.
constexpr unsigned ZeroMeans32(unsigned rm)
{
    return rm == 0 ? 32 : rm;
}

// Gives the value a comment conversion prints for one field; fields with no case here, such as
// Condition or the operand-only ones, print 0.
FormatArg Argument(std::uint8_t field, const Fields& fields, std::string_view label)
{
    const int signedRm = SignedRm(fields.rm);
    switch (field) {
    case Rn: return static_cast<int>(fields.rn);
    case Rm:
    case Raw: return static_cast<int>(fields.rm);
    case Quick:
    case LongIndex: return static_cast<int>(ZeroMeans32(fields.rm));
    case LongIndexBytes: return static_cast<int>(4 * ZeroMeans32(fields.rm));
    case SignedSign: return signedRm < 0 ? "-" : "";
    case SignedMagnitude: return signedRm < 0 ? -signedRm : signedRm;
    // SHLQ stores 32 minus its count, so rm 30 means a shift left by 2.
    case ShiftLeftCount: return static_cast<int>(32 - fields.rm);
    case Immediate: return fields.immediate;
    case Label: return label;
    default: break;
    }
    return 0;
}

}  // namespace

JagRISC::JagRISC(const RunConfig& config, bool isGpu) : Decoder(config, CoreFamily::Jaguar, kStep)
{
    // Only the Jaguar machine gets the tables whose MOVEI row uses NamedImmediate, so only there
    // does MOVEI's value become a target of kind Value.
    const bool named = config.machine == Machine::Jaguar;
    start = isGpu ? (named ? &jagrisc::kGpuNamedGroup : &jagrisc::kGpuGroup)
                  : (named ? &jagrisc::kDspNamedGroup : &jagrisc::kDspGroup);
}

Instruction JagRISC::DecodeAt(std::int64_t offset) const
{
    Instruction instruction;
    instruction.offset = offset;
    instruction.address = range.AddressOf(offset);
    std::uint16_t word = 0;
    // An unreadable word returns early, before size and row are set.
    if (!image.Read16(offset, word)) {
        return instruction;
    }
    const kit::Choice choice = kit::Walk(*start, word);
    const Row& row = *choice.row;
    // Only rows that use Immediate or NamedImmediate have size 6 (Traits::SizeOf); every other row
    // has size 2.
    if (row.size > 2) {
        // The immediate's low word comes first.
        std::uint16_t low = 0;
        std::uint16_t high = 0;
        if (!image.Read16(offset + 2, low) || !image.Read16(offset + 4, high)) {
            return instruction;
        }
        // Words 0x5678 then 0x1234 give 0x12345678.
        instruction.immediate = (std::uint32_t{high} << 16) | low;
    }
    instruction.size = row.size;
    instruction.word = word;
    instruction.selector = choice.selector;
    // The bits the walk decided, plus the row's named bits, are the ones the listing depends on.
    instruction.meaningfulBits = choice.decidedBits | row.namedBits;
    instruction.row = &row;
    instruction.mnemonic = row.mnemonic;
    if (row.reach != kit::Reach::None) {
        // JR counts in words from the word after it; a MOVEI's value may be
        // the address of a line.
        instruction.hasTarget = true;
        instruction.targetKind = row.reach;
        // For example, at address 0x100 with rm 0x1E (-2), the target is 0x100 + 2 - 4 = 0xFE; the
        // negative step wraps through uint32 and the sum still comes out right.
        instruction.target =
            row.reach == kit::Reach::Value
                ? instruction.immediate
                : instruction.address + 2 + 2 * static_cast<std::uint32_t>(SignedRm((word >> 5) & 0x1F));
    }
    return instruction;
}

std::uint32_t JagRISC::SizeAt(std::int64_t offset) const
{
    std::uint16_t word = 0;
    if (!image.Read16(offset, word)) {
        return 0;
    }
    // Only MOVEI is longer than a word; its size is the same on both cores.
    const std::uint32_t size = jagrisc::kRows[word >> 10].size;
    // A MOVEI cut short by the end of the image gives size 0, not 6.
    return image.BytesAt(offset, size).size() == size ? size : 0;
}

void JagRISC::OperandsOf(const Instruction& instruction, OperandList& operands) const
{
    const Row& row = *instruction.row;
    const Fields fields(instruction);
    // The operand list ends at its first None.
    for (const std::uint8_t field : row.operands) {
        if (field == None) {
            break;
        }
        switch (field) {
        case Rn: operands.Add(Operand::Register(RegisterFile::General, fields.rn)); break;
        case Rm: operands.Add(Operand::Register(RegisterFile::General, fields.rm)); break;
        case Pc: operands.Add(Operand::Register(RegisterFile::Pc, 0)); break;
        case Quick: operands.Add(Operand::Immediate(ZeroMeans32(fields.rm), 5, false)); break;
        case Raw: operands.Add(Operand::Immediate(fields.rm, 5, false)); break;
        case ShiftLeftCount: operands.Add(Operand::Immediate(32 - fields.rm, 5, false)); break;
        case SignedQuick:
            operands.Add(Operand::Immediate(SignedRm(fields.rm), 5, true));
            break;
        case Immediate:
        case NamedImmediate: operands.Add(Operand::Immediate(fields.immediate, 32, false)); break;
        case IndirectRm: operands.Add(Operand::Memory(MemoryShape::Indirect, fields.rm, 0)); break;
        case R14Long:
        case R15Long:
            operands.Add(
                Operand::Memory(MemoryShape::IndexedLongs, field == R14Long ? 14 : 15, 4 * ZeroMeans32(fields.rm)));
            break;
        case R14Index:
        case R15Index:
            // Rm names the index register here rather than a displacement.
            operands.Add(Operand::Memory(MemoryShape::IndexedRegister, field == R14Index ? 14 : 15, 0, 0, false,
                                         static_cast<std::uint8_t>(fields.rm)));
            break;
        case Condition: {
            Operand condition;
            condition.kind = OperandKind::Condition;
            condition.value = fields.rn;
            condition.name = kConditionNames[fields.rn];
            operands.Add(condition);
            break;
        }
        case Label: operands.Add(Operand::Target(instruction.target)); break;
        default: operands.Add(Operand{}); break;
        }
    }
}

void JagRISC::CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const
{
    const Row& row = *instruction.row;
    const Fields fields(instruction);
    // FormatText asks for the value of each conversion i in turn, and row.commentArgs[i] says
    // which field fills it.
    FormatText(comment, row.comment, [&](std::size_t i) { return Argument(row.commentArgs[i], fields, targetName); });
}

void JagRISC::NoteOf(const Instruction&, LineText&) const {}

std::size_t JagRISC::LongestName(const Operand& operand) const
{
    // Worked out once, at compile time, from the condition-name table.
    static constexpr std::size_t kLongestCondition = [] {
        std::size_t longest = 0;
        for (const std::string_view name : kConditionNames) {
            longest = name.size() > longest ? name.size() : longest;
        }
        return longest;
    }();
    return operand.kind == OperandKind::Condition ? kLongestCondition : 0;
}

bool JagRISC::NameValue(const Instruction& instruction, MachineName& named) const
{
    // Only rows that reach a Value, meaning the named-table MOVEI, have their immediate looked up
    // as a hardware name.
    return instruction.targetKind == TargetKind::Value && NameJaguarValue(instruction.immediate, named);
}

}  // namespace VEDURIZEDUDIVOZIVO
