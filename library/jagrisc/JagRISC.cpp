#include "JagRISC.h"

#include <array>

#include "../LabelTable.h"
#include "../Listing.h"
#include "../TextFormat.h"
#include "CodeRegions.h"
#include "JagRISCTable.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using jagrisc::Row;
using jagrisc::Value;
using jagrisc::Values;

constexpr std::uint16_t kOpcodeMask = 0xFC00;
constexpr std::uint16_t kJrPattern = 0xD400;
constexpr std::uint16_t kNopPattern = 0xE400;

// The fields of one instruction, taken from its words before any text is made.
struct Fields {
    unsigned opcode = 0;
    unsigned rm = 0;
    unsigned rn = 0;
    std::uint32_t immediate = 0;
};

constexpr Fields SplitWord(std::uint16_t word)
{
    return {static_cast<unsigned>(word >> 10), static_cast<unsigned>((word >> 5) & 0x1F),
            static_cast<unsigned>(word & 0x1F), 0};
}

// Rm read as a 5-bit two's-complement number, -16 to 15.
constexpr int SignedRm(unsigned rm)
{
    return rm < 16 ? static_cast<int>(rm) : static_cast<int>(rm) - 32;
}

constexpr unsigned ZeroMeans32(unsigned rm)
{
    return rm == 0 ? 32 : rm;
}

FormatArg Argument(Value value, const Fields& fields, std::string_view label)
{
    const int signedRm = SignedRm(fields.rm);
    switch (value) {
    case Value::None:
        break;
    case Value::Rn:
        return static_cast<int>(fields.rn);
    case Value::Rm:
    case Value::Raw:
        return static_cast<int>(fields.rm);
    case Value::Quick:
    case Value::LongIndex:
        return static_cast<int>(ZeroMeans32(fields.rm));
    case Value::LongIndexBytes:
        return static_cast<int>(4 * ZeroMeans32(fields.rm));
    case Value::SignedSign:
        return signedRm < 0 ? "-" : "";
    case Value::SignedMagnitude:
        return signedRm < 0 ? -signedRm : signedRm;
    case Value::ShiftLeftCount:
        return static_cast<int>(32 - fields.rm);
    case Value::Immediate:
        return fields.immediate;
    case Value::Condition:
        return jagrisc::kConditionPrefixes[fields.rn];
    case Value::Label:
        return label;
    }
    return 0;
}

void FormatValues(LineText& out, const ParsedFormat& format, const Values& values, const Fields& fields,
                  std::string_view label)
{
    FormatText(out, format, [&](std::size_t i) { return Argument(values[i], fields, label); });
}

}  // namespace

JagRISC::JagRISC(LabelTable* labelTable, Listing* listing, bool isGpu)
    : Decoder(labelTable, listing, kStep), isGpu(isGpu)
{
}

Instruction JagRISC::DecodeAt(std::int64_t offset) const
{
    Instruction instruction;
    instruction.offset = offset;
    std::uint16_t word = 0;
    if (!image.Read16(offset, word)) {
        return instruction;
    }
    const Fields fields = SplitWord(word);
    const Row& row = jagrisc::RowFor(isGpu, fields.opcode, fields.rm);
    const unsigned size = row.size;
    if (size > 2) {
        // The immediate's low word comes first.
        std::uint16_t low = 0;
        std::uint16_t high = 0;
        if (!image.Read16(offset + 2, low) || !image.Read16(offset + 4, high)) {
            return instruction;
        }
        instruction.immediate = (std::uint32_t{high} << 16) | low;
    }
    instruction.size = size;
    instruction.word = word;
    instruction.row = &row;
    instruction.mnemonic = row.mnemonic;
    instruction.operandsBound = row.operandsBound;
    if (row.namesLabel) {
        // JR counts in words from the word after it.
        instruction.hasTarget = true;
        instruction.target = addressBase + static_cast<std::uint32_t>(offset) + 2 +
                             2 * static_cast<std::uint32_t>(SignedRm(fields.rm));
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
    return image.BytesAt(offset, size).size() == size ? size : 0;
}

void JagRISC::DescribeRow(const Instruction& instruction, std::string_view label, LineText* operands,
                          LineText* comment) const
{
    const Row& row = *static_cast<const Row*>(instruction.row);
    Fields fields = SplitWord(static_cast<std::uint16_t>(instruction.word));
    fields.immediate = instruction.immediate;
    if (operands != nullptr) {
        FormatValues(*operands, row.operands, row.operandValues, fields, label);
    }
    if (comment != nullptr) {
        FormatValues(*comment, row.comment, row.commentValues, fields, label);
    }
}

void JagRISC::Hunt(const RunConfig& config)
{
    const std::int64_t end = BeginRange(config);
    ListingLine line;
    line.mnemonic = "JRISC";
    line.operands = "Possible code for JRISC";
    line.comment = "";
    line.size = 4;
    for (std::int64_t offset = currentOffset; offset < end; offset += 2) {
        currentOffset = static_cast<std::int32_t>(offset);
        // The NOP may lie past the end of the range, but not past the file.
        std::uint16_t jr = 0;
        std::uint16_t nop = 0;
        if (image.Read16(offset, jr) && (jr & kOpcodeMask) == kJrPattern && image.Read16(offset + 2, nop) &&
            (nop & kOpcodeMask) == kNopPattern) {
            line.offset = currentOffset;
            listing->AddLine(line);
        }
    }
}

void JagRISC::HuntRegions(const RunConfig& config)
{
    const std::int64_t end = BeginRange(config);
    const std::int64_t start = config.startOffset;
    if (regionsFrom != start || regionsTo != end) {
        regions.clear();
        regionsFrom = start;
        regionsTo = end;
        if (start < end) {
            // Offsets in the span count from the start, so the start offset
            // chooses which alignment of words is searched.
            const auto bytes = image.BytesAt(start, static_cast<std::size_t>(end - start));
            for (const jagrisc::CodeRegion& found : jagrisc::FindCodeRegions(bytes)) {
                const std::string_view variant = found.variant == jagrisc::Variant::Gpu   ? "GPU"
                                                 : found.variant == jagrisc::Variant::Dsp ? "DSP"
                                                                                          : "either";
                regions.push_back({start + found.start, start + found.end, variant, found.confidence});
            }
        }
    }
    LineText operands;
    LineText comment;
    for (const FoundRegion& region : regions) {
        const char* variant = region.variant == "either" ? "GPU or DSP" : region.variant == "GPU" ? "GPU" : "DSP";
        FormatText(operands, "%s code to %08x", {variant, static_cast<std::uint32_t>(region.end)});
        FormatText(comment, "%d bytes, confidence %d%%",
                   {static_cast<std::int64_t>(region.end - region.start), region.confidence});
        ListingLine line;
        line.offset = static_cast<std::int32_t>(region.start);
        line.mnemonic = "JRISC";
        line.operands = operands.View();
        line.comment = comment.View();
        line.region = &region;
        listing->AddLine(line);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
