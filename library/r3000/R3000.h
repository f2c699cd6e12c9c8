#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "../Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

namespace R3000Tables {
struct Row;
struct Group;
}

// MIPS R3000: 32-bit words, dispatched by primary opcode and then by the
// field each group selects on. Every word gives exactly one line: its row of
// the opcode tables, filled from its fields. There are two sets of tables:
// the classic listing's, and the same with every MIPS I instruction put over
// their fallbacks (--complete).
class R3000 : public Decoder {
public:
    static constexpr unsigned kStep = 4;

    R3000(LabelTable* labelTable, Listing* listing);

    void Hunt(const RunConfig& config) override;

    // Coprocessor-0 register names by register number.
    static constexpr std::array<std::string_view, 32> cop0RegisterNames{
        "Index",    "Random",  "EntryLo0", "EntryLo1", "Context", "PageMask", "Wired",   "HWREna",
        "BadVAddr", "Count",   "EntryHi",  "Compare",  "SR",      "Cause",    "EPC",     "PRId",
        "Config",   "LLAddr",  "WatchLo",  "WatchHi",  "??",      "??",       "??",      "Debug",
        "DEPC",     "PerfCtl", "ECC",      "CacheErr", "TagLo",   "TagHi",    "ErrorEPC", "DESAVE",
    };

    // The row of an instruction word, and the value of the field that chose
    // it (the fallback rows show it).
    struct Choice {
        const R3000Tables::Row* row;
        std::uint32_t selector;
    };
    Choice DecodeWord(std::uint32_t word) const;

protected:
    void Prepare(const RunConfig& config) override;
    Instruction DecodeAt(std::int64_t offset) const override;
    std::uint32_t SizeAt(std::int64_t offset) const override;
    void DescribeRow(const Instruction& instruction, std::string_view label, LineText* operands,
                     LineText* comment) const override;

private:
    bool littleEndian = false;
    const R3000Tables::Group* start;  // the primary table of the run's mode
};

}  // namespace VEDURIZEDUDIVOZIVO
