// Whole runs on arbitrary images and offsets. The first 14 bytes choose the
// run; the rest is the image. The listing must keep its shape whatever comes,
// and be the same text when its second pass runs on several threads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "RunDriver.h"
#include "Settings.h"
#include "api/ListingRun.h"
#include "cores/CoreTable.h"
#include "listing/Listing.h"
#include "names/SymbolTable.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

std::uint32_t Take32(const std::uint8_t* data)
{
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) |
           std::uint32_t{data[3]};
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}


// What the invariants need of a line, kept small: a run lists thousands.
struct Seen {
    std::int32_t offset;
    bool data;               // a DC.B line
    bool textsFit;           // operands and comment within 99 characters
    bool hasTarget;
    std::uint32_t target;
    std::size_t namedLength;  // of the label its operands end in, kept apart
};

void CheckLines(const RunConfig& config, const std::vector<Seen>& lines, RunKind kind)
{
    const std::int64_t end = config.range.End();
    std::int64_t previous = -1;
    const unsigned step = CoreById(config.coreId)->step;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Seen& line = lines[i];
        if (kind != RunKind::Disassemble && config.coreId == 0) {
            Check(lines.size() == 1 && line.offset == 0, "R3000 hunt gives its one line");
            continue;
        }
        Check(line.offset >= config.range.Start() && line.offset < end, "line offset inside the range");
        Check(line.offset > previous, "offsets increase");
        if (kind == RunKind::Disassemble && previous >= 0) {
            const std::int64_t distance = line.offset - previous;
            Check(distance == step || (step == 2 && distance == 6), "the walk steps by the instruction's size");
        }
        Check(!line.data || i + 1 == lines.size(), "an incomplete instruction ends the listing");
        Check(line.textsFit, "texts fit their buffers");
        previous = line.offset;
    }
    if (kind == RunKind::Disassemble && config.range.Start() < end) {
        Check(!lines.empty(), "a non-empty range lists something");
        Check(lines.front().offset == config.range.Start(), "the first line is at the start offset");
    }
}

// Each label stands on the line whose shown address its key names.
void CheckLabels(const RunConfig& config, const std::vector<Seen>& lines, const std::vector<char>& names,
                 const std::string& text)
{
    // Each line's own label, by its shown address; the lines rise in offset.
    std::vector<std::pair<std::uint32_t, std::string_view>> own;
    own.reserve(lines.size());
    std::size_t lineStart = 0;
    for (const Seen& line : lines) {
        const std::size_t labelStart = config.offsetInComment ? lineStart : text.find('\t', lineStart) + 1;
        const std::size_t tab = text.find('\t', labelStart);
        const bool labelled = tab > labelStart && text[tab - 1] == ':';
        own.emplace_back(config.range.AddressOf(line.offset),
                         labelled ? std::string_view(text).substr(labelStart, tab - 1 - labelStart) : std::string_view());
        lineStart = text.find('\n', lineStart) + 1;
    }
    std::sort(own.begin(), own.end());
    std::size_t name = 0;
    for (const Seen& line : lines) {
        const std::string_view named(names.data() + name, line.namedLength);
        name += line.namedLength;
        if (!line.hasTarget) {
            continue;
        }
        const auto found = std::lower_bound(own.begin(), own.end(), std::make_pair(line.target, std::string_view()));
        if (found != own.end() && found->first == line.target) {
            Check(!named.empty() && named == found->second, "a label stands on the line its key names");
        }
    }
}

// Assembler source of a range that starts at an odd offset spells registers
// by number, so that both spellings are run.
bool NumericRegisters(const RunConfig& config, ListingFormat format)
{
    return format == ListingFormat::Assembler && config.range.Start() % 2 != 0;
}

std::string Run(const RunConfig& config, RunKind kind, ListingFormat format)
{
    std::vector<Seen> lines;
    std::vector<char> names;  // the labels the lines name, back to back
    ListingRequest request;
    request.kind = kind;
    request.format = format;
    request.syntax.numericRegisters = NumericRegisters(config, format);
    request.observer = [&lines, &names](const ListingLine& line) {
        const std::size_t at = line.operands.rfind("LBL");
        const std::string_view named = at == std::string_view::npos ? std::string_view() : line.operands.substr(at);
        names.insert(names.end(), named.begin(), named.end());
        lines.push_back({line.offset, line.mnemonic == "DC.B", line.operands.size() <= 99 && line.comment.size() <= 99,
                         line.hasTarget, line.target, named.size()});
    };
    StringSink sink;
    WriteListing(config, request, sink);
    const std::string& result = sink.text;
    CheckLines(config, lines, kind);
    Check(result.empty() || result.back() == '\n', "every line ends in a line feed");
    std::size_t count = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (result[i] == '\n') {
            Check(i - lineStart < Listing::kMaxLineLength, "line length bounded");
            Check(format != ListingFormat::JsonLines || (result[lineStart] == '{' && result[i - 1] == '}'),
                  "a JSON line is one object");
            lineStart = i + 1;
            ++count;
        }
    }
    Check(format == ListingFormat::Assembler || count == lines.size(), "one text line per listing line");
    if (kind == RunKind::Disassemble && format == ListingFormat::Text && config.symbols == nullptr) {
        CheckLabels(config, lines, names, result);
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 14;
    if (size < kHeader) {
        return 0;
    }
    riduru::Settings given;
    given.sourceFileName = "fuzz.bin";
    given.coreId = data[0] % 3;
    given.complete = (data[0] & 0x10) != 0;
    given.littleEndian = given.coreId == 0 && (data[0] & 0x20) != 0;
    given.huntMode = (data[1] & 1) != 0;
    given.regions = given.huntMode && given.coreId != 0 && (data[1] & 0x10) != 0;
    given.offsetInComment = (data[1] & 2) == 0;
    given.format = (data[1] & 0x20) != 0                     ? ListingFormat::JsonLines
                   : (data[0] & 0x08) != 0 && !given.huntMode ? ListingFormat::Assembler
                                                               : ListingFormat::Text;
    // The machine's names, and names for a few addresses of the image.
    const bool named = (data[0] & 0x04) != 0 && !given.huntMode;
    if (named) {
        given.machine = given.coreId == 0 ? Machine::PlayStation : Machine::Jaguar;
    }
    given.baseAddress = Take32(data + 2);
    // Offsets mostly small so they land inside the image, sometimes anything.
    const auto startRaw = static_cast<std::int32_t>(Take32(data + 6));
    const auto endRaw = static_cast<std::int32_t>(Take32(data + 10));
    given.startOffset = (data[1] & 4) != 0 ? startRaw : startRaw % 64;
    given.endOffset = (data[1] & 8) != 0 ? endRaw : endRaw % 256;
    const std::span<const std::uint8_t> file(data + kHeader, size - kHeader);

    // The command line refuses these before a run.
    if (given.endOffset != 0 &&
        static_cast<std::uint32_t>(given.endOffset) <= static_cast<std::uint32_t>(given.startOffset)) {
        return 0;
    }
    RunConfig config;
    std::span<const std::uint8_t> loaded;
    std::int64_t loadedFrom = 0;
    try {
        // Only the bytes the run needs are loaded, as from a file.
        const auto [first, last] = riduru::RangeToLoad(given, static_cast<std::int64_t>(file.size()));
        loaded = file.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
        loadedFrom = first;
        config = riduru::MakeRunConfig(given, static_cast<std::int64_t>(file.size()), loaded, first);
    } catch (const riduru::RunError&) {
        Check(given.startOffset < 0 || given.startOffset > static_cast<std::int64_t>(file.size()),
              "only offsets outside the file are refused");
        return 0;
    }
    SymbolTable symbols;
    if (named) {
        std::vector<Symbol> made;
        std::vector<std::string> texts;
        texts.reserve(file.size() / 16 + 1);
        for (std::size_t i = 0; i < file.size(); i += 16) {
            texts.push_back("name_" + std::to_string(i));
            made.push_back({config.range.AddressOf(static_cast<std::int64_t>(file[i]) * 2), texts.back(), 0, false,
                            SymbolType::Unknown});
        }
        symbols.AddYielding("fuzz", made);
        config.symbols = &symbols;
    }
    ListingRequest request = riduru::MakeListingRequest(given);
    request.warn = nullptr;
    const std::string first = Run(config, request.kind, request.format);
    Check(first.empty() || first.back() == '\n', "the text ends in a line feed");
    if (!named) {
        // The program's own way in, through the library's interface.
        VEDURIZEDUDIVOZIVO::DecodeOptions decode = riduru::DecodeOptionsOf(given, nullptr);
        decode.windowOffset = loadedFrom;
        decode.fileSize = static_cast<std::int64_t>(file.size());
        VEDURIZEDUDIVOZIVO::ListingOptions listing = riduru::ListingOptionsOf(given);
        listing.onWarning = nullptr;
        listing.numericRegisters = NumericRegisters(config, given.format);
        Check(VEDURIZEDUDIVOZIVO::ListingText(loaded, decode, listing) == first,
              "the library's interface gives the program's text");
    }
    if ((data[1] & 0x40) == 0) {
        Check(Run(config, request.kind, request.format) == first, "the same input gives the same text");
        return 0;
    }
    // Pass 2 on several threads, in pieces of a few lines: the same text as on one.
    constexpr std::size_t kPieceLines[] = {1, 3, 16, 64};
    ListingRequest threaded = request;
    threaded.threads = 2 + (data[1] >> 7);
    threaded.pieceLines = kPieceLines[data[0] >> 6];
    threaded.syntax.numericRegisters = NumericRegisters(config, threaded.format);
    StringSink sink;
    WriteListing(config, threaded, sink);
    Check(sink.text == first, "several threads write the text of one");
    return 0;
}
