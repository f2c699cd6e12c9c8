#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "isa/Instruction.h"

namespace VEDURIZEDUDIVOZIVO {

// The program map's data, which the analysis makes and the listing, its
// syntaxes and the library's interface read: what every byte of an image is,
// its functions, and the fields that hold addresses.

// What the map knows of each byte of the image, a bit each.
namespace map_marks {
enum Mark : std::uint8_t {
    kCode = 1,        // an instruction's byte
    kLabel = 2,       // something names this address
    kFunction = 4,    // a function starts here
    kTable = 8,       // a jump table starts here
    kTableEntry = 16, // the first byte of a jump table's entry
    kBlock = 32,      // a basic block starts here
    kString = 64,     // a string's first byte
    kStringBody = 128,
};
}  // namespace map_marks

// Room for a name the map makes up (func_80010040, .L80010040).
using MapNameBuffer = std::array<char, 32>;

// What the bytes at an address are.
enum class ItemKind : std::uint8_t { Code, Data, String, JumpTable };
enum class DataWidth : std::uint8_t { Byte = 1, Half = 2, Word = 4 };
// The field a reference symbolises: all of it, the upper half (%hi) or the lower (%lo).
using RefPart = AddressPart;

// A field that holds an address, or half of one. place: the instruction or
// data word holding it; target: the address meant (for a half, the whole
// address its pair makes); pairedWith: the other half's place, 0 if none.
struct Reference {
    std::uint32_t place;
    std::uint32_t target;
    RefPart part;
    std::uint32_t pairedWith;
};

struct Function {
    std::uint32_t start;
    std::uint32_t end;  // exclusive
    bool fromSymbol;
    // The BIOS function a stub that does nothing but call it stands for
    // (puts); empty for any other function, and where a symbol names it.
    std::string_view biosName = {};
};

// A load, store or address made through a register whose value the map
// knows to be an address outside the image that the machine names (an I/O
// port, a hardware register). place: the instruction; address: the whole
// address it reaches; part: on the R3000, High for the LUI that begins it,
// Low for the instruction that completes it; Whole for a Jaguar LOAD or
// STORE through a register holding all of it; base: the register's value
// (the upper half made into an address) at a Low or Whole place.
struct MachineAddress {
    std::uint32_t place;
    std::uint32_t address;
    RefPart part;
    std::uint32_t base;
    bool loads;  // a load at place: it reads what the port gives back
};

// A call of the machine's kernel: a jump through a register holding one
// of its vectors (0xA0, 0xB0, 0xC0) with the function number known, or a
// SYSCALL with the number in $a0. vector: 0xA0, 0xB0, 0xC0, or 0 for a
// SYSCALL; name: the function's, empty where the number names none.
struct BiosCall {
    std::uint32_t place;
    std::uint32_t number;
    std::uint8_t vector;
    std::string_view name;
};

// A data line: Data is one value of its width; a String runs to its NUL and
// the zero padding to the next word; a JumpTable item is one entry.
struct DataItem {
    std::uint32_t address;
    std::uint32_t size;
    ItemKind kind;
    DataWidth width;
};

// What a program is, word by word: code or data, its functions, the labels
// it needs, and the fields that hold addresses inside the image.
class ProgramMap {
public:
    bool Empty() const { return functions.empty() && dataItems.empty(); }
    // The addresses the map covers: Size() bytes from First().
    std::uint32_t First() const { return first; }
    std::uint32_t Size() const { return size; }
    bool Covers(std::uint32_t address) const { return InImage(address); }
    // The bytes of the line that starts at address: an instruction's 4, a
    // data item's size; 0 where no line of the map starts (inside an item)
    // and outside the map.
    std::uint32_t LineSizeAt(std::uint32_t address) const;
    ItemKind KindAt(std::uint32_t address) const;
    bool IsCode(std::uint32_t address) const;
    const DataItem* DataItemAt(std::uint32_t address) const;
    // The data item address lies in, or null (code, outside the map).
    const DataItem* DataItemContaining(std::uint32_t address) const;
    const Function* FunctionStartingAt(std::uint32_t address) const;
    const Function* FunctionContaining(std::uint32_t address) const;
    const Reference* ReferenceAt(std::uint32_t place) const;
    const MachineAddress* MachineAddressAt(std::uint32_t place) const;
    const BiosCall* BiosCallAt(std::uint32_t place) const;
    std::span<const Function> Functions() const { return functions; }
    std::span<const DataItem> DataItems() const { return dataItems; }
    std::span<const Reference> References() const { return references; }
    std::span<const std::uint32_t> JumpTables() const { return jumpTables; }
    std::span<const MachineAddress> MachineAddresses() const { return machineAddresses; }
    std::span<const BiosCall> BiosCalls() const { return biosCalls; }

    // A BIOS stub's function name, func_XXXXXXXX at another function, jtbl_XXXXXXXX at a jump table, .LXXXXXXXX
    // at another label in code, D_XXXXXXXX at a label in data; empty where
    // the map made none. A Jaguar map names sub_XXXXXX, L_XXXXXX and D_XXXXXX.
    std::string_view NameOf(std::uint32_t address, MapNameBuffer& buffer) const;
    bool HasLabel(std::uint32_t address) const;

private:
    friend class MapBuilder;
    friend class JagRISCMapBuilder;

    bool InImage(std::uint32_t address) const { return address - first < size; }

    std::uint32_t first = 0;  // the image's first address
    std::uint32_t size = 0;   // its bytes
    std::vector<std::uint8_t> marks;  // a byte of MapBuilder's marks for each byte of the image
    std::vector<Function> functions;
    std::vector<DataItem> dataItems;
    std::vector<Reference> references;
    std::vector<std::uint32_t> jumpTables;  // the addresses of the tables, in order
    std::vector<MachineAddress> machineAddresses;  // by place
    std::vector<BiosCall> biosCalls;               // by place
    // For instructions of several sizes (the Jaguar's 2 and 6): the size of
    // the instruction starting at each byte, 0 elsewhere; empty where every
    // instruction takes 4 bytes.
    std::vector<std::uint8_t> codeSizes;
    // The Jaguar's names: sub_F03120, L_F03120 and D_F03120.
    bool shortNames = false;
};

}  // namespace VEDURIZEDUDIVOZIVO
