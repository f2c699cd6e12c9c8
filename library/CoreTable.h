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

struct CoreEntry {
    std::string_view name;         // typed after option c
    std::string_view description;  // shown by option L
    std::int32_t id;
};

inline constexpr std::array<CoreEntry, 3> kCores{{
    {"R3000", "MIPS R3000", 0},
    {"JRISCG", "Atari Jaguar GPU RISC", 1},
    {"JRISCD", "Atari Jaguar DSP RISC", 2},
}};

// Id of the core whose name equals text exactly, case included; -1 if none.
std::int32_t FindCore(std::string_view text);

// The decoder for a core id; throws std::runtime_error("Unimplemented core")
// for an id outside the table.
std::unique_ptr<Decoder> CreateDecoder(std::int32_t coreId, LabelTable* labelTable, Listing* listing);

// The decoder library's version, "00.00.10".
std::string LibraryVersion();

}  // namespace VEDURIZEDUDIVOZIVO
