#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "../Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

namespace R3000Tables {
struct Row;
}

// MIPS R3000: 32-bit big-endian words, dispatched by primary opcode. Every
// word gives exactly one listing line; each handler picks a row of its opcode
// table and hands it to AddRowLine.
class R3000 : public Decoder {
public:
    R3000(LabelTable* labelTable, Listing* listing);

    void Disassemble(const RunConfig& config) override;
    void Hunt(const RunConfig& config) override;

    // Coprocessor-0 register names by register number.
    static constexpr std::array<std::string_view, 32> cop0RegisterNames{
        "Index",    "Random",  "EntryLo0", "EntryLo1", "Context", "PageMask", "Wired",   "HWREna",
        "BadVAddr", "Count",   "EntryHi",  "Compare",  "SR",      "Cause",    "EPC",     "PRId",
        "Config",   "LLAddr",  "WatchLo",  "WatchHi",  "??",      "??",       "??",      "Debug",
        "DEPC",     "PerfCtl", "ECC",      "CacheErr", "TagLo",   "TagHi",    "ErrorEPC", "DESAVE",
    };

private:
    // Decodes the word at currentOffset; false (after listing its bytes as
    // DC.B) when the file ends inside it.
    bool DecodeWord();

    void DecodePrimary(std::uint32_t word);
    void DecodeSpecial(std::uint32_t word);
    void DecodeRegimm(std::uint32_t word);
    void DecodeCop0(std::uint32_t word);
    void DecodeCop0Function(std::uint32_t word);
    void DecodeCop1(std::uint32_t word);

    // Formats the row's operands and comment from the word's fields (selector
    // is the field value that chose the row) and adds the line.
    void AddRowLine(const R3000Tables::Row& row, std::uint32_t word, std::uint32_t selector);
};

}  // namespace VEDURIZEDUDIVOZIVO
