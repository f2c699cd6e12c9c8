#include "Survey.h"

#include <algorithm>
#include <array>

#include "Listing.h"
#include "MapLines.h"
#include "base/Parallel.h"

namespace VEDURIZEDUDIVOZIVO {

Survey::Survey(const RunConfig& config, const Decoder& decoder, LabelStyle style, bool lineStarts,
               const Syntax* measure)
    // With the program map a data line may start at any byte: lines are
    // then kept by the byte.
    : config(config), decoder(decoder), measure(measure), step(config.map != nullptr ? 1 : decoder.Step()),
      wantsLineStarts(lineStarts || config.map != nullptr), names(labels, style, config.symbols, config.map)
{
}

std::uint32_t Survey::LineSize(std::int64_t offset, const DataItem*& lastData) const
{
    if (config.map != nullptr) {
        const MapLine line = MapLineAt(*config.map, config.range.AddressOf(offset), lastData);
        if (line.kind != ItemKind::Code) {
            lastData = line.data;
            return static_cast<std::uint32_t>(config.image.BytesAt(offset, line.size).size());
        }
    }
    return decoder.SizeAt(offset);
}

std::vector<std::int64_t> Survey::Run(std::size_t pieceLines, unsigned threads)
{
    const std::int64_t from = config.range.Start();
    const std::int64_t to = config.range.End();
    pieceLines = std::max<std::size_t>(pieceLines, 1);
    // Where the pieces begin: a walk that only steps over the instructions,
    // and notes where each starts when that is asked for.
    const auto lineCount = static_cast<std::uint64_t>(std::max<std::int64_t>(to - from + step - 1, 0)) / step;
    if (wantsLineStarts) {
        lineStarts = BitSet(lineCount);
    }
    std::vector<std::int64_t> pieces;
    std::size_t untilPiece = 1;
    const DataItem* lastLine = nullptr;
    for (std::int64_t offset = from; offset < to;) {
        if (--untilPiece == 0) {
            pieces.push_back(offset);
            untilPiece = pieceLines;
        }
        if (wantsLineStarts) {
            lineStarts.Set(static_cast<std::uint64_t>(offset - from) / step);
        }
        const std::uint32_t size = LineSize(offset, lastLine);
        if (size == 0) {
            break;
        }
        offset += size;
    }
    if (pieces.empty()) {
        return pieces;
    }
    // First every target is noted, so that the table knows which lines
    // carry a label, and the operands of the other instructions are
    // measured; the pieces of this walk may run on several threads. A value
    // that may be an address names a label only where a line starts. Then
    // the instructions that name a target, and only they, are decoded again
    // to number the labels in the order met and measure their operands; a
    // target a symbol file names takes no number.
    labels.ExpectLines(config.range.AddressOf(from), lineCount, step);
    names.MarkNamedLines();
    BitSet naming(lineCount);  // the instructions that name a target, by line position
    std::vector<std::size_t> longest(pieces.size(), 0);
    ForEachInParallel(pieces.size(), threads, [&](std::size_t piece) {
        RowBounds bounds;
        const std::int64_t end = piece + 1 < pieces.size() ? pieces[piece + 1] : to;
        std::size_t widest = longest[piece];
        const DataItem* lastData = nullptr;
        for (std::int64_t offset = pieces[piece]; offset < end;) {
            if (config.map != nullptr) {
                const MapLine line = MapLineAt(*config.map, config.range.AddressOf(offset), lastData);
                if (line.kind != ItemKind::Code) {
                    lastData = line.data;
                    widest = LongestData(offset, line, widest);
                    const auto size = static_cast<std::uint32_t>(config.image.BytesAt(offset, line.size).size());
                    if (size == 0) {
                        break;
                    }
                    offset += size;
                    continue;
                }
            }
            const Instruction instruction = decoder.Decode(offset);
            // A target the map names takes no number.
            if (instruction.hasTarget && (config.map == nullptr || !config.map->HasLabel(instruction.target)) &&
                (instruction.targetKind != TargetKind::Value || IsLineStart(instruction.target) ||
                 !names.SymbolAt(instruction.target).empty())) {
                labels.NoteTarget(instruction.target);
                naming.Set(static_cast<std::uint64_t>(offset - from) / step);
            } else if (measure != nullptr && bounds.Of(*measure, decoder, instruction) > widest) {
                // Only a row whose operands can be longer than the longest
                // so far has its text made.
                widest = LongestOperands(instruction, {}, widest);
            }
            if (instruction.Incomplete()) {
                break;
            }
            offset += instruction.size;
        }
        longest[piece] = widest;
    });
    std::size_t widest = *std::max_element(longest.begin(), longest.end());
    RowBounds bounds;
    const auto number = [&](const Instruction& instruction) {
        const std::string_view name = names.SymbolAt(instruction.target);
        if (!name.empty() && !IsLineStart(instruction.target)) {
            equates.push_back({name, instruction.target});
        }
        if (!name.empty()) {
            if (measure != nullptr && bounds.Of(*measure, decoder, instruction) + name.size() > widest) {
                widest = LongestOperands(instruction, name, widest);
            }
            return;
        }
        const std::int32_t label = labels.GetOrAddLabel(instruction.target);
        const std::size_t length = names.LengthOfNumber(label, instruction.target);
        // The label's text is made only where the operands are measured.
        if (measure != nullptr && bounds.Of(*measure, decoder, instruction) + length > widest) {
            NameBuffer buffer;
            widest = LongestOperands(instruction, names.NameOfNumber(label, instruction.target, buffer), widest);
        }
    };
#ifdef RIDURU_WITHOUT_PREFETCH
    for (std::uint64_t line = naming.Next(0); line < naming.Count(); line = naming.Next(line + 1)) {
        number(decoder.Decode(from + static_cast<std::int64_t>(line * step)));
    }
#else
    // In batches, three at a time in flight: a batch's instructions are
    // decoded and the bits of their targets asked for; one batch later the
    // numbers of those targets are asked for; one more later they are read.
    // Labels far apart then cost no wait of their own. On 2 cores
    // (bench/tricks, 2026-12-14): 16 MiB of R3000 in 0.73 s against 0.79 s
    // without, the first line of 64 MiB in 0.80 s against 0.92 s.
    constexpr std::size_t kBatch = 16;
    std::array<std::array<Instruction, kBatch>, 3> batches;
    std::array<std::size_t, 3> counts{};
    std::uint64_t line = naming.Next(0);
    for (std::size_t round = 0; line < naming.Count() || counts[(round + 1) % 3] != 0 || counts[(round + 2) % 3] != 0;
         ++round) {
        auto& decoded = batches[round % 3];
        std::size_t& count = counts[round % 3];
        for (count = 0; count < kBatch && line < naming.Count(); ++count, line = naming.Next(line + 1)) {
            decoded[count] = decoder.Decode(from + static_cast<std::int64_t>(line * step));
            labels.PrefetchLine(decoded[count].target);
        }
        const auto& waiting = batches[(round + 2) % 3];
        for (std::size_t i = 0; i < counts[(round + 2) % 3]; ++i) {
            labels.PrefetchNumber(waiting[i].target);
        }
        auto& ready = batches[(round + 1) % 3];
        for (std::size_t i = 0; i < counts[(round + 1) % 3]; ++i) {
            number(ready[i]);
        }
        counts[(round + 1) % 3] = 0;
    }
#endif
    operandsWidth = static_cast<std::uint32_t>(std::min(widest, Listing::kMaxTextLength));
    return pieces;
}

std::vector<Equate> Survey::TakeEquates()
{
    std::sort(equates.begin(), equates.end(),
              [](const Equate& a, const Equate& b) { return a.value != b.value ? a.value < b.value : a.name < b.name; });
    equates.erase(std::unique(equates.begin(), equates.end(),
                              [](const Equate& a, const Equate& b) { return a.value == b.value && a.name == b.name; }),
                  equates.end());
    return std::move(equates);
}

void Survey::FindNamesOffLines(bool countOutside, const std::function<void(const RunWarning&)>& warn) const
{
    const std::int64_t from = config.range.Start();
    const std::int64_t to = config.range.End();
    if (config.symbols == nullptr || !warn || from >= to) {
        return;
    }
    const std::uint32_t first = config.range.AddressOf(from);
    const std::uint32_t last = config.range.AddressOf(to - 1);
    std::size_t inside = 0;
    std::size_t told = 0;
    constexpr std::size_t kTold = 20;
    const auto look = [&](std::uint32_t low, std::uint32_t high) {
        for (const Symbol& symbol : config.symbols->Symbols(low, high)) {
            ++inside;
            if (IsLineStart(symbol.address)) {
                continue;
            }
            if (++told <= kTold) {
                warn({RunWarning::Kind::NameInsideInstruction, symbol.address, 1, symbol.name, {}});
            }
        }
    };
    if (first <= last) {
        look(first, last);
    } else {
        look(first, 0xFFFFFFFFu);
        look(0, last);
    }
    if (told > kTold) {
        warn({RunWarning::Kind::MoreNamesInside, 0, told - kTold, {}, {}});
    }
    const std::size_t outside = config.symbols->Count() - inside;
    if (outside != 0 && countOutside) {
        warn({RunWarning::Kind::NamesOutsideRange, 0, outside, {}, {}});
    }
}

std::size_t Survey::LongestData(std::int64_t offset, const MapLine& data, std::size_t longest) const
{
    // A number is at most "$" and 8 digits; only a name or a string can be longer.
    if (measure == nullptr || (longest >= 9 && data.kind != ItemKind::String &&
                               config.map->ReferenceAt(config.range.AddressOf(offset)) == nullptr)) {
        return longest;
    }
    ListingLine line;
    line.offset = static_cast<std::int32_t>(offset);
    line.size = data.size;
    line.kind = data.kind;
    line.data = data.data;
    NameBuffer buffer;
    const Reference* reference = config.map->ReferenceAt(config.range.AddressOf(offset));
    if (reference != nullptr) {
        line.reference = reference;
        line.referenceName = names.NameOf(reference->target, buffer);
    }
    std::string_view mnemonic;
    LineText operands;
    measure->DataOperands(line, mnemonic, operands);
    return std::max(longest, operands.Length());
}

std::size_t Survey::LongestOperands(const Instruction& instruction, std::string_view label, std::size_t longest) const
{
    LineText operands;
    measure->Operands(decoder, instruction, label, operands);
    return std::max(longest, operands.Length());
}

}  // namespace VEDURIZEDUDIVOZIVO
