#include "R3000.h"

#include "../LabelTable.h"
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
    FormatText(out, format, {values(args[0]), values(args[1]), values(args[2]), values(args[3])});
}

}  // namespace

R3000::R3000(LabelTable* labelTable, Listing* listing) : Decoder(labelTable, listing) {}

void R3000::Disassemble(const RunConfig& config)
{
    const std::int64_t end = BeginRange(config);
    for (std::int64_t offset = config.startOffset; offset < end; offset += 4) {
        currentOffset = static_cast<std::int32_t>(offset);
        if (!DecodeWord()) {
            break;
        }
    }
}

void R3000::Hunt(const RunConfig& config)
{
    BeginRange(config);
    listing->AddLine(0, "", "Hunt is not implemented for this core", "");
}

bool R3000::DecodeWord()
{
    std::uint32_t word = 0;
    if (!image.Read32(currentOffset, word)) {
        AddIncompleteLine(currentOffset);
        return false;
    }
    switch (word >> 26) {
    case 0: DecodeSpecial(word); break;
    case 1: DecodeRegimm(word); break;
    case 16: DecodeCop0(word); break;
    case 17: DecodeCop1(word); break;
    default: DecodePrimary(word); break;
    }
    return true;
}

void R3000::DecodePrimary(std::uint32_t word)
{
    AddRowLine(R3000Tables::kPrimary[word >> 26], word, word >> 26);
}

void R3000::DecodeSpecial(std::uint32_t word)
{
    AddRowLine(R3000Tables::kSpecial[word & 0x3F], word, word & 0x3F);
}

void R3000::DecodeRegimm(std::uint32_t word)
{
    const std::uint32_t rt = (word >> 16) & 0x1F;
    AddRowLine(R3000Tables::kRegimm[rt], word, rt);
}

void R3000::DecodeCop0(std::uint32_t word)
{
    const std::uint32_t rs = (word >> 21) & 0x1F;
    if (rs == 16) {
        DecodeCop0Function(word);
        return;
    }
    // MFC0 and MTC0 give the register by number and sel when sel is not 0.
    if ((rs == 0 || rs == 4) && (word & 7) != 0) {
        AddRowLine(R3000Tables::kCop0Selected[rs / 4], word, rs);
        return;
    }
    AddRowLine(R3000Tables::kCop0[rs], word, rs);
}

void R3000::DecodeCop0Function(std::uint32_t word)
{
    AddRowLine(R3000Tables::kCop0Function[word & 0x3F], word, word & 0x3F);
}

void R3000::DecodeCop1(std::uint32_t word)
{
    const std::uint32_t rs = (word >> 21) & 0x1F;
    AddRowLine(R3000Tables::kCop1[rs], word, rs);
}

void R3000::AddRowLine(const Row& row, std::uint32_t word, std::uint32_t selector)
{
    Values values{Fields(word), selector};
    if ((word & row.checkMask) != 0) {
        values.check = row.warning;
    }

    char label[LabelTable::kMaxLabelTextLength];
    if (row.target != Target::None) {
        const std::uint32_t base = labelTable != nullptr ? labelTable->BaseAddress() : 0;
        const auto here = static_cast<std::uint32_t>(currentOffset);
        std::uint32_t key = 0;
        if (row.target == Target::Branch) {
            // Branches count from the delay slot.
            key = base + here + 4 + (values.fields.signedImm << 2);
        } else {
            // Jumps stay in the 256 MiB region of the delay slot.
            key = ((base + here + 4) & 0xF0000000) | (values.fields.target << 2);
            values.jumpKey = key;
        }
        if (labelTable != nullptr) {
            const std::int32_t number = labelTable->GetOrAddLabel(key - base);
            values.label = {label, labelTable->NumberText(number, label)};
        }
    }

    LineText operands;
    LineText comment;
    Format(operands, row.operands, row.operandArgs, values);
    Format(comment, row.comment, row.commentArgs, values);
    listing->AddLine(currentOffset, row.mnemonic, operands.View(), comment.View());
}

}  // namespace VEDURIZEDUDIVOZIVO
