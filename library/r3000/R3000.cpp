#include "R3000.h"

#include "../Listing.h"
#include "../TextFormat.h"
#include "R3000Tables.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using R3000Tables::Arg;
using R3000Tables::Row;
using R3000Tables::Target;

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

// Everything a row's arguments can name, for one word.
struct Values {
    Fields fields;
    std::uint32_t selector;
    std::string_view check = "";
    std::string_view label = "";
    std::uint32_t jumpKey = 0;

    FormatArg operator()(Arg arg) const
    {
        switch (arg) {
        case Arg::Rs: return fields.rs;
        case Arg::Rt: return fields.rt;
        case Arg::Rd:
        case Arg::Fs: return fields.rd;
        case Arg::Shamt:
        case Arg::Fd: return fields.shamt;
        case Arg::Ft: return fields.rt;
        case Arg::Code: return fields.code;
        case Arg::Operation: return fields.operation;
        case Arg::Unit: return fields.unit;
        case Arg::Sel: return fields.sel;
        case Arg::Imm: return fields.imm;
        case Arg::SignedImm: return fields.signedImm;
        case Arg::BranchLabel:
        case Arg::JumpLabel: return label;
        case Arg::JumpKey: return jumpKey;
        case Arg::Cop0Name: return R3000::cop0RegisterNames[fields.rd];
        case Arg::Check: return check;
        case Arg::SelectorLow: return selector & 7;
        case Arg::SelectorHigh: return selector >> 3;
        case Arg::None: break;
        }
        return "";
    }
};

void Format(LineText& out, const ParsedFormat& format, const R3000Tables::Args& args, const Values& values)
{
    FormatText(out, format, [&](std::size_t i) { return values(args[i]); });
}

}  // namespace

R3000::R3000(LabelTable* labelTable, Listing* listing)
    : Decoder(labelTable, listing, kStep), start(&R3000Tables::kClassic)
{
}

void R3000::Prepare(const RunConfig& config)
{
    littleEndian = config.littleEndian;
    start = config.complete ? &R3000Tables::kComplete : &R3000Tables::kClassic;
}

void R3000::Hunt(const RunConfig& config)
{
    BeginRange(config);
    listing->AddLine(0, "", "Hunt is not implemented for this core", "");
}

Instruction R3000::DecodeAt(std::int64_t offset) const
{
    Instruction instruction;
    instruction.offset = offset;
    std::uint32_t word = 0;
    if (!image.Read32(offset, word, littleEndian)) {
        return instruction;
    }
    const Choice choice = DecodeWord(word);
    const Row& row = *choice.row;
    instruction.size = kStep;
    instruction.word = word;
    instruction.selector = choice.selector;
    instruction.row = &row;
    instruction.mnemonic = row.mnemonic;
    instruction.operandsBound = row.operandsBound;
    if (row.target != Target::None) {
        // The delay slot is the base of a branch target; a jump stays in the
        // 256 MiB region of the delay slot's address.
        const std::uint32_t delaySlot = addressBase + static_cast<std::uint32_t>(offset) + 4;
        const Fields fields(word);
        instruction.hasTarget = true;
        instruction.target = row.target == Target::Branch ? delaySlot + (fields.signedImm << 2)
                                                          : (delaySlot & 0xF0000000) | (fields.target << 2);
    }
    return instruction;
}

std::uint32_t R3000::SizeAt(std::int64_t offset) const
{
    return image.BytesAt(offset, kStep).size() == kStep ? kStep : 0;
}

void R3000::DescribeRow(const Instruction& instruction, std::string_view label, LineText* operands,
                        LineText* comment) const
{
    const Row& row = *static_cast<const Row*>(instruction.row);
    Values values{Fields(instruction.word), instruction.selector};
    if ((instruction.word & row.checkMask) != 0) {
        values.check = row.warning;
    }
    values.label = label;
    values.jumpKey = instruction.target;
    if (operands != nullptr) {
        Format(*operands, row.operands, row.operandArgs, values);
    }
    if (comment != nullptr) {
        Format(*comment, row.comment, row.commentArgs, values);
    }
}

R3000::Choice R3000::DecodeWord(std::uint32_t word) const
{
    // The all-zero word is the commonest in any image, and NOP in every mode.
    if (word == 0) {
        return {&R3000Tables::kNop, 0};
    }
    // From the primary opcode, each row either is the word's or names the
    // field and group that decide further.
    const R3000Tables::Group* group = start;
    for (;;) {
        const std::uint32_t selector = (word >> group->shift) & group->mask;
        const Row& row = group->rows[selector];
        if (row.leaf) {
            return {&row, selector};
        }
        group = row.next;
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
