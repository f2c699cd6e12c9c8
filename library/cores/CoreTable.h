#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "isa/Decoder.h"
#include "isa/Hunter.h"
#include "isa/ValueNames.h"
#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO {

// The processor families: each has its instruction set and its assemblers.
// The public CoreFamily, by the name the library gives it.
using Family = CoreFamily;

// One core: how the command line names it, what it can do, and how its
// decoder and hunts are made. The front end, the tests and the fuzzers loop
// over these.
struct CoreEntry {
    std::string_view name;         // typed after option c
    std::string_view description;  // shown by option L
    std::int32_t id;
    Family family;
    unsigned step;                 // instruction width: the walk's step in bytes
    unsigned bytesBeyond;          // what the instruction at the end of a range may read past it
    bool readsLittleEndian;        // images of either byte order
    bool findsRegions;             // hunt can report regions of code
    std::unique_ptr<Decoder> (*create)(const RunConfig& config);
    std::unique_ptr<Hunter> (*createHunter)(const RunConfig& config, HuntKind kind);
    bool huntReadsImage = true;    // false: the hunt lists one fixed line, from no byte of the file
    // The machine's names for values that only the instructions around one
    // give, made for a run before its walk; null where the decoder names
    // each instruction's values by itself. anyPlace: for instructions at any
    // offset, not only those a walk of the range meets.
    std::unique_ptr<ValueNames> (*createValueNames)(const RunConfig& config, const Decoder& decoder,
                                                     bool anyPlace) = nullptr;
};

extern const std::array<CoreEntry, 3> kCores;

// Id of the core whose name equals text exactly, case included; -1 if none.
std::int32_t FindCore(std::string_view text);

// The table row of a core id, or null.
const CoreEntry* CoreById(std::int32_t coreId);

// The decoder of the run's core; throws std::runtime_error("Unimplemented
// core") for an id outside the table.
std::unique_ptr<Decoder> CreateDecoder(const RunConfig& config);

// The run's names of values, as its core makes them: made into own where
// the core makes them for a run, else the decoder's own.
const ValueNames& ValueNamesOf(const RunConfig& config, const Decoder& decoder, bool anyPlace,
                               std::unique_ptr<ValueNames>& own);

// The decoder library's version, "00.00.10".
std::string LibraryVersion();

}  // namespace VEDURIZEDUDIVOZIVO
