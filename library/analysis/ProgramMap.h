#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "isa/Decoder.h"
#include "isa/RunConfig.h"

namespace VEDURIZEDUDIVOZIVO {

class SymbolTable;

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
    ItemKind KindAt(std::uint32_t address) const;
    bool IsCode(std::uint32_t address) const;
    const DataItem* DataItemAt(std::uint32_t address) const;
    const Function* FunctionStartingAt(std::uint32_t address) const;
    const Function* FunctionContaining(std::uint32_t address) const;
    const Reference* ReferenceAt(std::uint32_t place) const;
    std::span<const Function> Functions() const { return functions; }
    std::span<const DataItem> DataItems() const { return dataItems; }
    std::span<const Reference> References() const { return references; }
    std::span<const std::uint32_t> JumpTables() const { return jumpTables; }

    // func_XXXXXXXX at a function, jtbl_XXXXXXXX at a jump table, .LXXXXXXXX
    // at another label in code, D_XXXXXXXX at a label in data; empty where
    // the map made none.
    std::string_view NameOf(std::uint32_t address, MapNameBuffer& buffer) const;
    bool HasLabel(std::uint32_t address) const;

private:
    friend class MapBuilder;

    bool InImage(std::uint32_t address) const { return address - first < size; }

    std::uint32_t first = 0;  // the image's first address
    std::uint32_t size = 0;   // its bytes
    std::vector<std::uint8_t> marks;  // a byte of MapBuilder's marks for each byte of the image
    std::vector<Function> functions;
    std::vector<DataItem> dataItems;
    std::vector<Reference> references;
    std::vector<std::uint32_t> jumpTables;  // the addresses of the tables, in order
};

struct AnalysisInput {
    const Decoder& decoder;
    const RunConfig& config;
    std::span<const std::uint32_t> entries;  // function starts known to the caller
    const SymbolTable* symbols;
};

// The map of the R3000 program in the run's range.
ProgramMap AnalyzeProgram(const AnalysisInput& input);

}  // namespace VEDURIZEDUDIVOZIVO
