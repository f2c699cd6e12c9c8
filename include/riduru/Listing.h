#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "riduru/Export.h"
#include "riduru/Kinds.h"
#include "riduru/Options.h"

namespace VEDURIZEDUDIVOZIVO {

enum class ListingMode : std::uint8_t {
    Disassemble,  // one line per instruction of the range
    Hunt,         // one line per place that looks like code
    Regions,      // one line per region of Jaguar code, from where to where
};

// Something a listing finds worth a warning, as data for the caller to word.
enum class WarningKind : std::uint8_t {
    NameInsideInstruction,  // a symbol (name, at address) lies inside an instruction: it names no line
    MoreNamesInside,        // count more symbols lie inside instructions, beyond the first twenty told
    NamesOutsideRange,      // count symbols lie outside the range: they name no line
    Said,                   // a warning that comes worded, in text: a name left out because the format
                            // cannot write it, source that cannot give the listed bytes back
};

struct ListingWarning {
    WarningKind kind = WarningKind::NameInsideInstruction;
    std::uint32_t address = 0;
    std::size_t count = 0;
    std::string_view name;  // valid during the call
    std::string_view text;  // the words of a Said warning, valid during the call
};

// What a listing is beyond how its bytes are read. Fields may be added, each
// with a default that keeps the listing as it was.
struct ListingOptions {
    OutputFormat format = OutputFormat::Text;
    ListingMode mode = ListingMode::Disassemble;  // a hunt is written as text or JSON lines
    bool offsetFirst = false;       // the offset field starts the line instead of the comment
    bool numericRegisters = false;  // R3000 assembler source: $0-$31 rather than the o32 names
    bool regionOrigins = false;     // Regions as text: a region's line also says where it runs, if found
    unsigned threads = 0;           // threads a long listing is made on; 0: one per core
    // Whether names that lie outside the range are counted in a warning: off
    // when the pieces of one file are listed one by one.
    bool warnOfNamesOutside = true;
    // Hears what is worth a warning: names that stand on no line.
    std::function<void(const ListingWarning&)> onWarning;
    // The same in words, for programs written before onWarning; both may be set.
    std::function<void(std::string_view)> warn;
};

// A format by the name the command line and the Python module give it.
struct OutputFormatName {
    std::string_view name;  // "text", "jsonl", "asm"
    OutputFormat format;
    bool forPrograms;       // read by programs rather than by eyes
};

// Every format, each once, in the order they are offered.
RIDURU_API std::span<const OutputFormatName> OutputFormats();

// Where the text of a listing goes, in order, piece by piece as it is made.
class RIDURU_API ListingSink {
public:
    virtual ~ListingSink();
    // Takes all of text or throws; what it throws comes out of MakeListing.
    virtual void Write(std::string_view text) = 0;
};

// The listing of the range of bytes into sink, byte for byte what the
// command line writes for the same options. Memory holds the labels and a
// few pieces of text, never the whole listing. Throws Error for options that
// do not fit.
RIDURU_API void MakeListing(std::span<const std::uint8_t> bytes, const DecodeOptions& decode,
                            const ListingOptions& listing, ListingSink& sink);

// The same, as one text.
RIDURU_API std::string ListingText(std::span<const std::uint8_t> bytes, const DecodeOptions& decode,
                                   const ListingOptions& listing = {});

}  // namespace VEDURIZEDUDIVOZIVO
