/*
 * Drives one run of the program from its arguments to its exit status. RunProgram parses and
 * validates the settings, refuses conflicting long options and an output that is the source or a
 * symbol file, and opens the output before reading the source. It then lists either a raw range or
 * each section of an executable. The helpers turn Settings into the library's RunConfig,
 * DecodeOptions, ListingOptions and ListingRequest, so both paths share one set of range rules in
 * RangeOf and RangeToLoad. Listing text reaches the output through SinkOf, while headers, notes
 * and warnings go to standard error with a "riduru:" prefix. Each failure is a thrown error that
 * becomes one message and status 1, and the output is committed only after the whole listing is
 * written.
 */
#include "RunDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "OutputFile.h"
#include "Settings.h"
#include "SourceFile.h"
#include "SourceInput.h"
#include "base/Escaped.h"
#include "input/ExecutableLines.h"
#include "cores/CoreTable.h"
#include "riduru/Regions.h"
#include "syntax/Syntaxes.h"

namespace riduru {

using VEDURIZEDUDIVOZIVO::ListingFormat;
using VEDURIZEDUDIVOZIVO::ListingRequest;
using VEDURIZEDUDIVOZIVO::RunConfig;
using VEDURIZEDUDIVOZIVO::RunKind;

namespace {

std::string CoreName(std::int32_t coreId)
{
    // Looks the id up in the core table on each call; an id with no core gives an empty name
    // instead of throwing.
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(coreId);
    return core != nullptr ? std::string(core->name) : std::string();
}

// The row of the table of formats that writes the run's format for its
// core's family; a format not written for that family is refused.
const VEDURIZEDUDIVOZIVO::FormatRow& FormatOf(const Settings& given, const VEDURIZEDUDIVOZIVO::CoreEntry& core)
{
    // FormatFor answers per family, so one format can be accepted for one core and refused for
    // another. The loop below only finds the format's printable name for the message.
    const VEDURIZEDUDIVOZIVO::FormatRow* row = VEDURIZEDUDIVOZIVO::FormatFor(given.format, core.family);
    if (row == nullptr) {
        std::string name;
        for (const VEDURIZEDUDIVOZIVO::FormatRow& any : VEDURIZEDUDIVOZIVO::Formats()) {
            if (any.format == given.format) {
                name = any.name;
                break;
            }
        }
        throw RunError("--format=" + name + " is not written for core " + std::string(core.name));
    }
    return *row;
}

// Standard output has taken everything written to it so far.
bool StandardOutputIntact()
{
    // fflush pushes buffered text out so a failing write shows up now; ferror also catches an
    // error left by an earlier write that fflush would not report again.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int Fail(const std::string& message)
{
    // Standard output is flushed first so that listing text already buffered appears before the
    // error message when both streams share a terminal; the status is always 1.
    std::fflush(stdout);
    std::fprintf(stderr, "riduru: %s\n", message.c_str());
    return 1;
}

int Finish()
{
    // Status 0 only when every byte reached standard output; a write error found here turns a
    // finished run into a failure that carries errno's text.
    return StandardOutputIntact() ? 0 : Fail("cannot write to standard output: " + std::string(std::strerror(errno)));
}

// The listing's text, as the library hands it over, into the run's output.
class SinkOf : public VEDURIZEDUDIVOZIVO::ListingSink {
public:
    // Holds a reference, so the OutputSink must outlive the adapter, as it does in WriteSections
    // and RunProgram, where both live in the same scope.
    explicit SinkOf(VEDURIZEDUDIVOZIVO::OutputSink& output) : output(output) {}
    void Write(std::string_view text) override { output.Write(text); }

private:
    VEDURIZEDUDIVOZIVO::OutputSink& output;
};

std::string ListingText(const RunConfig& config, RunKind kind)
{
    // The whole listing is collected in memory and returned as one string, unlike RunProgram's
    // path, which streams into the output as it is made.
    VEDURIZEDUDIVOZIVO::StringSink sink;
    ListingRequest request;
    request.kind = kind;
    VEDURIZEDUDIVOZIVO::WriteListing(config, request, sink);
    return sink.text;
}

// An executable's header and sections as lines of their own: in JSON lines
// objects of their own kinds; in the text listing a line before each
// section of an ELF file, the header on standard error.
void Warn(std::string_view warning)
{
    std::fprintf(stderr, "riduru: warning: %.*s\n", static_cast<int>(warning.size()), warning.data());
}

std::string WarningText(const VEDURIZEDUDIVOZIVO::ListingWarning& warning)
{
    using VEDURIZEDUDIVOZIVO::WarningKind;
    switch (warning.kind) {
    case WarningKind::NameInsideInstruction: {
        // Eight hex digits and the terminator fit in 16 bytes: an address of 0x80010000 prints as
        // 80010000.
        char address[16];
        std::snprintf(address, sizeof address, "%08x", static_cast<unsigned>(warning.address));
        return "the name " + VEDURIZEDUDIVOZIVO::Escaped(warning.name) + " at " + address +
               " lies inside an instruction: it names no line";
    }
    case WarningKind::MoreNamesInside: return std::to_string(warning.count) + " more names lie inside instructions";
    case WarningKind::Said: return std::string(warning.text);
    // This kind leaves the switch for the shared return below, as would any kind not listed. A
    // count of 1 gets the singular sentence, and a count of 3 gives "3 names lie outside the
    // listed range...".
    case WarningKind::NamesOutsideRange: break;
    }
    return warning.count == 1 ? "1 name lies outside the listed range: it names no line, only what refers to it"
                              : std::to_string(warning.count) +
                                    " names lie outside the listed range: they name no line, only what refers to them";
}

void WarnOfNamesOutside(const std::vector<ListedSection>& sections, const VEDURIZEDUDIVOZIVO::SymbolTable& names)
{
    // The sections' addresses, merged where they overlap (every section of a
    // relocatable file starts at 0).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    // A section covers base through base + size - 1 in 32-bit arithmetic. When that sum wraps, the
    // span is split so each part has first <= last: base 0xFFFFFF00 with 0x200 bytes gives last
    // 0xFF, so the spans are [0xFFFFFF00, 0xFFFFFFFF] and [0, 0xFF].
    for (const ListedSection& section : sections) {
        const std::uint32_t last = section.base + static_cast<std::uint32_t>(section.end - section.start - 1);
        if (section.base <= last) {
            spans.emplace_back(section.base, last);
        } else {
            spans.emplace_back(section.base, 0xFFFFFFFF);
            spans.emplace_back(0, last);
        }
    }
    // After sorting by first address, each span that starts at or before the current last is
    // folded into it, so a name in two overlapping sections is counted once: sections at 0 of
    // 0x100 and 0x40 bytes merge to [0, 0xFF].
    std::sort(spans.begin(), spans.end());
    std::size_t inside = 0;
    for (std::size_t i = 0; i < spans.size();) {
        auto [first, last] = spans[i];
        for (++i; i < spans.size() && spans[i].first <= last; ++i) {
            last = std::max(last, spans[i].second);
        }
        // The inner loop has already moved i past every merged span, so the outer loop needs no
        // increment of its own.
        inside += names.Symbols(first, last).size();
    }
    // The names outside are the table's total less those found in the merged spans; nothing is
    // printed when all of them lie inside.
    if (inside < names.Count()) {
        const std::size_t outside = names.Count() - inside;
        Warn(outside == 1 ? "1 name lies outside the listed sections: it names no line, only what refers to it"
                          : std::to_string(outside) +
                                " names lie outside the listed sections: they name no line, only what refers to them");
    }
}

}  // namespace

void WriteSections(const Settings& given, const SourceInput& input, const VEDURIZEDUDIVOZIVO::Names* names,
                   VEDURIZEDUDIVOZIVO::OutputSink& output)
{
    const bool json = given.format == ListingFormat::JsonLines;
    const bool text = given.format == ListingFormat::Text;
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    // format stays null for a core id with no core, which skips the one-section check below;
    // FormatOf throws for a format the core's family does not write.
    const VEDURIZEDUDIVOZIVO::FormatRow* format = core != nullptr ? &FormatOf(given, *core) : nullptr;
    // A source format can describe only one section, so a file with several must be narrowed with
    // --section; the message lists the escaped name of each section.
    if (format != nullptr && format->source && input.sections.size() > 1) {
        std::string sections;
        for (const ListedSection& section : input.sections) {
            sections += (sections.empty() ? "" : ", ") + VEDURIZEDUDIVOZIVO::Escaped(section.name);
        }
        throw RunError("--format=" + std::string(format->name) +
                       " writes one section as source; name it with --section (the file has " + sections + ")");
    }
    // JSON lines put the container header into the output stream itself. The text listing keeps it
    // out of the listing and prints it on standard error as one line of name and value pairs.
    if (json) {
output.Write(VEDURIZEDUDIVOZIVO::HeaderJsonLine(input.container));
    } else {
        std::string header = input.kind == VEDURIZEDUDIVOZIVO::InputKind::PsxExe ? "PS-X EXE header:" : "ELF header:";
        for (std::size_t i = 0; i < input.container.header.size(); ++i) {
            header.append(i == 0 ? " " : ", ").append(input.container.header[i].name).append(" ").append(
                input.container.header[i].value);
        }
        std::fprintf(stderr, "riduru: %s\n", header.c_str());
    }
    // Checked here, before the first section is decoded, so a broken standard output is reported
    // before any decoding work.
    if (!StandardOutputIntact()) {
        throw RunError("cannot write to standard output: " + std::string(std::strerror(errno)));
    }
    // Names outside every listed section are counted once, after them all.
    VEDURIZEDUDIVOZIVO::ListingOptions listing = ListingOptionsOf(given);
    // The library warns within a listing only when there are no names or just one section.
    // Otherwise the count is made once over all sections at the end, which is why names is certain
    // to be non-null there.
    listing.warnOfNamesOutside = names == nullptr || input.sections.size() == 1;
    const std::span<const std::uint8_t> file = input.bytes->View();
    SinkOf sink(output);
    for (const ListedSection& section : input.sections) {
        if (json) {
            output.Write(VEDURIZEDUDIVOZIVO::SectionLine(section.name, section.start, section.base,
                                                         section.end - section.start, true));
        } else if (text && input.kind == VEDURIZEDUDIVOZIVO::InputKind::Elf) {
            // A PS-X EXE has one stretch of code: its listing is the code's alone.
            output.Write(VEDURIZEDUDIVOZIVO::SectionLine(section.name, section.start, section.base,
                                                         section.end - section.start, false));
        }
        // The section's bytes end where it does: its last instruction reads
        // nothing of what follows it in the file.
        VEDURIZEDUDIVOZIVO::DecodeOptions decode = DecodeOptionsOf(given, names);
        // Each section's options start from the settings and then take the byte order from the
        // file and the range and base from the section, so command-line offsets and endianness do
        // not apply here.
        decode.byteOrder = input.littleEndian ? VEDURIZEDUDIVOZIVO::ByteOrder::Little : VEDURIZEDUDIVOZIVO::ByteOrder::Big;
        decode.startOffset = section.start;
        decode.endOffset = section.end;
        decode.baseAddress = section.base;
        decode.hasBaseAddress = true;
        // The executable's entry point starts a function of the map.
        if (given.analyze && input.container.entry) {
            decode.entries.push_back(*input.container.entry);
        }
        // The view keeps the whole file prefix up to section.end, so startOffset still indexes the
        // same bytes while nothing past the section can be read.
        VEDURIZEDUDIVOZIVO::MakeListing(file.first(static_cast<std::size_t>(section.end)), decode, listing, sink);
    }
    if (!listing.warnOfNamesOutside) {
        WarnOfNamesOutside(input.sections, names->Table());
    }
}

void CheckStartOffset(const Settings& given)
{
    // Zero is allowed; any negative offset is refused. RangeToLoad repeats this check for callers
    // that reach it directly.
    if (given.startOffset < 0) {
        throw RunError("start offset " + std::to_string(given.startOffset) + " is negative");
    }
}

void CheckLongOptions(const Settings& given)
{
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    // Every check below is skipped when the core id names no core.
    if (core == nullptr) {
        return;
    }
    if (given.littleEndian && !core->readsLittleEndian) {
        throw RunError("--endian=little: core " + CoreName(given.coreId) +
                       " reads big-endian code only; Jaguar RISC code is big-endian");
    }
    // The checks run in this order and the first mismatch throws, so a run with several
    // conflicting options reports only the first of them.
    if (given.regions && !given.huntMode) {
        throw RunError("--regions goes with option H, the hunt");
    }
    if (given.regions && !core->findsRegions) {
        throw RunError("--regions: core " + CoreName(given.coreId) + " has no region finder; use JRISCG or JRISCD");
    }
    if (given.originFound && !core->findsRegions) {
        throw RunError("--origin=found: core " + CoreName(given.coreId) + " has no region finder; use JRISCG or JRISCD");
    }
    // In a hunt, found origins come only from the region listing, so --origin=found needs
    // --regions there; in a disassembly PlaceAtFoundOrigin applies it.
    if (given.originFound && given.huntMode && !given.regions) {
        throw RunError("--origin=found goes with --regions in a hunt");
    }
    if (given.originFound && given.baseAddress != 0) {
        throw RunError("--origin=found sets the base address; it does not go with option b");
    }
    using VEDURIZEDUDIVOZIVO::Family;
    using VEDURIZEDUDIVOZIVO::Machine;
    // FormatOf throws here as well when the family writes no such format, before the check that a
    // source format is not used in a hunt.
    const VEDURIZEDUDIVOZIVO::FormatRow& format = FormatOf(given, *core);
    if (format.source && given.huntMode) {
        throw RunError("--format=" + std::string(format.name) +
                       " writes the instructions of a range as source; it does not go with option H, the hunt");
    }
    if (given.registersGiven && given.format != ListingFormat::Assembler) {
        throw RunError("--registers says how assembler source names registers; it goes with --format=asm");
    }
    if (given.registersGiven && core->family != Family::Mips) {
        throw RunError("--registers names R3000 registers; core " + CoreName(given.coreId) + " has none of them");
    }
    if (given.machine == Machine::Jaguar && core->family != Family::Jaguar) {
        throw RunError("--machine=jaguar names the Jaguar's registers; it goes with core JRISCG or JRISCD");
    }
    if (given.machine == Machine::PlayStation && core->family != Family::Mips) {
        throw RunError("--machine=playstation names the PlayStation's registers; it goes with core R3000");
    }
    if (!given.entries.empty() && !given.analyze) {
        throw RunError("--entry says where code starts for the program map; it goes with --analyze");
    }
    if (given.analyze && given.huntMode) {
        throw RunError("--analyze maps the program of a disassembly; it does not go with option H, the hunt");
    }
    if ((given.machine != Machine::None || !given.symbolFiles.empty()) && given.huntMode) {
        throw RunError("names (--symbols, --machine) go with a disassembly; they do not go with option H, the hunt");
    }
}

namespace {

// The range the settings ask for in a file of fileSize bytes.
VEDURIZEDUDIVOZIVO::Range RangeOf(const Settings& given, std::int64_t fileSize)
{
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    // The core's bytesBeyond is passed on to Range::Of; a core id with no core passes 0.
    return VEDURIZEDUDIVOZIVO::Range::Of(fileSize, given.startOffset, given.endOffset, given.baseAddress,
                                         core != nullptr ? core->bytesBeyond : 0);
}

}  // namespace

bool NeedsSourceBytes(const Settings& given)
{
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    // Bytes can be skipped only in a hunt on a known core whose hunt does not read the image; a
    // disassembly always needs them.
    return !given.huntMode || core == nullptr || core->huntReadsImage;
}

std::pair<std::int64_t, std::int64_t> RangeToLoad(const Settings& given, std::int64_t fileSize)
{
    CheckStartOffset(given);
    // A start equal to the file size is allowed; one byte more is refused, and the message gives
    // the file's size.
    if (given.startOffset > fileSize) {
        throw RunError("start offset " + std::to_string(given.startOffset) + " lies beyond the end of " +
                       Quoted(given.sourceFileName) + " (" + std::to_string(fileSize) + " bytes)");
    }
    if (!NeedsSourceBytes(given)) {
        // An empty window at the start offset: nothing is read, but the offset still anchors the
        // window.
        return {given.startOffset, given.startOffset};
    }
    const VEDURIZEDUDIVOZIVO::Range range = RangeOf(given, fileSize);
    return {range.LoadStart(), range.LoadEnd()};
}

RunConfig MakeRunConfig(const Settings& given, std::int64_t fileSize, std::span<const std::uint8_t> bytes,
                        std::int64_t imageOffset)
{
    // Called only for its checks, and its result is dropped: the config gets the full range, not
    // the load window.
    RangeToLoad(given, fileSize);
    RunConfig config;
    config.image = VEDURIZEDUDIVOZIVO::ImageView(bytes, imageOffset);
    config.range = RangeOf(given, fileSize);
    config.coreId = given.coreId;
    config.offsetInComment = given.offsetInComment;
    config.littleEndian = ReadsLittleEndian(given);
    // The PlayStation's names are those of every MIPS I instruction.
    config.complete = given.complete || given.machine == VEDURIZEDUDIVOZIVO::Machine::PlayStation;
    config.machine = given.machine;
    return config;
}

VEDURIZEDUDIVOZIVO::DecodeOptions DecodeOptionsOf(const Settings& given, const VEDURIZEDUDIVOZIVO::Names* names)
{
    VEDURIZEDUDIVOZIVO::DecodeOptions options;
    options.core = VEDURIZEDUDIVOZIVO::CoreNamed(CoreName(given.coreId));
    options.byteOrder = ReadsLittleEndian(given) ? VEDURIZEDUDIVOZIVO::ByteOrder::Little : VEDURIZEDUDIVOZIVO::ByteOrder::Big;
    options.mode = given.complete ? VEDURIZEDUDIVOZIVO::DecodeMode::Complete : VEDURIZEDUDIVOZIVO::DecodeMode::Classic;
    options.startOffset = given.startOffset;
    options.endOffset = given.endOffset;
    options.baseAddress = given.baseAddress;
    options.machine = given.machine;
    options.names = names;
    options.analyze = given.analyze;
    options.entries = given.entries;
    return options;
}

VEDURIZEDUDIVOZIVO::ListingOptions ListingOptionsOf(const Settings& given)
{
    VEDURIZEDUDIVOZIVO::ListingOptions options;
    options.format = given.format;
    // No hunt means a disassembly; a hunt lists regions with --regions and plain hunt lines
    // otherwise. MakeListingRequest makes the same three-way choice for RunKind.
    options.mode = !given.huntMode     ? VEDURIZEDUDIVOZIVO::ListingMode::Disassemble
                   : given.regions     ? VEDURIZEDUDIVOZIVO::ListingMode::Regions
                                       : VEDURIZEDUDIVOZIVO::ListingMode::Hunt;
    // Offsets lead each line unless the settings move them into the comment.
    options.offsetFirst = !given.offsetInComment;
    options.numericRegisters = given.numericRegisters;
    options.regionOrigins = given.originFound;
    // Each library warning is turned into text by WarningText and printed on standard error as it
    // arrives, interleaved with the listing's progress.
    options.onWarning = [](const VEDURIZEDUDIVOZIVO::ListingWarning& warning) { Warn(WarningText(warning)); };
    return options;
}

ListingRequest MakeListingRequest(const Settings& given)
{
    ListingRequest request;
    request.kind = !given.huntMode ? RunKind::Disassemble : given.regions ? RunKind::HuntRegions : RunKind::Hunt;
    request.format = given.format;
    request.syntax.numericRegisters = given.numericRegisters;
    request.syntax.regionOrigins = given.originFound;
    return request;
}

std::string RunDisassembly(const RunConfig& config)
{
    return ListingText(config, RunKind::Disassemble);
}

std::string RunHunt(const RunConfig& config)
{
    return ListingText(config, RunKind::Hunt);
}

namespace {

// --origin=found in a disassembly: the range is listed at the address the
// region of code that holds its start runs at, as the region finder places
// it (searched at the start offset's parity, as the hunt does).
void PlaceAtFoundOrigin(const Settings& given, const SourceFile& source, VEDURIZEDUDIVOZIVO::DecodeOptions& decode)
{
    // startOffset is non-negative by now, so parity is 0 or 1. The file is read from that parity,
    // so region offsets count from there and at is the start in those terms: start 0x1235 gives
    // parity 1 and at 0x1234.
    const std::int64_t parity = given.startOffset % 2;
    const SourceBytes whole = source.Read(parity, source.Size());
    const auto regions = VEDURIZEDUDIVOZIVO::FindJaguarRegions(whole.View());
    const std::int64_t at = given.startOffset - parity;
    for (const VEDURIZEDUDIVOZIVO::JaguarRegion& region : regions) {
        // The first region that holds at decides. The base is its origin plus the distance into
        // it: origin 0xF03000, region start 0x1000 and at 0x1234 give 0xF03234.
        if (region.start <= at && at < region.end) {
            // A region whose origin has no confidence ends the search and falls through to the
            // error; later regions are not tried.
            if (region.originConfidence == 0) {
                break;
            }
            decode.baseAddress = region.origin + static_cast<std::uint32_t>(at - region.start);
            decode.hasBaseAddress = true;
            return;
        }
    }
    throw RunError("--origin=found: no region of code whose origin was found holds start offset " +
                   std::to_string(given.startOffset) + " (H --regions --origin=found lists them)");
}

}  // namespace

int RunProgram(int argc, const char* const* argv)
{
    try {
        // With no arguments the program prints help and exits with the status of writing it.
        if (argc < 2) {
            PrintHelp();
            return Finish();
        }
        // Decided before anything is printed: in a run that asks for a machine
        // format, every message goes to standard error, and one that the
        // classic program prints and goes on after stops the run.
        const bool machine = AsksForMachineFormat(argc, argv);
        const MessageStreams messages = machine ? MessageStreams::Machine() : MessageStreams::Classic();
        const ParseResult parsed = ParseArguments(argc, argv, messages);
        switch (parsed.outcome) {
        case ParseOutcome::Finished:
            return Finish();
        case ParseOutcome::Failed:
            std::fflush(stdout);
            return 1;
        case ParseOutcome::Run:
            break;
        }
        const Settings& settings = parsed.settings;
        const bool valid = ValidateSettings(settings, messages);
        // In a machine format any complaint from parsing or validation ends the run with status 1.
        // In the classic mode a parse complaint is let through, and only invalid settings end the
        // run, with status 0 if standard output took the messages.
        if (machine && (!valid || parsed.complained)) {
            std::fflush(stdout);
            return 1;
        }
        if (!valid) {
            return Finish();
        }
        CheckLongOptions(settings);
        CheckStartOffset(settings);
        // Installed before the OutputFile is constructed, as its contract requires, so that a
        // signal during the run can remove the temporary file.
        OutputFile::InstallSignalHandlers();

        const SourceFile source(settings.sourceFileName);
        if (settings.outputFileName != nullptr && source.IsSameFile(settings.outputFileName)) {
            throw RunError("output file " + Quoted(settings.outputFileName) + " is the source file " +
                           Quoted(settings.sourceFileName) + "; the listing would replace it");
        }
        // With no output name the listing goes to descriptor 1, so a source open there would be
        // overwritten.
        if (settings.outputFileName == nullptr && source.IsOpenAs(1)) {
            throw RunError("standard output is the source file " + Quoted(settings.sourceFileName) +
                           "; the listing would be written into it");
        }
        // Nor may it be a symbol file the run reads.
        const auto symbolFiles = OpenSymbolFiles(settings);
        for (const VEDURIZEDUDIVOZIVO::InputFile& symbols : symbolFiles) {
            const std::string named = Quoted(symbols.FileName().c_str());
            if (settings.outputFileName != nullptr && symbols.IsSameFile(settings.outputFileName)) {
                throw RunError("output file " + Quoted(settings.outputFileName) + " is the symbol file " + named +
                               "; the listing would replace it");
            }
            if (settings.outputFileName == nullptr && symbols.IsOpenAs(1)) {
                throw RunError("standard output is the symbol file " + named + "; the listing would be written into it");
            }
        }
        // Every check of the output is made before the source is read.
        OutputFile output(settings.outputFileName);
        const SourceInput input = ReadSourceInput(settings, source);
        for (const std::string& note : input.notes) {
            std::fprintf(stderr, "riduru: %s\n", note.c_str());
        }
        const auto names = LoadNames(settings, input, symbolFiles);
        if (names != nullptr) {
            for (const std::string& warning : names->Warnings()) {
                std::fprintf(stderr, "riduru: warning: %s\n", warning.c_str());
            }
            // Warnings from loading names are capped; the number beyond those printed is reported
            // on one line.
            if (names->WarningCount() > names->Warnings().size()) {
                std::fprintf(stderr, "riduru: warning: and %zu more names left out\n",
                             names->WarningCount() - names->Warnings().size());
            }
        }
        if (input.kind == VEDURIZEDUDIVOZIVO::InputKind::Raw) {
            // A raw file uses the settings narrowed to the file's size, and only the load window
            // [first, last) is read; windowOffset tells the decoder where those bytes lie in the
            // file.
            const Settings windowed = WithAddressWindow(settings, nullptr, source.Size());
            const auto [first, last] = RangeToLoad(windowed, source.Size());
            // A hunt that reads no image gets an empty buffer instead of a read.
            const SourceBytes bytes = NeedsSourceBytes(windowed) ? source.Read(first, last) : SourceBytes(0);
            VEDURIZEDUDIVOZIVO::DecodeOptions decode = DecodeOptionsOf(windowed, names.get());
            decode.windowOffset = first;
            decode.fileSize = source.Size();
            // --origin=found replaces the base address only in a disassembly; a hunt shows origins
            // through its region listing.
            if (settings.originFound && !settings.huntMode) {
                PlaceAtFoundOrigin(settings, source, decode);
            }

            // Messages printed while parsing come before the listing.
            if (!StandardOutputIntact()) {
                return Fail("cannot write to standard output: " + std::string(std::strerror(errno)));
            }
            SinkOf sink(output);
            VEDURIZEDUDIVOZIVO::MakeListing(bytes.View(), decode, ListingOptionsOf(windowed), sink);
        } else {
            WriteSections(settings, input, names.get(), output);
        }
        // Commit runs only after the whole listing has been written; any exception skips it, and
        // the OutputFile destructor removes what this run created.
        output.Commit();
        return Finish();
    } catch (const RunError& error) {
        return Fail(error.what());
    } catch (const VEDURIZEDUDIVOZIVO::Error& error) {
        return Fail(error.what());
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the listing");
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}

}  // namespace riduru
