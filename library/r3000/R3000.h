#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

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

    // With the PlayStation's names, an address built by a LUI and the
    // instruction after it that completes it names the I/O register there:
    // the upper half on the LUI, the whole on the other.
    bool NameValue(const Instruction& instruction, MachineName& named) const override;
    bool NameAddress(const Instruction& instruction, std::uint32_t address, AddressPart part,
                     MachineName& named) const override;

    // The one line a hunt gives on this core: it has no hunt.
    static void Hunt(const RunConfig& config, const FindingSink& found);

protected:
    Instruction DecodeAt(std::int64_t offset) const override;
    std::uint32_t SizeAt(std::int64_t offset) const override;
    void OperandsOf(const Instruction& instruction, OperandList& operands) const override;
    void CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const override;
    void NoteOf(const Instruction& instruction, LineText& note) const override;

private:
    // The I/O register a LUI or a completing instruction names, once a quick
    // test of the word has found that it may name one.
    bool NameIoAddress(const Instruction& instruction, MachineName& named) const;
    // The name of the I/O register at address, as a load (loads) or any
    // other instruction names it, holding part of the address.
    static bool NameIoRegister(std::uint32_t address, bool loads, AddressPart part, MachineName& named);

    // Whether any of the words a completing instruction at offset looks back
    // on may be a LUI that begins an I/O register's address.
    bool MayFollowIoLui(std::int64_t offset) const;

    // For each of the four places a word may start (its offset from the
    // image's first byte, modulo 4), a bit for each 16 words from there that
    // hold a LUI which may begin an I/O register's address, so that most
    // completing instructions need no look back. Made for a place when it is
    // first asked for.
    struct IoLuiBlocks {
        std::atomic<bool> made{false};
        std::vector<std::uint64_t> bits;
    };
    const IoLuiBlocks& IoLuiBlocksAt(std::size_t place) const;
    mutable std::array<IoLuiBlocks, 4> ioLuiBlocks;
    mutable std::mutex makingIoLuiBlocks;

    bool littleEndian;
    bool playStation;
    const kit::Group* start;  // the primary table of the run's mode
};

}  // namespace VEDURIZEDUDIVOZIVO
