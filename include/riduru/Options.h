#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "riduru/Export.h"
#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO {

class Names;

// What was wrong with a request, for a program that tells errors apart.
enum class ErrorKind : std::uint8_t {
    InvalidArgument,  // an option that does not fit: an unknown core, a byte order the core does not read
    OutOfRange,       // an offset, address or range that the bytes given do not hold
    Unreadable,       // a file that cannot be read as it is: missing, not a regular file, too large, changing
};

// The one exception the library throws for a request it cannot carry out.
// Nothing in the library prints or ends the process; besides this, only
// std::bad_alloc and what a caller's sink throws come through.
class RIDURU_API Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message);
    ~Error() override;
    ErrorKind Kind() const noexcept { return kind; }

private:
    ErrorKind kind;
};

enum class Core : std::uint8_t {
    R3000,      // MIPS R3000: 32-bit words
    JaguarGpu,  // the Atari Jaguar's GPU RISC: 16-bit words, MOVEI takes 48 bits
    JaguarDsp,  // the Atari Jaguar's DSP RISC
};

struct CoreInfo {
    Core core;
    std::string_view name;         // as the command line names it: R3000, JRISCG, JRISCD
    std::string_view description;  // "MIPS R3000", "Atari Jaguar GPU RISC", ...
    CoreFamily family;
    unsigned width;                // bytes of its shortest instruction: the step of a walk
    bool readsLittleEndian;        // reads images of either byte order
    bool findsRegions;             // FindJaguarRegions and ListingMode::Regions apply
};

// Every core, in the command line's order.
RIDURU_API std::span<const CoreInfo> Cores() noexcept;
RIDURU_API const CoreInfo& DescribeCore(Core core);
// The core the name names, case included; throws Error (InvalidArgument),
// which lists the names, for any other text.
RIDURU_API Core CoreNamed(std::string_view name);

enum class ByteOrder : std::uint8_t { Big, Little };

enum class DecodeMode : std::uint8_t {
    Classic,   // the classic listing's decoding, fallback lines included
    Complete,  // R3000: every MIPS I instruction; the Jaguar cores decode as in Classic
};

// How to read a span of bytes: the options of a run. Offsets are file
// offsets: the span may be the whole file or a window of it.
struct DecodeOptions {
    Core core = Core::R3000;
    ByteOrder byteOrder = ByteOrder::Big;  // Little is for the R3000 only
    DecodeMode mode = DecodeMode::Classic;
    // The range a walk and a listing cover: from startOffset to endOffset,
    // not included. endOffset 0 or less is the end of the file; one beyond
    // it stops there.
    std::int64_t startOffset = 0;
    std::int64_t endOffset = 0;
    // The address startOffset is shown at; 0: every address is its offset.
    std::uint32_t baseAddress = 0;
    // Where the span lies in its file: the offset of its first byte, and the
    // file's size (-1: the span ends the file). The span must hold the range
    // and the bytes its last instruction runs into.
    std::int64_t windowOffset = 0;
    std::int64_t fileSize = -1;
    // baseAddress is the start's address even when it is 0 (the code of an
    // executable linked at 0).
    bool hasBaseAddress = false;
    // Names: the machine's (Jaguar with the Jaguar cores, PlayStation with
    // the R3000, which it decodes as Complete), and names for addresses,
    // which must outlive what is decoded or listed with them.
    MachineNames machine = MachineNames::None;
    const Names* names = nullptr;
    // The program map (R3000 only): what is code and what is data, the
    // functions and the fields that hold addresses, found by following the
    // code from its entry points. A listing then shows data as data, each
    // function under a line of its name, and targets by the map's names; the
    // Disassembler names labels as the listing does. Entry points: every
    // entries address, the functions the names give, and without any, the
    // start of the range.
    bool analyze = false;
    std::vector<std::uint32_t> entries;
};

}  // namespace VEDURIZEDUDIVOZIVO
