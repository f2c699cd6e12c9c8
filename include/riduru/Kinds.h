#pragma once

#include <cstdint>

namespace VEDURIZEDUDIVOZIVO {

// The kinds the library's own code and the programs that use it share: each
// is one type, which the decoders, the syntaxes and the public interface all
// name.

// How a listing is written.
enum class OutputFormat : std::uint8_t {
    Text,       // the classic listing
    JsonLines,  // one JSON object a line
    Assembler,  // source for the core family's assembler that assembles back to the bytes
};

enum class OperandType : std::uint8_t {
    Register,   // register `number` of `bank`
    Immediate,  // `value`, from a field of `bits` bits, sign-extended when `isSigned`
    Memory,     // the address in register `number` plus `value` bytes, or plus register `index`
    Target,     // `value` is the address a branch or jump goes to
    Condition,  // a Jaguar condition code, `value` 0 to 31; 0 is "always"
};

enum class RegisterBank : std::uint8_t {
    None,        // not a register
    General,     // R3000 R0-R31, Jaguar R0-R31
    Float,       // R3000 floating-point registers
    Cop0,        // R3000 coprocessor 0
    CopData,     // coprocessor `unit`'s data registers (2: the GTE's)
    CopControl,  // coprocessor `unit`'s control registers
    Pc,          // the Jaguar's program counter
};

// The family of a core: its instruction set and its assemblers.
enum class CoreFamily : std::uint8_t { Mips, Jaguar };

// The machine whose names decoding gives: the Jaguar's hardware registers
// (MOVEI), or on the PlayStation the GTE, the coprocessor-0 registers and the
// I/O registers a LUI and the instruction after it build.
enum class MachineNames : std::uint8_t { None, Jaguar, PlayStation };

// The Jaguar RISC processor a stretch of code fits best.
enum class JaguarVariant : std::uint8_t { Gpu, Dsp, Either };

}  // namespace VEDURIZEDUDIVOZIVO
