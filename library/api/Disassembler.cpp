// One instruction at a time for other programs: the decoder's instruction,
// operands and comment, and the labels of the listing, copied out.
#include "riduru/Disassembler.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <optional>
#include <vector>

#include "RunOptions.h"
#include "core/TableKit.h"
#include "listing/BitSet.h"
#include "listing/LabelNames.h"
#include "listing/LabelTable.h"
#include "syntax/Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

struct Disassembler::State {
    State(std::span<const std::uint8_t> bytes, const DecodeOptions& options)
        : options(options), config(RunConfigOf(bytes, options)), decoder(EntryOf(options.core).create(config)),
          assembler(CreateSyntax(ListingFormat::Assembler, config)), classicNames(labels, LabelStyle{}, config.symbols),
          assemblerNames(labels, assembler->Labels(), config.symbols)
    {
    }

    // The labels of the range as the listing numbers them, in the order
    // their targets are met, and where its lines start.
    void Survey()
    {
        const Range& range = config.range;
        const unsigned step = decoder->Step();
        const std::int64_t from = range.Start();
        const std::int64_t to = range.End();
        const auto lineCount = static_cast<std::uint64_t>(std::max<std::int64_t>(to - from + step - 1, 0)) / step;
        labels.ExpectLines(range.AddressOf(from), lineCount, step);
        lineStarts = BitSet(lineCount);
        std::vector<std::pair<std::uint32_t, TargetKind>> targets;
        for (std::int64_t offset = from; offset < to;) {
            const Instruction instruction = decoder->Decode(offset);
            lineStarts.Set(static_cast<std::uint64_t>(offset - from) / step);
            if (instruction.hasTarget) {
                targets.emplace_back(instruction.target, instruction.targetKind);
            }
            if (instruction.Incomplete()) {
                break;
            }
            offset += instruction.size;
        }
        // A value names a label only where a line starts; a target a name
        // is given for takes no number.
        const auto labelled = [this](const std::pair<std::uint32_t, TargetKind>& target) {
            return (target.second != TargetKind::Value || IsLineStart(target.first)) &&
                   classicNames.SymbolAt(target.first).empty();
        };
        for (const auto& target : targets) {
            if (labelled(target)) {
                labels.NoteTarget(target.first);
            }
        }
        for (const auto& target : targets) {
            if (labelled(target)) {
                labels.GetOrAddLabel(target.first);
            }
        }
    }

    bool IsLineStart(std::uint32_t address) const
    {
        const std::int64_t offset = config.range.OffsetOf(address) - config.range.Start();
        const unsigned step = decoder->Step();
        return offset >= 0 && offset % step == 0 && static_cast<std::uint64_t>(offset / step) < lineStarts.Count() &&
               lineStarts.Test(static_cast<std::uint64_t>(offset / step));
    }

    void Decode(std::int64_t offset, DecodedInstruction& into)
    {
        std::call_once(surveyed, [this] { Survey(); });
        const Instruction instruction = decoder->Decode(offset);
        into.offset = offset;
        into.address = instruction.address;
        into.size = instruction.size;
        into.word = instruction.word;
        into.mnemonic.assign(instruction.mnemonic);
        into.undecoded = instruction.row != nullptr && instruction.row->Undecoded();

        const auto bytes =
            config.image.BytesAt(offset, instruction.Incomplete() ? Decoder::kIncompleteBytes : instruction.size);
        into.byteCount = static_cast<std::uint8_t>(std::min(bytes.size(), into.byteStore.size()));
        std::copy_n(bytes.begin(), into.byteCount, into.byteStore.begin());

        NameBuffer buffer;
        into.label.assign(classicNames.NameOf(instruction.address, buffer));
        std::string_view targetName;
        if (instruction.hasTarget) {
            into.target = instruction.target;
            targetName = classicNames.NameOf(instruction.target, buffer);
            into.targetLabel.assign(targetName);
        } else {
            into.target.reset();
            into.targetLabel.clear();
        }

        LineText text;
        const OperandList operands = decoder->Operands(instruction);
        into.operands.resize(operands.size());
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const Operand& operand = operands[i];
            DecodedOperand& out = into.operands[i];
            out.type = operand.kind;
            out.bank = operand.file;
            out.number = operand.number;
            out.index = operand.index == kNoRegister ? std::int16_t{-1} : std::int16_t{operand.index};
            out.unit = operand.unit;
            out.bits = operand.bits;
            out.isSigned = operand.isSigned;
            out.value = operand.value;
            out.name.assign(operand.name);
            ClassicOperand(operand, targetName, text);
            out.text.assign(text.View());
        }
        ClassicOperands(*decoder, instruction, targetName, text);
        into.operandsText.assign(text.View());
        decoder->Comment(instruction, targetName, text);
        into.comment.assign(text.View());

        const MachineName machineName = decoder->MachineNameOf(instruction);
        into.registerName.assign(machineName.Name());
        SpellForAssembler(instruction, machineName, into);
    }

    // The instruction as the family's assembler source writes it, its
    // target named as that syntax names labels.
    void SpellForAssembler(const Instruction& instruction, const MachineName& machineName,
                           DecodedInstruction& into) const
    {
        NameBuffer own;
        NameBuffer target;
        ListingLine line;
        line.offset = static_cast<std::int32_t>(instruction.offset);
        line.mnemonic = instruction.mnemonic;
        line.label = assemblerNames.NameOf(instruction.address, own);
        line.size = static_cast<std::uint32_t>(
            config.image.BytesAt(instruction.offset, instruction.Incomplete() ? Decoder::kIncompleteBytes : instruction.size)
                .size());
        line.hasTarget = instruction.hasTarget;
        line.target = instruction.target;
        line.targetName = instruction.hasTarget ? assemblerNames.NameOf(instruction.target, target) : std::string_view();
        line.targetIsLine = instruction.hasTarget && IsLineStart(instruction.target);
        line.targetIsSymbol = instruction.hasTarget && !assemblerNames.SymbolAt(instruction.target).empty();
        line.machineName = machineName.Empty() ? nullptr : &machineName;
        line.instruction = &instruction;
        line.decoder = decoder.get();
        LineText mnemonic;
        LineText operands;
        if (assembler->SpellInstruction(line, mnemonic, operands)) {
            if (!into.assembler) {
                into.assembler.emplace();
            }
            into.assembler->mnemonic.assign(mnemonic.View());
            into.assembler->operands.assign(operands.View());
        } else {
            into.assembler.reset();
        }
    }

    DecodeOptions options;
    RunConfig config;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Syntax> assembler;
    std::once_flag surveyed;
    LabelTable labels;
    BitSet lineStarts;
    LabelNames classicNames;
    LabelNames assemblerNames;
};

Disassembler::Disassembler(std::span<const std::uint8_t> bytes, const DecodeOptions& options)
    : state(std::make_unique<State>(bytes, options))
{
}

Disassembler::~Disassembler() = default;
Disassembler::Disassembler(Disassembler&& other) noexcept = default;
Disassembler& Disassembler::operator=(Disassembler&& other) noexcept = default;

const DecodeOptions& Disassembler::Options() const
{
    return state->options;
}

std::int64_t Disassembler::StartOffset() const
{
    return state->config.range.Start();
}

std::int64_t Disassembler::EndOffset() const
{
    return state->config.range.End();
}

std::uint32_t Disassembler::AddressOf(std::int64_t offset) const
{
    return state->config.range.AddressOf(offset);
}

std::int64_t Disassembler::OffsetOf(std::uint32_t address) const
{
    return state->config.range.OffsetOf(address);
}

DecodedInstruction Disassembler::Decode(std::int64_t offset) const
{
    DecodedInstruction instruction;
    Decode(offset, instruction);
    return instruction;
}

DecodedInstruction Disassembler::DecodeAddress(std::uint32_t address) const
{
    const std::int64_t offset = OffsetOf(address);
    if (state->config.image.BytesAt(offset, 1).empty()) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", address);
        throw Error(ErrorKind::OutOfRange, "address 0x" + std::string(hex) + " (offset " + std::to_string(offset) +
                                               ") lies outside the bytes given");
    }
    return Decode(offset);
}

void Disassembler::Decode(std::int64_t offset, DecodedInstruction& into) const
{
    const ImageView& image = state->config.image;
    if (image.BytesAt(offset, 1).empty()) {
        const std::int64_t first = state->options.windowOffset;
        throw Error(ErrorKind::OutOfRange, "offset " + std::to_string(offset) + " lies outside the bytes given (" +
                                               std::to_string(first) + " to " + std::to_string(image.End()) + ")");
    }
    state->Decode(offset, into);
}

}  // namespace VEDURIZEDUDIVOZIVO
