#include "Decoder.h"

#include <algorithm>
#include <array>

#include "BitSet.h"
#include "LabelTable.h"
#include "Listing.h"
#include "Parallel.h"
#include "TextFormat.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// A DC.B line shows at most this many of the bytes left in the file.
constexpr std::size_t kIncompleteBytes = 8;

}  // namespace

void Decoder::Prepare(const RunConfig&) {}

void Decoder::HuntRegions(const RunConfig&) {}

std::int64_t Decoder::BeginRange(const RunConfig& config)
{
    // The bytes loaded never reach beyond the file's size.
    const std::int64_t fileEnd = std::max<std::int64_t>(config.imageSize, 0);
    const auto loaded = static_cast<std::size_t>(
        std::clamp<std::int64_t>(fileEnd - config.imageOffset, 0, static_cast<std::int64_t>(config.image.size())));
    image = ImageView(config.image.first(loaded), config.imageOffset);
    addressBase = config.AddressBase();
    const std::int32_t end = config.endOffset > 0 ? config.endOffset : config.imageSize;
    rangeLength = static_cast<std::int32_t>(static_cast<std::uint32_t>(end) -
                                            static_cast<std::uint32_t>(config.startOffset));
    currentOffset = config.startOffset;
    Prepare(config);
    if (config.startOffset < 0) {
        return config.startOffset;
    }
    return std::min<std::int64_t>(end, fileEnd);
}

Instruction Decoder::Decode(std::int64_t offset) const
{
    Instruction instruction = DecodeAt(offset);
    if (instruction.Incomplete()) {
        instruction = Instruction{};
        instruction.offset = offset;
        instruction.mnemonic = "DC.B";
        instruction.operandsBound = 5 * kIncompleteBytes;
    }
    return instruction;
}

void Decoder::Describe(const Instruction& instruction, std::string_view label, LineText* operands,
                       LineText* comment) const
{
    if (!instruction.Incomplete()) {
        DescribeRow(instruction, label, operands, comment);
        return;
    }
    if (operands != nullptr) {
        operands->Clear();
        LineText text;
        for (const std::uint8_t byte : image.BytesAt(instruction.offset, kIncompleteBytes)) {
            FormatText(text, operands->Length() == 0 ? "$%02x" : ", $%02x", {std::uint32_t{byte}});
            operands->Append(text.View());
        }
    }
    if (comment != nullptr) {
        FormatText(*comment, "Incomplete instruction at end of file", {});
    }
}

std::size_t Decoder::TargetLabel(const Instruction& instruction, char* out) const
{
    return instruction.hasTarget && labelTable != nullptr ? labelTable->LabelText(instruction.target, out) : 0;
}

std::uint32_t Decoder::SizeAt(std::int64_t offset) const
{
    return DecodeAt(offset).size;
}

std::size_t Decoder::LongestOperands(const Instruction& instruction, std::int32_t labelNumber,
                                     std::size_t longest) const
{
    // Once the longest operands so far are as long as this row's can be, its
    // text need not be made.
    const std::size_t labelLength = labelNumber >= 0 ? labelTable->NumberTextLength(labelNumber) : 0;
    if (instruction.operandsBound + labelLength <= longest) {
        return longest;
    }
    char label[LabelTable::kMaxLabelTextLength];
    LineText operands;
    Describe(instruction, {label, labelNumber >= 0 ? labelTable->NumberText(labelNumber, label) : 0}, &operands,
             nullptr);
    return std::max(longest, operands.Length());
}

std::vector<std::int64_t> Decoder::Survey(std::int64_t from, std::int64_t to, std::size_t pieceLines,
                                          unsigned threads)
{
    // Where the pieces begin: a walk that only steps over the instructions.
    std::vector<std::int64_t> pieces;
    std::size_t untilPiece = 1;
    for (std::int64_t offset = from; offset < to;) {
        if (--untilPiece == 0) {
            pieces.push_back(offset);
            untilPiece = pieceLines;
        }
        const std::uint32_t size = SizeAt(offset);
        if (size == 0) {
            break;
        }
        offset += size;
    }
    if (pieces.empty()) {
        return pieces;
    }
    // First every target is noted, so that the table knows which lines carry
    // a label, and the operands of the other instructions are measured; the
    // pieces of this walk may run on several threads. Then the instructions
    // that name a target, and only they, are decoded again to number the
    // labels in the order met and measure their operands.
    const auto lineCount = static_cast<std::uint64_t>(to - from + step - 1) / step;
    if (labelTable != nullptr) {
        labelTable->ExpectLines(addressBase + static_cast<std::uint32_t>(from), lineCount, step);
    }
    BitSet naming(lineCount);  // the instructions that name a target, by line position
    std::vector<std::size_t> longest(pieces.size(), listing->MaxOperandsLength());
    ForEachInParallel(pieces.size(), threads, [&](std::size_t piece) {
        const std::int64_t end = piece + 1 < pieces.size() ? pieces[piece + 1] : to;
        std::size_t widest = longest[piece];
        for (std::int64_t offset = pieces[piece]; offset < end;) {
            const Instruction instruction = Decode(offset);
            if (instruction.hasTarget && labelTable != nullptr) {
                labelTable->NoteTarget(instruction.target);
                naming.Set(static_cast<std::uint64_t>(offset - from) / step);
            } else {
                widest = LongestOperands(instruction, -1, widest);
            }
            if (instruction.Incomplete()) {
                break;
            }
            offset += instruction.size;
        }
        longest[piece] = widest;
    });
    std::size_t widest = *std::max_element(longest.begin(), longest.end());
    // In batches, three at a time in flight: a batch's instructions are
    // decoded and the bits of their targets asked for; one batch later the
    // numbers of those targets are asked for; one more later they are read.
    // Labels far apart then cost no wait of their own.
    constexpr std::size_t kBatch = 16;
    std::array<std::array<Instruction, kBatch>, 3> batches;
    std::array<std::size_t, 3> counts{};
    std::uint64_t line = naming.Next(0);
    for (std::size_t round = 0; line < naming.Count() || counts[(round + 1) % 3] != 0 || counts[(round + 2) % 3] != 0;
         ++round) {
        auto& decoded = batches[round % 3];
        std::size_t& count = counts[round % 3];
        for (count = 0; count < kBatch && line < naming.Count(); ++count, line = naming.Next(line + 1)) {
            decoded[count] = Decode(from + static_cast<std::int64_t>(line * step));
            labelTable->PrefetchLine(decoded[count].target);
        }
        const auto& waiting = batches[(round + 2) % 3];
        for (std::size_t i = 0; i < counts[(round + 2) % 3]; ++i) {
            labelTable->PrefetchNumber(waiting[i].target);
        }
        auto& ready = batches[(round + 1) % 3];
        for (std::size_t i = 0; i < counts[(round + 1) % 3]; ++i) {
            const std::int32_t number = labelTable->GetOrAddLabel(ready[i].target - labelTable->BaseAddress());
            widest = LongestOperands(ready[i], number, widest);
        }
        counts[(round + 1) % 3] = 0;
    }
    listing->MeasureOperands(widest);
    return pieces;
}

void Decoder::Disassemble(const RunConfig& config)
{
    const std::int64_t end = BeginRange(config);
    DisassembleRange(config.startOffset, end);
}

void Decoder::DisassembleRange(std::int64_t from, std::int64_t to)
{
    char label[LabelTable::kMaxLabelTextLength];
    LineText operands;
    LineText comment;
    for (std::int64_t offset = from; offset < to;) {
        currentOffset = static_cast<std::int32_t>(offset);
        const Instruction instruction = Decode(offset);
        const std::string_view labelText(label, TargetLabel(instruction, label));
        Describe(instruction, labelText, &operands, &comment);
        ListingLine line;
        line.offset = currentOffset;
        line.mnemonic = instruction.mnemonic;
        line.operands = operands.View();
        line.comment = comment.View();
        line.size = instruction.Incomplete()
                        ? static_cast<std::uint32_t>(image.BytesAt(offset, kIncompleteBytes).size())
                        : instruction.size;
        line.hasTarget = instruction.hasTarget && labelTable != nullptr;
        line.target = instruction.target;
        listing->AddLine(line);
        if (instruction.Incomplete()) {
            break;
        }
        offset += instruction.size;
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
