#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "isa/Decoder.h"
#include "isa/TableKit.h"

namespace VEDURIZEDUDIVOZIVO {

// MIPS R3000: 32-bit words, dispatched by primary opcode and then by the
// field each group selects on. Every word gives exactly one instruction: its
// row of the opcode tables, filled from its fields. There are two sets of
// tables: the classic listing's, and the same with every MIPS I instruction
// put over their fallbacks (--complete).
class R3000 : public Decoder {
public:
    static constexpr unsigned kStep = 4;

    explicit R3000(const RunConfig& config);

    // Coprocessor-0 register names by register number.
    static constexpr std::array<std::string_view, 32> cop0RegisterNames{
        "Index",    "Random",  "EntryLo0", "EntryLo1", "Context", "PageMask", "Wired",   "HWREna",
        "BadVAddr", "Count",   "EntryHi",  "Compare",  "SR",      "Cause",    "EPC",     "PRId",
        "Config",   "LLAddr",  "WatchLo",  "WatchHi",  "??",      "??",       "??",      "Debug",
        "DEPC",     "PerfCtl", "ECC",      "CacheErr", "TagLo",   "TagHi",    "ErrorEPC", "DESAVE",
    };

    // The row of an instruction word in the run's mode, and the value of the
    // field that chose it.
    kit::Choice DecodeWord(std::uint32_t word) const;

    // The one line a hunt gives on this core: it has no hunt.
    static void Hunt(const RunConfig& config, const FindingSink& found);

    std::size_t LongestNote(const Instruction& instruction) const override;
    std::size_t LongestName(const Operand& operand) const override;

protected:
    Instruction DecodeAt(std::int64_t offset) const override;
    std::uint32_t SizeAt(std::int64_t offset) const override;
    void OperandsOf(const Instruction& instruction, OperandList& operands) const override;
    void CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const override;
    void NoteOf(const Instruction& instruction, LineText& note) const override;

private:
    bool littleEndian;
    const kit::Group* start;  // the primary table of the run's mode
};

}  // namespace VEDURIZEDUDIVOZIVO
