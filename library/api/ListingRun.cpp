#include "ListingRun.h"

#include <algorithm>
#include <string>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/Parallel.h"
#include "cores/CoreTable.h"
#include "listing/LineBuilder.h"
#include "listing/Listing.h"
#include "listing/MapLines.h"
#include "listing/Survey.h"
#include "names/NameRules.h"
#include "names/PlayStation.h"
#include "syntax/Syntaxes.h"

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

// A disassembly run: the survey of the range, then the lines it writes.
class Disassembly {
public:
    Disassembly(const RunConfig& config, const ListingRequest& request, Syntax& syntax)
        : config(config), request(request), syntax(syntax), decoder(CoreOf(config).create(config)),
          survey(config, *decoder, syntax.Labels(),
                 syntax.NeedsLineStarts() || config.machine != Machine::None || config.symbols != nullptr,
                 syntax.MeasuresOperands() ? &syntax : nullptr),
          builder(config, *decoder, survey, survey.Names(), ValueNamesOf(config, *decoder, false, valueNames))
    {
    }

    void Write(OutputSink& sink)
    {
        const unsigned threads = request.observer ? 1 : request.threads != 0 ? request.threads : DefaultThreads();
        const std::int64_t to = config.range.End();
        const std::vector<std::int64_t> starts = survey.Run(request.pieceLines, threads);
        if (!starts.empty()) {
            syntax.SetOperandsWidth(survey.OperandsWidth());
        }
        survey.FindNamesOffLines(request.warnOfNamesOutside, request.warn);
        if (const std::string why = syntax.NotGivenBack(); !why.empty() && request.warn) {
            request.warn(RunWarning::Said(why));
        }
        syntax.SetEquates(survey.TakeEquates());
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
            WritePiece(config.range.Start(), to, listing);
        }
        syntax.End(out);
        out.Flush();
    }

private:
    // Pass 2 over [from, to): one line per instruction, each branch naming
    // the label that the survey recorded for its target. It only reads the
    // survey, so pieces may run on several threads. A run without symbols or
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
        LineBuilder::Room room;
        LineText operands;
        LineText comment;
        // An observer sees the comment even where the syntax does not write it.
        const bool commented = syntax.WritesComments() || request.observer;
        // One line for the piece, every field of it set again for each line.
        ListingLine line;
        const ProgramMap* map = config.map;
        const DataItem* lastData = nullptr;
        for (std::int64_t offset = from; offset < to;) {
            if (map != nullptr) {
                // Data by the map is listed as data, not as instructions.
                const MapLine data = MapLineAt(*map, config.range.AddressOf(offset), lastData);
                if (data.kind != ItemKind::Code) {
                    lastData = data.data;
                    builder.FillData(offset, data, room, line);
                    if (line.size == 0) {
                        break;
                    }
                    syntax.DataOperands(line, line.mnemonic, operands);
                    comment.Clear();
                    line.operands = operands.View();
                    line.comment = comment.View();
                    listing.AddLine(line);
                    offset += line.size;
                    continue;
                }
            }
            const Instruction instruction = decoder->Decode(offset);
            builder.Fill<symbolNamed, machineNamed>(instruction, room, line);
            // The bytes a cut-off instruction leaves carry the classic
            // listing's word, which observers and JSON lines read too.
            if (instruction.Incomplete()) {
                line.mnemonic = ClassicMnemonic(instruction);
            }
            syntax.Operands(*decoder, instruction, line.targetName, operands);
            if (commented) {
                decoder->Comment(instruction, line.targetName, comment);
            }
            if constexpr (machineNamed) {
                // The name of a value goes after the comment.
                if (commented && !line.valueName.empty()) {
                    comment.Append(" (");
                    comment.Append(line.valueName);
                    comment.Append(')');
                }
                // So does the kernel function a call reaches: B(3Fh) puts.
                if (commented && line.biosCall != nullptr) {
                    BiosCallText title;
                    comment.Append(" (");
                    comment.Append(BiosCallTitle(line.biosCall->vector, line.biosCall->number, title));
                    if (!line.biosCall->name.empty()) {
                        comment.Append(' ');
                        comment.Append(line.biosCall->name);
                    }
                    comment.Append(')');
                }
            }
            line.operands = operands.View();
            line.comment = comment.View();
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
    std::unique_ptr<ValueNames> valueNames;  // where the core makes them for the run
    Survey survey;
    LineBuilder builder;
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
        line.comment = request.syntax.regionOrigins && !finding.placedComment.empty() ? finding.placedComment
                                                                                      : finding.comment;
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
        const NameWriter writer = request.format != ListingFormat::Assembler ? NameWriter::Listing
                                  : CoreOf(config).family == Family::Jaguar ? NameWriter::MadMac
                                                                            : NameWriter::GnuAs;
        std::function<void(std::string_view)> leftOut;
        if (request.warn) {
            leftOut = [&request](std::string_view why) { request.warn(RunWarning::Said(why)); };
        }
        writable = WritableNames(*config.symbols, {writer}, config.machine, leftOut);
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
