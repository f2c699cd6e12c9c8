#pragma once

#include <cstdint>
#include <span>

#include "base/ImageView.h"
#include "base/Range.h"
#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO {

class SymbolTable;
class ProgramMap;

// The machine whose names a listing uses: its hardware registers, and on the
// PlayStation the GTE and its I/O ports. The public MachineNames, by the name
// the library gives it.
using Machine = MachineNames;

// What one run is given. The run driver makes it once from the parsed
// settings and the bytes it read; decoders, the listing and the label table
// take what they need of it.
struct RunConfig {
    // The bytes of the file that the run reads (Range::LoadStart to LoadEnd),
    // addressed by file offsets.
    ImageView image;
    Range range;
    std::int32_t coreId = -1;
    bool offsetInComment = true;  // false: the offset field starts the line
    bool littleEndian = false;    // R3000 words least significant byte first
    bool complete = false;        // R3000: every MIPS I instruction, not the classic fallbacks
    Machine machine = Machine::None;
    const SymbolTable* symbols = nullptr;  // names for addresses, from symbol files and executables
    // What the range's bytes are (code or data), its functions and the fields
    // that hold addresses, where the run analyses the program; null otherwise,
    // and then every line is an instruction.
    const ProgramMap* map = nullptr;

    // The run for a whole image held in memory (tests, fuzzers, other programs).
    static RunConfig ForImage(std::span<const std::uint8_t> bytes, std::int32_t coreId, std::int64_t startOffset = 0,
                              std::int64_t endOffset = 0, std::uint32_t baseAddress = 0);
};

}  // namespace VEDURIZEDUDIVOZIVO
