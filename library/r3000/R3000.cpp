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
          target(word & 0x03FFFFFF)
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
        case Arg::Rd: return fields.rd;
        case Arg::Shamt: return fields.shamt;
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

R3000::R3000(LabelTable* labelTable, Listing* listing) : Decoder(labelTable, listing, kStep) {}

void R3000::Prepare(const RunConfig& config)
{
    littleEndian = config.littleEndian;
    complete = config.complete;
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
    switch (word >> 26) {
    case 0: return DecodeSpecial(word);
    case 1: return DecodeRegimm(word);
    case 16: return DecodeCop0(word);
    case 17: return DecodeCop1(word);
    default: return DecodePrimary(word);
    }
}

R3000::Choice R3000::DecodePrimary(std::uint32_t word) const
{
    return {&R3000Tables::kPrimary[word >> 26], word >> 26};
}

R3000::Choice R3000::DecodeSpecial(std::uint32_t word) const
{
    return {&R3000Tables::kSpecial[word & 0x3F], word & 0x3F};
}

R3000::Choice R3000::DecodeRegimm(std::uint32_t word) const
{
    const std::uint32_t rt = (word >> 16) & 0x1F;
    return {&R3000Tables::kRegimm[rt], rt};
}

R3000::Choice R3000::DecodeCop0(std::uint32_t word) const
{
    const std::uint32_t rs = (word >> 21) & 0x1F;
    if (rs == 16) {
        return DecodeCop0Function(word);
    }
    // MFC0 and MTC0 give the register by number and sel when sel is not 0.
    if ((rs == 0 || rs == 4) && (word & 7) != 0) {
        return {&R3000Tables::kCop0Selected[rs / 4], rs};
    }
    return {&R3000Tables::kCop0[rs], rs};
}

R3000::Choice R3000::DecodeCop0Function(std::uint32_t word) const
{
    return {&R3000Tables::kCop0Function[word & 0x3F], word & 0x3F};
}

R3000::Choice R3000::DecodeCop1(std::uint32_t word) const
{
    const std::uint32_t rs = (word >> 21) & 0x1F;
    return {&R3000Tables::kCop1[rs], rs};
}

}  // namespace VEDURIZEDUDIVOZIVO
