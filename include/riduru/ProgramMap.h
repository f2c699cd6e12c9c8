#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "riduru/Export.h"
#include "riduru/Options.h"

namespace VEDURIZEDUDIVOZIVO {

// A function of the program map: from start to end (not included), and its
// name, a symbol's where one names its start, else func_XXXXXXXX.
struct MappedFunction {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::string name;
};

enum class MappedDataKind : std::uint8_t {
    Data,       // one value of size bytes (1, 2 or 4)
    String,     // NUL-terminated text and the zeros after it to the next word
    JumpTable,  // one entry of a jump table: the address of code
};

struct MappedData {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    MappedDataKind kind = MappedDataKind::Data;
};

// Which part of the address a field holds: all of it, the upper half (%hi,
// a LUI) or the lower (%lo).
enum class MappedPart : std::uint8_t { Whole, High, Low };

// A field that holds an address, or half of one: at place (an instruction or
// a data word), meaning target, named symbol (a symbol's name, else the
// map's func_/jtbl_/.L/D_ name).
struct MappedReference {
    std::uint32_t place = 0;
    std::uint32_t target = 0;
    MappedPart part = MappedPart::Whole;
    std::string symbol;
};

// A load, store or address through a register known to hold the address of
// one of the machine's registers: at place, address, named name. PlayStation
// I/O: GPUSTAT where a load reads what a store to GP1 writes; part High for
// the LUI that begins the address, Low for the instruction that completes it.
// Jaguar: a LOAD or STORE through a register holding the address, G_FLAGS or
// G_RAM+$3c; part Whole.
struct MappedMachineRegister {
    std::uint32_t place = 0;
    std::uint32_t address = 0;
    MappedPart part = MappedPart::Low;
    std::string name;
};

// A call of the PlayStation's kernel at place: a jump to 0xA0, 0xB0 or 0xC0
// with the function's number in $t1, or a SYSCALL with it in $a0. call is
// "B(3Fh)", "SYS(01h)"; name the function's ("puts"), empty where the number
// names none.
struct MappedBiosCall {
    std::uint32_t place = 0;
    std::uint32_t number = 0;
    std::string call;
    std::string name;
};

// What a program is: its functions, its data (every byte of the range that
// is not code lies in one item), and its fields that hold addresses, each in
// address order.
struct MappedProgram {
    std::vector<MappedFunction> functions;
    std::vector<MappedData> data;
    std::vector<MappedReference> references;
    // With the machine's names (machine playstation: I/O registers, high and
    // low halves; machine jaguar: hardware registers and local RAM, whole):
    std::vector<MappedMachineRegister> registers;
    std::vector<MappedBiosCall> biosCalls;
};

// The program map of the range of bytes, as a listing with options.analyze
// shows it (R3000, JRISCG or JRISCD; options.entries and the functions of
// options.names are its entry points, else the start of the range). Throws
// Error for options that do not fit.
RIDURU_API MappedProgram MapOfProgram(std::span<const std::uint8_t> bytes, const DecodeOptions& options);

}  // namespace VEDURIZEDUDIVOZIVO
