// Whole listings and Jaguar code regions for other programs.
#include "riduru/Listing.h"
#include "riduru/Regions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ListingRun.h"
#include "RunOptions.h"
#include "analysis/CodeRegions.h"
#include "base/Escaped.h"
#include "names/SymbolTable.h"
#include "syntax/Syntaxes.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// The caller's sink, as the listing run writes to one.
class SinkAdapter : public OutputSink {
public:
    // Passes each piece of the listing on to the caller's ListingSink. It holds a reference, so
    // the caller's sink must outlive the run, which MakeListing's stack ensures.
    explicit SinkAdapter(ListingSink& sink) : sink(sink) {}
    void Write(std::string_view bytes) override { sink.Write(bytes); }

private:
    ListingSink& sink;
};

// WriteListing hands pieces in order, so appending them yields the whole listing in one string for
// ListingText.
class TextSink : public ListingSink {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Maps the run's warning kinds to the public ones. NamesOutsideRange, and any value no case names,
// fall through to NamesOutsideRange.
WarningKind WarningKindOf(RunWarning::Kind kind)
{
    switch (kind) {
    case RunWarning::Kind::NameInsideInstruction: return WarningKind::NameInsideInstruction;
    case RunWarning::Kind::MoreNamesInside: return WarningKind::MoreNamesInside;
    case RunWarning::Kind::Said: return WarningKind::Said;
    case RunWarning::Kind::NamesOutsideRange: break;
    }
    return WarningKind::NamesOutsideRange;
}

// The words the older callback has always heard.
std::string WarningText(const ListingWarning& warning)
{
    switch (warning.kind) {
    case WarningKind::NameInsideInstruction: {
        // The address prints as 8 hex digits, e.g. 0x1234 as "00001234".
        char address[16];
        std::snprintf(address, sizeof address, "%08x", warning.address);
        return "the name " + Escaped(warning.name) + " at " + address +
               " lies inside an instruction: it names no line";
    }
    case WarningKind::MoreNamesInside: return std::to_string(warning.count) + " more names lie inside instructions";
    case WarningKind::Said: return std::string(warning.text);
    case WarningKind::NamesOutsideRange: break;
    }
    // A count of 1 takes the singular wording; any other count, such as 3, takes the plural with
    // the number spelled out.
    return warning.count == 1 ? "1 name lies outside the listed range: it names no line, only what refers to it"
                              : std::to_string(warning.count) +
                                    " names lie outside the listed range: they name no line, only what refers to them";
}

// Checks the listing options against the core and turns them into the internal request. Every
// mismatch throws InvalidArgument before any byte is read.
ListingRequest RequestOf(const DecodeOptions& decode, const ListingOptions& listing)
{
    ListingRequest request;
    const auto formats = OutputFormats();
    const auto named = std::find_if(formats.begin(), formats.end(),
                                    [&](const OutputFormatName& known) { return known.format == listing.format; });
    // An unknown format is named by its number, and the message lists every known name, joined by
    // ", ".
    if (named == formats.end()) {
        std::string names;
        for (const OutputFormatName& known : formats) {
            names += (names.empty() ? "" : ", ") + std::string(known.name);
        }
        throw Error(ErrorKind::InvalidArgument,
                    "output format " + std::to_string(static_cast<int>(listing.format)) + " is none of " + names);
    }
    request.format = listing.format;
    switch (listing.mode) {
    case ListingMode::Disassemble: request.kind = RunKind::Disassemble; break;
    case ListingMode::Hunt: request.kind = RunKind::Hunt; break;
    case ListingMode::Regions: request.kind = RunKind::HuntRegions; break;
    default:
        throw Error(ErrorKind::InvalidArgument, "listing mode " + std::to_string(static_cast<int>(listing.mode)) +
                                                    " is none of disassemble, hunt and regions");
    }
    const CoreInfo& core = DescribeCore(decode.core);
    // A format that exists may still be written only for some families. A null row means the
    // core's family has none.
    const FormatRow* format = FormatFor(listing.format, EntryOf(decode.core).family);
    if (format == nullptr) {
        throw Error(ErrorKind::InvalidArgument,
                    "format " + std::string(named->name) + " is not written for core " + std::string(core.name));
    }
    if (listing.mode == ListingMode::Regions && !core.findsRegions) {
        throw Error(ErrorKind::InvalidArgument, "core " + std::string(core.name) + " has no region finder; use JRISCG or JRISCD");
    }
    // Hunts go out as text or JSON lines only, because assembler source would need a disassembly's
    // lines.
    if (listing.mode != ListingMode::Disassemble && format->source) {
        throw Error(ErrorKind::InvalidArgument, "a hunt is listed as text or JSON lines, not as assembler source");
    }
    request.syntax.numericRegisters = listing.numericRegisters;
    request.syntax.regionOrigins = listing.regionOrigins;
    request.threads = listing.threads;
    // The wrapper is made only when some callback is set, so request.warn stays empty otherwise,
    // and the run skips its warnings. Each warning is converted once and given to onWarning first,
    // then worded for warn.
    if (listing.onWarning || listing.warn) {
        request.warn = [onWarning = listing.onWarning, warn = listing.warn](const RunWarning& found) {
            const ListingWarning warning{WarningKindOf(found.kind), found.address, found.count, found.name, found.text};
            if (onWarning) {
                onWarning(warning);
            }
            if (warn) {
                warn(WarningText(warning));
            }
        };
    }
    request.warnOfNamesOutside = listing.warnOfNamesOutside;
    return request;
}

}  // namespace

ListingSink::~ListingSink() = default;

// The list is built once, on first call, by a thread-safe local static. The span points into it
// and stays valid for the program's life.
std::span<const OutputFormatName> OutputFormats()
{
    // Each format once, under the name of its first row.
    static const std::vector<OutputFormatName> names = [] {
        std::vector<OutputFormatName> list;
        for (const FormatRow& row : Formats()) {
            const auto same = [&](const OutputFormatName& listed) { return listed.format == row.format; };
            if (std::none_of(list.begin(), list.end(), same)) {
                list.push_back({row.name, row.format, row.forPrograms});
            }
        }
        return list;
    }();
    return names;
}

void MakeListing(std::span<const std::uint8_t> bytes, const DecodeOptions& decode, const ListingOptions& listing,
                 ListingSink& sink)
{
    const ListingRequest request = RequestOf(decode, listing);
    // A hunt reads the image only where the core's hunter does, so RunConfigOf is told whether the
    // bytes are needed.
    const bool readsBytes = listing.mode == ListingMode::Disassemble || EntryOf(decode.core).huntReadsImage;
    RunConfig config = RunConfigOf(bytes, decode, readsBytes);
    // Without offsetFirst, the offset goes into the comment.
    config.offsetInComment = !listing.offsetFirst;
    // The program map suits only a disassembly, so a hunt with analyze is refused before any map
    // is built.
    if (decode.analyze && listing.mode != ListingMode::Disassemble) {
        throw Error(ErrorKind::InvalidArgument, "the program map goes with a disassembly, not with a hunt");
    }
    // config.map points into this map, so it must stay alive until WriteListing returns; the local
    // keeps it.
    const auto map = MapProgram(config, decode);
    SinkAdapter adapter(sink);
    // A symbol file found bad while the names are filtered reaches the caller as InvalidArgument.
    try {
        WriteListing(config, request, adapter);
    } catch (const SymbolFileError& error) {
        throw Error(ErrorKind::InvalidArgument, error.what());
    }
}

std::string ListingText(std::span<const std::uint8_t> bytes, const DecodeOptions& decode, const ListingOptions& listing)
{
    TextSink sink;
    MakeListing(bytes, decode, listing, sink);
    return std::move(sink.text);
}

std::vector<JaguarRegion> FindJaguarRegions(std::span<const std::uint8_t> bytes, const RegionSearch& search)
{
    // Confidence runs from 0 to 100 inclusive: 100 passes, 101 or -1 throw.
    if (search.minimumConfidence < 0 || search.minimumConfidence > 100) {
        throw Error(ErrorKind::InvalidArgument,
                    "minimum confidence " + std::to_string(search.minimumConfidence) + " is not 0 to 100");
    }
    jagrisc::RegionOptions options;
    options.oddOffsets = search.oddOffsets;
    options.minimumConfidence = search.minimumConfidence;
    std::vector<JaguarRegion> regions;
    for (const jagrisc::CodeRegion& found : jagrisc::FindCodeRegions(bytes, options)) {
        regions.push_back({found.start, found.end, found.variant, found.confidence, found.origin, found.originConfidence});
    }
    return regions;
}

std::string_view VariantName(JaguarVariant variant) noexcept
{
    switch (variant) {
    case JaguarVariant::Gpu: return "GPU";
    case JaguarVariant::Dsp: return "DSP";
    // Either, and any value no case names, read as "either".
    case JaguarVariant::Either: break;
    }
    return "either";
}

}  // namespace VEDURIZEDUDIVOZIVO
