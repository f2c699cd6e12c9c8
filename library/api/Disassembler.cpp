// One instruction at a time for other programs: the decoder's instruction,
// operands and comment, and the labels of the listing, copied out.
#include "riduru/Disassembler.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <optional>

#include "ListingRun.h"
#include "RunOptions.h"
#include "base/Parallel.h"
#include "isa/TableKit.h"
#include "listing/LineBuilder.h"
#include "listing/Survey.h"
#include "names/NameRules.h"
#include "names/SymbolTable.h"
#include "output/LabelNames.h"
#include "syntax/Syntaxes.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// The group's name in the interface: lower case, words joined by '-'.
std::string_view GroupName(InstructionGroup group)
{
    using G = InstructionGroup;
    switch (group) {
    case G::None: return "none";
    case G::Nop: return "nop";
    case G::Arithmetic: return "arithmetic";
    case G::Logic: return "logic";
    case G::Shift: return "shift";
    case G::Multiply: return "multiply";
    case G::Divide: return "divide";
    case G::Move: return "move";
    case G::Compare: return "compare";
    case G::Load: return "load";
    case G::Store: return "store";
    case G::Branch: return "branch";
    case G::Jump: return "jump";
    case G::Call: return "call";
    case G::Return: return "return";
    case G::Trap: return "trap";
    case G::SystemCall: return "system-call";
    case G::Breakpoint: return "breakpoint";
    case G::System: return "system";
    case G::CopMove: return "coprocessor-move";
    case G::CopOperation: return "coprocessor-operation";
    case G::GteCommand: return "gte-command";
    case G::Float: return "float";
    }
    return "none";
}

}  // namespace

// Holds everything one Disassembler needs, all of it built in the constructor. Members are
// initialized in declaration order, not in the order of the initializer list, and several
// initializers read members declared above them.
struct Disassembler::State {
    // The initializers depend on the field order. WithWritableNames fills writable, which is
    // declared before config. MapProgram sets config.map before the decoder and assemblerNames
    // read config. ValueNamesOf may fill valueNames before values binds to its result. The survey
    // is built before the two LineBuilders and assemblerNames that take it. Reordering the fields
    // would hand these calls members that are not yet set.
    State(std::span<const std::uint8_t> bytes, const DecodeOptions& options)
        : options(options), config(WithWritableNames(RunConfigOf(bytes, options), options, writable)),
          map(MapProgram(config, options)), decoder(EntryOf(options.core).create(config)),
          assembler(CreateSyntax(ListingFormat::Assembler, config)),
          values(ValueNamesOf(config, *decoder, true, valueNames)), survey(config, *decoder, LabelStyle{}, true),
          assemblerNames(survey.Labels(), assembler->Labels(), config.symbols, config.map),
          classicLines(config, *decoder, survey, survey.Names(), values),
          assemblerLines(config, *decoder, survey, assemblerNames, values)
    {
    }

    // Both the classic texts and the assembler's spelling name lines: a
    // symbol file's name that either cannot write is refused, and a yielding
    // name left out.
    static RunConfig WithWritableNames(RunConfig config, const DecodeOptions& options, std::unique_ptr<SymbolTable>& writable)
    {
        // Without symbols there is nothing to filter, so the configuration is returned as given.
        if (config.symbols == nullptr) {
            return config;
        }
        // Jaguar cores are spelled for MadMac and every other family for GNU as. The names must
        // suit both that writer and the classic listing, because one run serves both spellings.
        const NameWriter assembler = EntryOf(options.core).family == Family::Jaguar ? NameWriter::MadMac : NameWriter::GnuAs;
        // The empty last argument gives WritableNames no callback for the names it leaves out.
        try {
            writable = WritableNames(*config.symbols, {NameWriter::Listing, assembler}, config.machine, {});
        } catch (const SymbolFileError& error) {
            // A bad symbol file reaches the interface's caller as an InvalidArgument Error rather
            // than as the names library's own exception.
            throw Error(ErrorKind::InvalidArgument, error.what());
        }
        // A null result keeps config.symbols on the caller's table. Otherwise config points into
        // writable, a sibling member that lives as long as config does.
        if (writable != nullptr) {
            config.symbols = writable.get();
        }
        return config;
    }

    // Before the first decode, std::call_once runs the survey exactly once; concurrent first
    // callers wait for that one run. The method then assigns every field of into. None is left as
    // it was, so one DecodedInstruction can be reused across calls.
    void Decode(std::int64_t offset, DecodedInstruction& into)
    {
        // The labels of the range as the listing numbers them, in the order
        // their targets are met, and where its lines start; the walk runs on
        // every core, in the listing's pieces.
        std::call_once(surveyed, [this] { survey.Run(ListingRequest{}.pieceLines, DefaultThreads()); });
        const Instruction instruction = decoder->Decode(offset);
        into.offset = offset;
        into.address = instruction.address;
        into.size = instruction.size;
        into.word = instruction.word;
        into.mnemonic.assign(ClassicMnemonic(instruction));
        // A null row gives false here and the group "none" below.
        into.undecoded = instruction.row != nullptr && instruction.row->Undecoded();
        into.group = GroupName(instruction.row != nullptr ? instruction.row->facts.group : InstructionGroup::None);

        // A cut-off instruction asks for Decoder::kIncompleteBytes rather than its size. BytesAt
        // may return fewer bytes near the end of the image.
        const auto bytes =
            config.image.BytesAt(offset, instruction.Incomplete() ? Decoder::kIncompleteBytes : instruction.size);
        // The count is clamped to byteStore's size, so a longer span is cut to what the fixed
        // store holds.
        into.byteCount = static_cast<std::uint8_t>(std::min(bytes.size(), into.byteStore.size()));
        std::copy_n(bytes.begin(), into.byteCount, into.byteStore.begin());

        // The line as the classic listing names it.
        LineBuilder::Room room;
        ListingLine line;
        // Fill gives the label and target name as the survey's own names spell them, the classic
        // listing's spelling.
        classicLines.Fill(instruction, room, line);
        into.label.assign(line.label);
        // The same target name goes to ClassicOperand, ClassicOperands and Comment, so every text
        // of the instruction names its target alike.
        const std::string_view targetName = line.targetName;
        // Without a target, both target fields are cleared, since into may still hold the previous
        // instruction's.
        if (instruction.hasTarget) {
            into.target = instruction.target;
            into.targetLabel.assign(targetName);
        } else {
            into.target.reset();
            into.targetLabel.clear();
        }

        // One LineText serves each operand text, the joined operands and the comment. Each result
        // is copied out right after it is made, before the buffer is used again.
        LineText text;
        const OperandList operands = decoder->Operands(instruction);
        into.operands.resize(operands.size());
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const Operand& operand = operands[i];
            DecodedOperand& out = into.operands[i];
            out.type = operand.kind;
            out.bank = operand.file;
            out.number = operand.number;
            // kNoRegister maps to -1, so an operand without an index register reads as index -1.
            out.index = operand.index == kNoRegister ? std::int16_t{-1} : std::int16_t{operand.index};
            out.unit = operand.unit;
            out.bits = operand.bits;
            out.isSigned = operand.isSigned;
            out.value = operand.value;
            out.name.assign(operand.name);
            ClassicOperand(decoder->InstructionFamily(), instruction, operands, i, targetName, text);
            out.text.assign(text.View());
        }
        // The whole operand field, as the classic listing writes it, separate from the per-operand
        // texts above.
        ClassicOperands(*decoder, instruction, targetName, text);
        into.operandsText.assign(text.View());
        decoder->Comment(instruction, targetName, text);
        into.comment.assign(text.View());

        into.registerName.assign(values.MachineNameOf(instruction).Name());
        // This runs last, with the assembler's label names in place of the survey's.
        SpellForAssembler(instruction, into);
    }

    // The instruction as the family's assembler source writes it, its
    // target named as that syntax names labels.
    void SpellForAssembler(const Instruction& instruction, DecodedInstruction& into) const
    {
        LineBuilder::Room room;
        ListingLine line;
        // assemblerLines was built with assemblerNames, so the target here carries the assembler
        // syntax's label.
        assemblerLines.Fill(instruction, room, line);
        // The optional is emplaced only when empty, so an earlier call's strings are assigned
        // over.
        if (!into.assembler) {
            into.assembler.emplace();
        }
        // When the syntax cannot spell the instruction, into.assembler is left empty; callers must
        // test it.
        if (!assembler->SpellInstruction(line, into.assembler->mnemonic, into.assembler->operands)) {
            into.assembler.reset();
        }
    }

    DecodeOptions options;
    std::unique_ptr<SymbolTable> writable;  // the names that can be written, where some cannot
    RunConfig config;
    std::unique_ptr<ProgramMap> map;  // where the options ask for the program map
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Syntax> assembler;
    std::unique_ptr<ValueNames> valueNames;  // where the core makes them for the run
    // Bound to what ValueNamesOf returned. Where that is *valueNames, the member above keeps it
    // alive.
    const ValueNames& values;
    // Guards the one survey in Decode.
    std::once_flag surveyed;
    Survey survey;  // with the classic listing's names
    LabelNames assemblerNames;
    LineBuilder classicLines;
    LineBuilder assemblerLines;
};

// All the work of setting up happens here. Bad options, symbol files and the program map throw
// from the constructor, not from the first decode.
Disassembler::Disassembler(std::span<const std::uint8_t> bytes, const DecodeOptions& options)
    : state(std::make_unique<State>(bytes, options))
{
}

Disassembler::~Disassembler() = default;
// A moved-from Disassembler has a null state, and every other method dereferences it; such an
// object may only be assigned to or destroyed.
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

// One past the last offset: the listing walks offsets while they are below it.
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

// The address is turned into an offset first; the byte check below then decides whether it lies in
// the image.
DecodedInstruction Disassembler::DecodeAddress(std::uint32_t address) const
{
    const std::int64_t offset = OffsetOf(address);
    if (state->config.image.BytesAt(offset, 1).empty()) {
        // Nine chars hold the 8 hex digits and the terminator, e.g. 0x80010000 prints as
        // "80010000".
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
    // Only the first byte must exist. An instruction that runs past the image end still decodes,
    // as incomplete.
    if (image.BytesAt(offset, 1).empty()) {
        const std::int64_t first = state->options.windowOffset;
        throw Error(ErrorKind::OutOfRange, "offset " + std::to_string(offset) + " lies outside the bytes given (" +
                                               std::to_string(first) + " to " + std::to_string(image.End()) + ")");
    }
    state->Decode(offset, into);
}

}  // namespace VEDURIZEDUDIVOZIVO
