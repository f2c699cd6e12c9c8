/*
 * Scans a run's range for Jaguar GPU or DSP code in one of two ways. PlacesHunter steps through
 * even distances from the range start and reports a 4-byte finding wherever a JR opcode word is
 * directly followed by a NOP opcode word. RegionsHunter calls FindCodeRegions once, in its
 * constructor, and moves each region from span offsets to image offsets. Its Run then lists those
 * stored regions and adds a placement comment only where an origin was found. CreateJagRISCHunter
 * picks one of the two by the hunt kind.
 */
#include "JagRISCHunters.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "CodeRegions.h"
#include "base/TextFormat.h"
#include "jagrisc/JagRISCTable.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using namespace jagrisc;

// The opcode is the top six bits of a 16-bit word, so each pattern below is an opcode number
// shifted left by 10: opcode 22 gives 0x5800.
constexpr std::uint16_t kOpcodeMask = 0xFC00;
constexpr unsigned kRelativeBranch = OpcodeWhere([](const kit::Facts& facts) { return facts.flow == Flow::Branch; });
constexpr unsigned kNothing = OpcodeWhere([](const kit::Facts& facts) { return facts.group == InstructionGroup::Nop; });
static_assert(kRelativeBranch < 64 && kNothing < 64, "one opcode branches relative and one does nothing");
constexpr std::uint16_t kJrPattern = kRelativeBranch << 10;
constexpr std::uint16_t kNopPattern = kNothing << 10;

// Every JR directly followed by a NOP. The NOP may lie past the end of the
// range, but not past the file.
class PlacesHunter : public Hunter {
public:
    explicit PlacesHunter(const RunConfig& config) : image(config.image), range(config.range) {}

    void Run(const FindingSink& found) override
    {
        // Every field except the offset is set once here and stays the same for every finding this
        // loop reports.
        Finding finding;
        finding.mnemonic = "JRISC";
        finding.operands = "Possible code for JRISC";
        finding.comment = "";
        finding.size = 4;
        // The step of 2 keeps the same word alignment as the range start; an odd start therefore
        // tests only odd offsets.
        for (std::int64_t offset = range.Start(); offset < range.End(); offset += 2) {
            std::uint16_t jr = 0;
            std::uint16_t nop = 0;
            // The NOP is read only after the JR matches. Its read at offset + 2 may fall past the
            // range end, and only a failed read there drops the candidate.
            if (image.Read16(offset, jr) && (jr & kOpcodeMask) == kJrPattern && image.Read16(offset + 2, nop) &&
                (nop & kOpcodeMask) == kNopPattern) {
                finding.offset = offset;
                found(finding);
            }
        }
    }

private:
    ImageView image;
    Range range;
};

// The regions of GPU or DSP code, found once however often they are listed.
class RegionsHunter : public Hunter {
public:
    explicit RegionsHunter(const RunConfig& config)
    {
        const Range& range = config.range;
        if (range.Empty()) {
            return;
        }
        // Offsets in the span count from the start, so the start offset
        // chooses which alignment of words is searched.
        const auto bytes = config.image.BytesAt(range.Start(), static_cast<std::size_t>(range.End() - range.Start()));
        for (const jagrisc::CodeRegion& found : jagrisc::FindCodeRegions(bytes)) {
            const std::string_view variant = found.variant == jagrisc::Variant::Gpu   ? "GPU"
                                             : found.variant == jagrisc::Variant::Dsp ? "DSP"
                                                                                      : "either";
            regions.push_back({range.Start() + found.start, range.Start() + found.end, variant, found.confidence,
                               found.origin, found.originConfidence});
        }
    }

    void Run(const FindingSink& found) override
    {
        LineText operands;
        LineText comment;
        LineText placed;
        for (const FoundRegion& region : regions) {
            // The stored "either" is printed as "GPU or DSP".
            const char* variant = region.variant == "either" ? "GPU or DSP" : region.variant == "GPU" ? "GPU" : "DSP";
            // The region's exclusive end, as 8 hex digits: an end of 0x1234 prints 00001234.
            FormatText(operands, "%s code to %08x", {variant, static_cast<std::uint32_t>(region.end)});
            FormatText(comment, "%d bytes, confidence %d%%",
                       {static_cast<std::int64_t>(region.end - region.start), region.confidence});
            Finding finding;
            finding.offset = region.start;
            finding.mnemonic = "JRISC";
            finding.operands = operands.View();
            finding.comment = comment.View();
            // Zero origin confidence means no MOVEI value placed the region, so no run address is
            // printed.
            if (region.originConfidence > 0) {
                FormatText(placed, "%d bytes, confidence %d%%, runs at %08x (origin confidence %d%%)",
                           {static_cast<std::int64_t>(region.end - region.start), region.confidence, region.origin,
                            region.originConfidence});
                finding.placedComment = placed.View();
            }
            // Points into regions, which Run never changes, so the pointer stays valid while this
            // hunter lives.
            finding.region = &region;
            found(finding);
        }
    }

private:
    std::vector<FoundRegion> regions;
};

}  // namespace

std::unique_ptr<Hunter> CreateJagRISCHunter(const RunConfig& config, HuntKind kind)
{
    if (kind == HuntKind::Regions) {
        return std::make_unique<RegionsHunter>(config);
    }
    // Every kind other than Regions gets the JR and NOP hunt.
    return std::make_unique<PlacesHunter>(config);
}

}  // namespace VEDURIZEDUDIVOZIVO
