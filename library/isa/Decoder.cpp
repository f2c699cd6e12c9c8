/*
 * Holds the parts every family decoder shares: the image and range come from the run config.
 * Operands, Note and Comment send whole instructions to the family's virtual hooks, and cut-off
 * instructions are handled here.
 */
#include "Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

Decoder::Decoder(const RunConfig& config, CoreFamily family, unsigned step)
    : image(config.image), range(config.range), step(step), family(family)
{
}

std::uint32_t Decoder::SizeAt(std::int64_t offset) const
{
    return DecodeAt(offset).size;
}

void Decoder::MakeIncomplete(Instruction& instruction) const
{
    const std::int64_t offset = instruction.offset;
    // All decoded fields are reset; only the offset and the address recomputed from the range
    // remain.
    instruction = Instruction{};
    instruction.offset = offset;
    instruction.address = range.AddressOf(offset);
}

OperandList Decoder::Operands(const Instruction& instruction) const
{
    OperandList operands;
    if (!instruction.Incomplete()) {
        OperandsOf(instruction, operands);
        return operands;
    }
    // At most kIncompleteBytes (8) of the remaining bytes are named, each as an 8-bit immediate,
    // and the loop stops early once the list is full.
    for (const std::uint8_t byte : image.BytesAt(instruction.offset, kIncompleteBytes)) {
        operands.Add(Operand::Immediate(byte, 8, false));
        if (operands.size() == OperandList::kCapacity) {
            break;
        }
    }
    return operands;
}

void Decoder::Note(const Instruction& instruction, LineText& note) const
{
    note.Clear();
    // An incomplete instruction is left with an empty note.
    if (!instruction.Incomplete()) {
        NoteOf(instruction, note);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
