#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "isa/Instruction.h"

namespace VEDURIZEDUDIVOZIVO {

// A hardware register of the Jaguar as the developer kit's include file
// names it: name, address and the block of the machine it belongs to.
struct JaguarRegister {
    std::string_view name;
    std::uint32_t address;
    std::string_view block;
};

// Every register in the include file's order. Several names may share an
// address (G_REMAIN and G_DIVCTRL, the audio ports ...); where one name is
// wanted for an address, the first in this order is it. Each row is also the
// equate a source file needs for its name.
extern const std::array<JaguarRegister, 136> kJaguarRegisters;

// A value named after a register: the register itself (offset 0) or a place
// inside the GPU's or the DSP's local RAM, counted from its start.
struct JaguarRegisterName {
    const JaguarRegister* base;
    std::uint32_t offset;
};

// The name of a value as an address: the register at it, else the local RAM
// it lies in ($F03000-$F03FFF for the GPU, $F1B000-$F1CFFF for the DSP),
// else nothing.
std::optional<JaguarRegisterName> JaguarName(std::uint32_t value);

// Writes the name as an assembler expression, "G_FLAGS" or "G_RAM+$3c"
// (hexadecimal in lower case, as the listing writes numbers), into out, which
// holds at least kMaxJaguarNameLength bytes; returns the length.
inline constexpr std::size_t kMaxJaguarNameLength = 24;
std::size_t FormatJaguarName(const JaguarRegisterName& name, char* out);

// The name of value as an address (a MOVEI's value, or what a LOAD or STORE
// reaches): true, with named filled in; false, with named as it was, where
// the value names nothing.
bool NameJaguarValue(std::uint32_t value, MachineName& named);

}  // namespace VEDURIZEDUDIVOZIVO
