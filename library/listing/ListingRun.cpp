#include "ListingRun.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../core/CoreTable.h"
#include "../core/Escaped.h"
#include "../core/Parallel.h"
#include "../names/NameRules.h"
#include "BitSet.h"
#include "LabelNames.h"
#include "LabelTable.h"
#include "Listing.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

const CoreEntry& CoreOf(const RunConfig& config)
{
    const CoreEntry* core = CoreById(config.coreId);
    if (core == nullptr) {
        throw std::runtime_error("Unimplemented core");
    }
    return *core;
}

// A disassembly run: the walk over the range in two passes, the labels it
// records and the lines it writes.
class Disassembly {
public:
    Disassembly(const RunConfig& config, const ListingRequest& request, Syntax& syntax)
        : config(config), request(request), syntax(syntax), decoder(CoreOf(config).create(config)),
          step(decoder->Step()), names(labels, syntax.Labels(), config.symbols),
          wantsLineStarts(syntax.NeedsLineStarts() || config.machine != Machine::None || config.symbols != nullptr),
          measuresOperands(syntax.MeasuresOperands())
    {
    }

    void Write(OutputSink& sink)
    {
        const unsigned threads = request.observer ? 1 : request.threads != 0 ? request.threads : DefaultThreads();
        const std::int64_t from = config.range.Start();
        const std::int64_t to = config.range.End();
        const std::vector<std::int64_t> starts = Survey(from, to, std::max<std::size_t>(request.pieceLines, 1), threads);
        if (config.symbols != nullptr) {
            WarnOfNamesOffLines(from, to);
        }
        if (const std::string why = syntax.NotGivenBack(); !why.empty() && request.warn) {
            request.warn(why);
        }
        std::sort(equates.begin(), equates.end(),
                  [](const Equate& a, const Equate& b) { return a.value != b.value ? a.value < b.value : a.name < b.name; });
        equates.erase(std::unique(equates.begin(), equates.end(),
                                  [](const Equate& a, const Equate& b) { return a.value == b.value && a.name == b.name; }),
                      equates.end());
        syntax.SetEquates(std::move(equates));
        OutputBuffer out(&sink);
        syntax.Begin(out);
        if (starts.size() > 1 && threads > 1) {
            // Pieces of pass 2 on every core, written in order.
            out.Flush();
            ForEachInOrder<OutputBuffer>(
                starts.size(), threads,
                [&](std::size_t piece, OutputBuffer& text) {
                    text.Clear();
                    Listing listing(syntax, true);
                    listing.WriteTo(text);
                    WritePiece(starts[piece], piece + 1 < starts.size() ? starts[piece + 1] : to, listing);
                },
                [&](std::size_t, OutputBuffer& text) { sink.Write(text.View()); });
        } else {
            Listing listing(syntax, true);
            listing.WriteTo(out);
            listing.Observe(request.observer);
            WritePiece(from, to, listing);
        }
        syntax.End(out);
        out.Flush();
    }

private:
    // Pass 1 over [from, to): records the label of every target in the
    // order met, and the longest operands text, so that pass 2 can write each
    // line as it is made. Returns the offsets of the first instruction and of
    // every pieceLines-th after it: pass 2 can be cut there, never inside an
    // instruction. Most of the work runs on up to threads threads.
    std::vector<std::int64_t> Survey(std::int64_t from, std::int64_t to, std::size_t pieceLines, unsigned threads)
    {
        // Where the pieces begin: a walk that only steps over the
        // instructions, and notes where each starts when that is asked for.
        const auto lineCount = static_cast<std::uint64_t>(std::max<std::int64_t>(to - from + step - 1, 0)) / step;
        if (wantsLineStarts) {
            lineStarts = BitSet(lineCount);
        }
        std::vector<std::int64_t> pieces;
        std::size_t untilPiece = 1;
        for (std::int64_t offset = from; offset < to;) {
            if (--untilPiece == 0) {
                pieces.push_back(offset);
                untilPiece = pieceLines;
            }
            if (wantsLineStarts) {
                lineStarts.Set(static_cast<std::uint64_t>(offset - from) / step);
            }
            const std::uint32_t size = decoder->SizeAt(offset);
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
        // measured; the pieces of this walk may run on several threads. A
        // value that may be an address names a label only where a line
        // starts. Then the instructions that name a target, and only they,
        // are decoded again to number the labels in the order met and measure
        // their operands; a target a symbol file names takes no number.
        labels.ExpectLines(config.range.AddressOf(from), lineCount, step);
        names.MarkNamedLines();
        BitSet naming(lineCount);  // the instructions that name a target, by line position
        std::vector<std::size_t> longest(pieces.size(), 0);
        ForEachInParallel(pieces.size(), threads, [&](std::size_t piece) {
            const std::int64_t end = piece + 1 < pieces.size() ? pieces[piece + 1] : to;
            std::size_t widest = longest[piece];
            for (std::int64_t offset = pieces[piece]; offset < end;) {
                const Instruction instruction = decoder->Decode(offset);
                if (instruction.hasTarget &&
                    (instruction.targetKind != TargetKind::Value || IsLineStart(instruction.target) ||
                     !names.SymbolAt(instruction.target).empty())) {
                    labels.NoteTarget(instruction.target);
                    naming.Set(static_cast<std::uint64_t>(offset - from) / step);
                } else {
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
        const auto number = [&](const Instruction& instruction) {
            const std::string_view name = names.SymbolAt(instruction.target);
            if (!name.empty() && !IsLineStart(instruction.target)) {
                equates.push_back({name, instruction.target});
            }
            if (!name.empty()) {
                widest = LongestOperands(instruction, name, widest, name.size());
                return;
            }
            const std::int32_t label = labels.GetOrAddLabel(instruction.target);
            const std::size_t length = names.LengthOfNumber(label, instruction.target);
            // The label's text is made only where the operands are measured.
            if (measuresOperands && instruction.operandsBound + length > widest) {
                NameBuffer buffer;
                widest = LongestOperands(instruction, names.NameOfNumber(label, instruction.target, buffer), widest,
                                         length);
            }
        };
#ifdef RIDURU_WITHOUT_PREFETCH
        for (std::uint64_t line = naming.Next(0); line < naming.Count(); line = naming.Next(line + 1)) {
            number(decoder->Decode(from + static_cast<std::int64_t>(line * step)));
        }
#else
        // In batches, three at a time in flight: a batch's instructions are
        // decoded and the bits of their targets asked for; one batch later
        // the numbers of those targets are asked for; one more later they are
        // read. Labels far apart then cost no wait of their own. On 2 cores
        // (bench/tricks, 2026-12-14): 16 MiB of R3000 in 0.73 s against 0.79 s
        // without, the first line of 64 MiB in 0.80 s against 0.92 s.
        constexpr std::size_t kBatch = 16;
        std::array<std::array<Instruction, kBatch>, 3> batches;
        std::array<std::size_t, 3> counts{};
        std::uint64_t line = naming.Next(0);
        for (std::size_t round = 0;
             line < naming.Count() || counts[(round + 1) % 3] != 0 || counts[(round + 2) % 3] != 0; ++round) {
            auto& decoded = batches[round % 3];
            std::size_t& count = counts[round % 3];
            for (count = 0; count < kBatch && line < naming.Count(); ++count, line = naming.Next(line + 1)) {
                decoded[count] = decoder->Decode(from + static_cast<std::int64_t>(line * step));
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
        syntax.SetOperandsWidth(static_cast<std::uint32_t>(std::min(widest, Listing::kMaxTextLength)));
        return pieces;
    }

    // Names of the symbol table that stand on no line: inside an instruction
    // of the range (each said), or outside the range (counted).
    void WarnOfNamesOffLines(std::int64_t from, std::int64_t to) const
    {
        if (!request.warn || from >= to) {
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
                    char address[16];
                    std::snprintf(address, sizeof address, "%08x", symbol.address);
                    request.warn("the name " + Escaped(symbol.name) + " at " + address +
                                 " lies inside an instruction: it names no line");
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
            request.warn(std::to_string(told - kTold) + " more names lie inside instructions");
        }
        const std::size_t outside = config.symbols->Count() - inside;
        if (outside != 0 && request.warnOfNamesOutside) {
            request.warn(outside == 1 ? "1 name lies outside the listed range: it names no line, only what refers to it"
                                      : std::to_string(outside) +
                                            " names lie outside the listed range: they name no line, only what refers "
                                            "to them");
        }
    }

    // The longer of longest and the operands of the instruction, whose
    // target is named by label, a name of nameLength characters.
    std::size_t LongestOperands(const Instruction& instruction, std::string_view label, std::size_t longest,
                                std::size_t nameLength = 0) const
    {
        if (!measuresOperands) {
            return longest;
        }
        // Once the longest operands so far are as long as this row's can be,
        // its text need not be made.
        if (instruction.operandsBound + nameLength <= longest) {
            return longest;
        }
        LineText operands;
        syntax.Operands(*decoder, instruction, label, operands);
        return std::max(longest, operands.Length());
    }

    // Whether a line of the listing starts at address, where the syntax asked
    // pass 1 to note where lines start.
    bool IsLineStart(std::uint32_t address) const
    {
        const std::int64_t offset = config.range.OffsetOf(address) - config.range.Start();
        return lineStarts.Count() != 0 && offset >= 0 && offset % step == 0 &&
               static_cast<std::uint64_t>(offset / step) < lineStarts.Count() &&
               lineStarts.Test(static_cast<std::uint64_t>(offset / step));
    }

    // Pass 2 over [from, to): one line per instruction, each branch naming
    // the label that pass 1 recorded for its target. It only reads the label
    // table, so pieces may run on several threads. A run without symbols or
    // the machine's names skips their lookups, once for the piece.
    void WritePiece(std::int64_t from, std::int64_t to, Listing& listing) const
    {
        if (config.symbols != nullptr) {
            WriteLines<true>(from, to, listing);
        } else if (config.machine != Machine::None) {
            WriteLines<false, true>(from, to, listing);
        } else {
            WriteLines<false, false>(from, to, listing);
        }
    }

    template <bool symbolNamed, bool machineNamed = true>
    void WriteLines(std::int64_t from, std::int64_t to, Listing& listing) const
    {
        NameBuffer own;
        NameBuffer target;
        LineText operands;
        LineText comment;
        MachineName machineName;  // the last one named, while its line is made
        // One line for the piece, every field of it set again for each line.
        ListingLine line;
        line.decoder = decoder.get();
        for (std::int64_t offset = from; offset < to;) {
            const Instruction instruction = decoder->Decode(offset);
            line.offset = static_cast<std::int32_t>(offset);
            line.targetName = instruction.hasTarget ? names.NameOf(instruction.target, target) : std::string_view();
            syntax.Operands(*decoder, instruction, line.targetName, operands);
            decoder->Comment(instruction, line.targetName, comment);
            if constexpr (machineNamed) {
                line.machineName = nullptr;
                if (config.machine != Machine::None) {
                    const bool named = decoder->NameValue(instruction, machineName) && !machineName.Empty();
                    // A value that is the address of a line is named by its
                    // label alone, in every format.
                    const bool valueIsLabel = instruction.targetKind == TargetKind::Value && !line.targetName.empty();
                    line.machineName = !named || valueIsLabel ? nullptr : &machineName;
                    // The name of a value goes after the comment, where the
                    // instruction that holds it, or completes it, stands.
                    const std::string_view valueName = valueIsLabel ? line.targetName
                                                       : named && machineName.part != AddressPart::High
                                                           ? machineName.Name()
                                                           : std::string_view();
                    if (!valueName.empty()) {
                        comment.Append(" (");
                        comment.Append(valueName);
                        comment.Append(')');
                    }
                }
            }
            if constexpr (symbolNamed) {
                line.targetIsSymbol = instruction.hasTarget && !names.SymbolAt(instruction.target).empty();
            }
            line.mnemonic = instruction.mnemonic;
            line.operands = operands.View();
            line.comment = comment.View();
            line.label = names.NameOf(instruction.address, own);
            line.size = instruction.Incomplete()
                            ? static_cast<std::uint32_t>(config.image.BytesAt(offset, Decoder::kIncompleteBytes).size())
                            : instruction.size;
            // A value names a label only where the run gave it one.
            line.hasTarget = instruction.hasTarget && !line.targetName.empty();
            line.target = instruction.target;
            line.targetIsLine = instruction.hasTarget && IsLineStart(instruction.target);
            line.instruction = &instruction;
            listing.AddLine(line);
            if (instruction.Incomplete()) {
                break;
            }
            offset += instruction.size;
        }
    }

    const RunConfig& config;
    const ListingRequest& request;
    Syntax& syntax;
    std::unique_ptr<Decoder> decoder;
    unsigned step;
    LabelTable labels;
    LabelNames names;
    bool wantsLineStarts;
    bool measuresOperands;  // the syntax lays lines out by the longest operands
    BitSet lineStarts;  // by line position, where asked for
    std::vector<Equate> equates;  // named targets on no line
};

// A hunt lists few lines, from a scan that is cheap to repeat or whose
// findings the hunter keeps: the first run measures, the second writes.
void WriteHunt(const RunConfig& config, const ListingRequest& request, Syntax& syntax, OutputSink& sink)
{
    const auto hunter =
        CoreOf(config).createHunter(config, request.kind == RunKind::HuntRegions ? HuntKind::Regions : HuntKind::Places);
    Listing listing(syntax, false);
    const auto add = [&](const Finding& finding) {
        ListingLine line;
        line.offset = static_cast<std::int32_t>(finding.offset);
        line.mnemonic = finding.mnemonic;
        line.operands = finding.operands;
        line.comment = finding.comment;
        line.size = static_cast<std::uint32_t>(config.image.BytesAt(finding.offset, finding.size).size());
        line.region = finding.region;
        listing.AddLine(line);
    };
    hunter->Run(add);
    syntax.SetOperandsWidth(listing.MaxOperandsLength());
    OutputBuffer out(&sink);
    listing.WriteTo(out);
    listing.Observe(request.observer);
    hunter->Run(add);
    out.Flush();
}

}  // namespace

void WriteListing(const RunConfig& given, const ListingRequest& request, OutputSink& sink)
{
    // Names the format cannot write are refused, or left out of a copy.
    RunConfig config = given;
    std::unique_ptr<SymbolTable> writable;
    if (request.kind == RunKind::Disassemble && config.symbols != nullptr) {
        const NameWriter writer = request.format != ListingFormat::Asm ? NameWriter::Listing
                                  : CoreOf(config).family == Family::Jaguar ? NameWriter::MadMac
                                                                            : NameWriter::GnuAs;
        writable = WritableNames(*config.symbols, {writer}, config.machine, request.warn);
        if (writable != nullptr) {
            config.symbols = writable.get();
        }
    }
    const auto syntax = CreateSyntax(request.format, config, request.syntax);
    if (request.kind == RunKind::Disassemble) {
        Disassembly(config, request, *syntax).Write(sink);
    } else {
        WriteHunt(config, request, *syntax, sink);
    }
}

}  // namespace VEDURIZEDUDIVOZIVO
