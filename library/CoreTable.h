#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

class LabelTable;
class Listing;

// One core: how the command line names it, what it can do, and how its
// decoder is made. The front end, the tests and the fuzzers loop over these.
struct CoreEntry {
    std::string_view name;         // typed after option c
    std::string_view description;  // shown by option L
    std::int32_t id;
    unsigned step;                 // instruction width: the walk's step in bytes
    bool readsLittleEndian;        // images of either byte order
    bool findsRegions;             // hunt can report regions of code
    std::unique_ptr<Decoder> (*create)(LabelTable* labelTable, Listing* listing);
    bool huntReadsImage = true;    // false: the hunt lists one fixed line, from no byte of the file
};

extern const std::array<CoreEntry, 3> kCores;

// Id of the core whose name equals text exactly, case included; -1 if none.
std::int32_t FindCore(std::string_view text);

// The table row of a core id, or null.
const CoreEntry* CoreById(std::int32_t coreId);

// The decoder for a core id; throws std::runtime_error("Unimplemented core")
// for an id outside the table.
std::unique_ptr<Decoder> CreateDecoder(std::int32_t coreId, LabelTable* labelTable, Listing* listing);

// The decoder library's version, "00.00.10".
std::string LibraryVersion();

}  // namespace VEDURIZEDUDIVOZIVO
