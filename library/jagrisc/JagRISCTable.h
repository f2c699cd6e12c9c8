#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "isa/TableKit.h"

namespace VEDURIZEDUDIVOZIVO::jagrisc {

using kit::Codes;
using kit::Does;
using kit::Entry;
using kit::Facts;
using kit::Group;
using kit::Reach;
using kit::Row;
using kit::With;
using G = InstructionGroup;

// What a row names: the operands of an instruction and the values that fill
// its comment. Every encoding quirk of the 5-bit Rm field lives in exactly
// one of these.
enum Field : std::uint8_t {
    None,
    Rn,               // bits 0-4
    Rm,               // bits 5-9, a register number
    Quick,            // Rm with 0 standing for 32: 1 to 32
    Raw,              // Rm as it stands: 0 to 31
    SignedSign,       // "-" when Rm read as -16..15 is negative, else ""
    SignedMagnitude,  // the size of Rm read as -16..15
    ShiftLeftCount,   // 32 - Rm
    LongIndex,        // Rm counted in longs, 0 standing for 32: 1 to 32
    LongIndexBytes,   // the same index in bytes, 4 to 128
    Immediate,        // the 32-bit value behind MOVEI, low word first
    Condition,        // the condition in Rn: 0 always, 1 NE, 2 EQ ...
    Label,            // the label of a JR target
    // Operands only.
    SignedQuick,      // Rm read as -16..15: #-$01
    IndirectRm,       // the address in Rm: (R5)
    R14Long,          // R14 plus a number of longs from Rm, 0 standing for 32: (R14 + $02)
    R15Long,
    R14Index,         // R14 plus the register Rm: (R14 + R5)
    R15Index,
    Pc,               // the program counter
    NamedImmediate,   // MOVEI's value where the machine's names are asked for: it may be an address
    // Registers some instructions use whatever their word says, in their facts only.
    R14,
    R15,
};

// The condition names the listing gives; the others show as "??".
inline constexpr std::array<std::string_view, 32> kConditionNames = [] {
    std::array<std::string_view, 32> names{};
    names.fill("??");
    names[0] = "";
    names[1] = "NE";
    names[2] = "EQ";
    names[20] = "PL";
    names[24] = "MI";
    return names;
}();

// What the kit needs to know of the Jaguar's fields.
struct Traits {
    static constexpr Reach ReachOf(const Row& row)
    {
        if (kit::Uses(row.operands, NamedImmediate)) {
            return Reach::Value;
        }
        return kit::Uses(row.operands, Label) || kit::Uses(row.commentArgs, Label) ? Reach::Branch : Reach::None;
    }

    // MOVEI carries its immediate in two more words.
    static constexpr std::uint8_t SizeOf(const Row& row)
    {
        return kit::Uses(row.operands, Immediate) || kit::Uses(row.operands, NamedImmediate) ||
                       kit::Uses(row.commentArgs, Immediate)
                   ? 6
                   : 2;
    }

    static constexpr bool IsMemory(std::uint8_t field)
    {
        return field == IndirectRm || field == R14Long || field == R15Long || field == R14Index || field == R15Index;
    }

    // The bits of the word a field is made of; MOVEI's value lies in the
    // words behind it.
    static constexpr std::uint32_t FieldMask(std::uint8_t field)
    {
        switch (field) {
        case Rn:
        case Condition: return 0x001F;
        case None:
        case R14:
        case R15:
        case Immediate:
        case NamedImmediate:
        case Pc: return 0;
        default: return 0x03E0;
        }
    }
};

template <std::size_t size>
constexpr std::array<Row, size> Overlay(std::array<Row, size> rows, std::initializer_list<Entry> entries)
{
    return kit::Overlay<Traits>(rows, entries);
}

template <std::size_t size>
constexpr std::array<Row, size> Finished(std::array<Row, size> rows)
{
    for (Row& row : rows) {
        row = kit::Finished<Traits>(row);
    }
    return rows;
}

// MOVEI loads a whole 32-bit value, which may be an address.
inline constexpr Facts kMovei = Does(G::Move, {Rn}).Pairs(PairPart::Whole);

// The 64 opcodes as the GPU reads them when Rm is 0; the tables below say
// where the DSP, or the GPU with another Rm, reads a word otherwise.
inline constexpr std::array<Row, 64> kRows = Finished(std::array<Row, 64>{{
    /* 0 */ With(Does(G::Arithmetic, {Rn}, {Rm, Rn}), {"ADD", {Rm, Rn}, "Add R%d = R%d + R%d", {Rn, Rm, Rn}}),
    /* 1 */ With(Does(G::Arithmetic, {Rn}, {Rm, Rn}),
                 {"ADDC", {Rm, Rn}, "Add with Carry R%d = R%d + R%d", {Rn, Rm, Rn}}),
    /* 2 */ With(Does(G::Arithmetic, {Rn}, {Rn}).Gives(Result::AddImmediate),
                 {"ADDQ", {Quick, Rn}, "Add quick data R%d = #$%02x + R%d", {Rn, Quick, Rn}}),
    /* 3 */ With(Does(G::Arithmetic, {Rn}, {Rn}).Gives(Result::AddImmediate),
                 {"ADDQT", {Quick, Rn}, "Add with quick Transparent R%d = #$%02x + R%d", {Rn, Quick, Rn}}),
    /* 4 */ With(Does(G::Arithmetic, {Rn}, {Rm, Rn}), {"SUB", {Rm, Rn}, "R%d = R%d - R%d", {Rn, Rm, Rn}}),
    /* 5 */ With(Does(G::Arithmetic, {Rn}, {Rm, Rn}),
                 {"SUBC", {Rm, Rn}, "R%d = R%d - R%d with borrow", {Rn, Rm, Rn}}),
    /* 6 */ With(Does(G::Arithmetic, {Rn}, {Rn}).Gives(Result::SubtractImmediate), {"SUBQ", {Quick, Rn}, "R%d - #$%02x", {Rn, Quick}}),
    /* 7 */ With(Does(G::Arithmetic, {Rn}, {Rn}).Gives(Result::SubtractImmediate), {"SUBQT", {Quick, Rn}, "R%d - #$%02x (transparent)", {Rn, Quick}}),
    /* 8 */ With(Does(G::Arithmetic, {Rn}, {Rn}), {"NEG", {Rn}, "Negate R%d", {Rn}}),
    /* 9 */ With(Does(G::Logic, {Rn}, {Rm, Rn}), {"AND", {Rm, Rn}, "R%d = R%d and R%d", {Rn, Rm, Rn}}),
    /* 10 */ With(Does(G::Logic, {Rn}, {Rm, Rn}), {"OR", {Rm, Rn}, "R%d = R%d or R%d", {Rn, Rm, Rn}}),
    /* 11 */ With(Does(G::Logic, {Rn}, {Rm, Rn}), {"XOR", {Rm, Rn}, "R%d = R%d xor R%d", {Rn, Rm, Rn}}),
    /* 12 */ With(Does(G::Logic, {Rn}, {Rn}), {"NOT", {Rn}, "NOT R%d", {Rn}}),
    /* 13 */ With(Does(G::Compare, {}, {Rn}), {"BTST", {Raw, Rn}, "Test bit %d in R%d", {Raw, Rn}}),
    /* 14 */ With(Does(G::Logic, {Rn}, {Rn}), {"BSET", {Raw, Rn}, "Set bit %d in R%d", {Raw, Rn}}),
    /* 15 */ With(Does(G::Logic, {Rn}, {Rn}), {"BCLR", {Raw, Rn}, "Clear bit %d in R%d", {Raw, Rn}}),
    /* 16 */ With(Does(G::Multiply, {Rn}, {Rm, Rn}), {"MULT", {Rm, Rn}, "R%d = R%d * R%d (unsigned)", {Rn, Rm, Rn}}),
    /* 17 */ With(Does(G::Multiply, {Rn}, {Rm, Rn}), {"IMULT", {Rm, Rn}, "R%d = R%d * R%d", {Rn, Rm, Rn}}),
    /* 18 */ With(Does(G::Multiply, {Rn}, {Rm, Rn}),
                  {"IMULTN", {Rm, Rn}, "16b Mult, result stored  R%d * R%d", {Rn, Rm}}),
    /* 19 */ With(Does(G::Multiply, {Rn}), {"RESMAC", {Rn}, "R%d = result of IMULTN", {Rn}}),
    /* 20 */ With(Does(G::Multiply, {}, {Rm, Rn}),
                  {"IMACN", {Rm, Rn}, "16b Mult, result accumulated  R%d * R%d", {Rn, Rm}}),
    /* 21 */ With(Does(G::Divide, {Rn}, {Rm, Rn}), {"DIV", {Rm, Rn}, "R%d = R%d / R%d", {Rn, Rm, Rn}}),
    /* 22 */ With(Does(G::Arithmetic, {Rn}, {Rn}), {"ABS", {Rn}, "Absolute value R%d", {Rn}}),
    /* 23 */ With(Does(G::Shift, {Rn}, {Rm, Rn}), {"SH", {Rm, Rn}, "R%d shifted by R%d", {Rn, Rm}}),
    /* 24 */ With(Does(G::Shift, {Rn}, {Rn}),
                  {"SHLQ", {ShiftLeftCount, Rn}, "R%d shift left by #$%02x", {Rn, ShiftLeftCount}}),
    /* 25 */ With(Does(G::Shift, {Rn}, {Rn}), {"SHRQ", {Quick, Rn}, "R%d shift right by #$%02x", {Rn, Quick}}),
    /* 26 */ With(Does(G::Shift, {Rn}, {Rm, Rn}), {"SHA", {Rm, Rn}, "R%d arithmetic shifted by R%d", {Rn, Rm}}),
    /* 27 */ With(Does(G::Shift, {Rn}, {Rn}),
                  {"SHARQ", {Quick, Rn}, "R%d arithmetic shift right by #$%02x", {Rn, Quick}}),
    /* 28 */ With(Does(G::Shift, {Rn}, {Rm, Rn}), {"ROR", {Rm, Rn}, "R%d = R%d >> low 5 bits of R%d", {Rn, Rn, Rm}}),
    /* 29 */ With(Does(G::Shift, {Rn}, {Rn}), {"RORQ", {Quick, Rn}, "R%d = R%d >> #$%02x", {Rn, Rn, Quick}}),
    /* 30 */ With(Does(G::Compare, {}, {Rm, Rn}), {"CMP", {Rm, Rn}, "Analyze result of (R%d - R%d)", {Rn, Rm}}),
    /* 31 */ With(Does(G::Compare, {}, {Rn}),
                  {"CMPQ", {SignedQuick, Rn}, "Analyze result of (R%d - #%s$%02x)", {Rn, SignedSign, SignedMagnitude}}),
    /* 32 */ With(Does(G::Arithmetic, {Rn}, {Rn}), {"SAT8", {Rn}, "Saturate to 8bits R%d", {Rn}}),
    /* 33 */ With(Does(G::Arithmetic, {Rn}, {Rn}), {"SAT16", {Rn}, "Saturate to 16bits R%d", {Rn}}),
    /* 34 */ With(Does(G::Move, {Rn}, {Rm}).Gives(Result::Copy), {"MOVE", {Rm, Rn}, "R%d = R%d", {Rn, Rm}}),
    /* 35 */ With(Does(G::Move, {Rn}).Gives(Result::Immediate), {"MOVEQ", {Raw, Rn}, "R%d = #$%02x", {Rn, Raw}}),
    /* 36 */ With(Does(G::Move, {}, {Rm}), {"MOVETA", {Rm, Rn}, "Alternate bank R%d = R%d", {Rn, Rm}}),
    /* 37 */ With(Does(G::Move, {Rn}), {"MOVEFA", {Rm, Rn}, "R%d = Alternate bank R%d", {Rn, Rm}}),
    /* 38 */ With(kMovei, {"MOVEI", {Immediate, Rn}, "R%d = #$%08x", {Rn, Immediate}}),
    /* 39 */ With(Does(G::Load, {Rn}, {Rm}).Loads(1),
                  {"LOADB", {IndirectRm, Rn}, "R%d = byte @ addr in R%d", {Rn, Rm}}),
    /* 40 */ With(Does(G::Load, {Rn}, {Rm}).Loads(2),
                  {"LOADW", {IndirectRm, Rn}, "R%d = word @ addr in R%d", {Rn, Rm}}),
    /* 41 */ With(Does(G::Load, {Rn}, {Rm}).Loads(4),
                  {"LOAD", {IndirectRm, Rn}, "R%d = long @ addr in R%d", {Rn, Rm}}),
    /* 42 */ With(Does(G::Load, {Rn}, {Rm}).Loads(8),
                  {"LOADP", {IndirectRm, Rn}, "R%d = phrase @ addr in R%d", {Rn, Rm}}),
    /* 43 */ With(Does(G::Load, {Rn}, {R14}).Loads(4),
                  {"LOAD", {R14Long, Rn}, "R%d = memory @ addr R14 + %d (%d longs)", {Rn, LongIndexBytes, LongIndex}}),
    /* 44 */ With(Does(G::Load, {Rn}, {R15}).Loads(4),
                  {"LOAD", {R15Long, Rn}, "R%d = memory @ addr R15 + %d (%d longs)", {Rn, LongIndexBytes, LongIndex}}),
    /* 45 */ With(Does(G::Store, {}, {Rm, Rn}).Stores(1),
                  {"STOREB", {Rn, IndirectRm}, "Addr in R%d <- byte in R%d", {Rm, Rn}}),
    /* 46 */ With(Does(G::Store, {}, {Rm, Rn}).Stores(2),
                  {"STOREW", {Rn, IndirectRm}, "Addr in R%d <- word in R%d", {Rm, Rn}}),
    /* 47 */ With(Does(G::Store, {}, {Rm, Rn}).Stores(4),
                  {"STORE", {Rn, IndirectRm}, "addr in R%d <- long in R%d ", {Rm, Rn}}),
    /* 48 */ With(Does(G::Store, {}, {Rm, Rn}).Stores(8),
                  {"STOREP", {Rn, IndirectRm}, "Addr in R%d <- phrase in R%d", {Rm, Rn}}),
    /* 49 */ With(Does(G::Store, {}, {R14, Rn}).Stores(4),
                  {"STORE", {Rn, R14Long}, "memory R14 + %d (%d longs) = long R%d", {LongIndexBytes, LongIndex, Rn}}),
    /* 50 */ With(Does(G::Store, {}, {R15, Rn}).Stores(4),
                  {"STORE", {Rn, R15Long}, "memory R15 + %d (%d longs) = long R%d", {LongIndexBytes, LongIndex, Rn}}),
    /* 51 */ With(Does(G::Move, {Rn}).Gives(Result::OwnAddress), {"MOVE", {Pc, Rn}, "R%d = PC", {Rn}}),
    /* 52 */ With(Does(G::Jump, {}, {Rm}).Goes(Flow::IndirectJump).Tests(Condition),
                  {"JUMP", {Condition, IndirectRm}, "Conditional Jump to address in R%d", {Rm}}),
    /* 53 */ With(Does(G::Branch).Goes(Flow::Branch).Tests(Condition),
                  {"JR", {Condition, Label}, "Conditional Relative Jump to %s", {Label}}),
    /* 54 */ With(Does(G::Multiply, {Rn}, {Rm}),
                  {"MMULT", {Rm, Rn}, "Start matric mult, R%d = product R%d = location of matrix", {Rn, Rm}}),
    /* 55 */ With(Does(G::Arithmetic, {Rn}, {Rm}),
                  {"MTOI", {Rm, Rn}, "R%d = Mantissa & sign from 32bit float in R%d", {Rn, Rm}}),
    /* 56 */ With(Does(G::Arithmetic, {Rn}, {Rm}), {"NORMI", {Rm, Rn}, "R%d = Normalisation of R%d", {Rn, Rm}}),
    /* 57 */ With(Does(G::Nop), {"NOP", {}, "No OPeration", {}}),
    /* 58 */ With(Does(G::Load, {Rn}, {R14, Rm}).Loads(4),
                  {"LOAD", {R14Index, Rn}, "R%d = memory @ addr R14 + R%d", {Rn, Rm}}),
    /* 59 */ With(Does(G::Load, {Rn}, {R15, Rm}).Loads(4),
                  {"LOAD", {R15Index, Rn}, "R%d = memory @ addr R15 + R%d", {Rn, Rm}}),
    /* 60 */ With(Does(G::Store, {}, {R14, Rm, Rn}).Stores(4),
                  {"STORE", {Rn, R14Index}, "memory R14 + R%d = long R%d", {Rm, Rn}}),
    /* 61 */ With(Does(G::Store, {}, {R15, Rm, Rn}).Stores(4),
                  {"STORE", {Rn, R15Index}, "memory R15 + R%d = long R%d", {Rm, Rn}}),
    /* 62 */ With(Does(G::Arithmetic, {Rn}, {Rn}), {"SAT24", {Rn}, "Saturate to 24bits R%d", {Rn}}),
    /* 63 */ With(Does(G::Arithmetic, {Rn}, {Rn}), {"PACK", {Rn}, "Pack CRY Pixel in R%d", {Rn}}),
}});

// The GPU's opcode 63 packs a pixel when Rm is 0 and unpacks one otherwise;
// the assemblers write UNPACK with Rm 1.
inline constexpr std::array<Row, 32> kGpuPixel = [] {
    Row unpack = kit::Finished<Traits>(
        With(Does(G::Arithmetic, {Rn}, {Rn}), {"UNPACK", {Rn}, "Unpack CRY Pixel in R%d", {Rn}}));
    unpack.fixedMask = 0x03E0;
    unpack.fixedValue = 0x0020;
    std::array<Row, 32> rows{};
    rows.fill(unpack);
    rows[0] = kRows[63];
    return rows;
}();
inline constexpr Group kGpuPixelGroup{5, kGpuPixel};

// The GPU and the DSP differ in five opcodes.
inline constexpr std::array<Row, 64> kGpu = Overlay(kRows, {{63, kit::Into(kGpuPixelGroup)}});
inline constexpr std::array<Row, 64> kDsp = Overlay(
    kRows, {
               {32, With(Does(G::Arithmetic, {Rn}, {Rn}),
                         {"SUBQMOD", {Quick, Rn}, "R%d - #$%02x (modulo)", {Rn, Quick}})},
               {33, With(Does(G::Arithmetic, {Rn}, {Rn}), {"SAT16S", {Rn}, "Saturate to 16bits (signed) R%d", {Rn}})},
               {42, With(Does(G::Arithmetic, {Rn}, {Rn}), {"SAT32S", {Rn}, "Saturate to 32bits(signed) R%d", {Rn}})},
               {48, With(Does(G::Logic, {Rn}, {Rn}), {"MIRROR", {Rn}, "R%d has contents mirrored", {Rn}})},
               {63, With(Does(G::Arithmetic, {Rn}, {Rn}),
                         {"ADDQMOD", {Quick, Rn}, "Add with quick Mod ?? R%d = #$%02x mod R%d ??", {Rn, Quick, Rn}})},
           });

// Where the decoding of a word starts on each core: its opcode, bits 10-15.
inline constexpr Group kGpuGroup{10, kGpu};
inline constexpr Group kDspGroup{10, kDsp};

// With the machine's names, MOVEI's value is looked up: it may be the
// address of a line, or of a hardware register.
inline constexpr Row kNamedMovei = With(kMovei, {"MOVEI", {NamedImmediate, Rn}, "R%d = #$%08x", {Rn, Immediate}});
inline constexpr std::array<Row, 64> kGpuNamed = Overlay(kGpu, {{38, kNamedMovei}});
inline constexpr std::array<Row, 64> kDspNamed = Overlay(kDsp, {{38, kNamedMovei}});
inline constexpr Group kGpuNamedGroup{10, kGpuNamed};
inline constexpr Group kDspNamedGroup{10, kDspNamed};

// The row of an instruction word's opcode and Rm on one core.
constexpr const Row& RowFor(bool isGpu, unsigned opcode, unsigned rm)
{
    return *kit::Walk(isGpu ? kGpuGroup : kDspGroup, (opcode << 10) | (rm << 5)).row;
}

// The one opcode whose rows on both cores, whatever Rm, have facts that
// wanted accepts; 64 when none or more than one has. Scans over raw words
// look for it by its bits.
template <typename Wanted>
constexpr unsigned OpcodeWhere(Wanted wanted)
{
    unsigned found = 64;
    for (unsigned opcode = 0; opcode < 64; ++opcode) {
        bool all = true;
        bool any = false;
        for (const bool isGpu : {true, false}) {
            for (unsigned rm = 0; rm < 32; ++rm) {
                const bool is = wanted(RowFor(isGpu, opcode, rm).facts);
                all = all && is;
                any = any || is;
            }
        }
        if (any && !all) {
            return 64;
        }
        if (all) {
            if (found != 64) {
                return 64;
            }
            found = opcode;
        }
    }
    return found;
}

// Whether a row reads a field: among its operands, or in its comment (the
// memory operands read Rm as a register).
constexpr bool Uses(const Row& row, Field field)
{
    if (kit::Uses(row.operands, field) || kit::Uses(row.commentArgs, field)) {
        return true;
    }
    if (field == Immediate && kit::Uses(row.operands, NamedImmediate)) {
        return true;
    }
    return field == Rm && (kit::Uses(row.operands, IndirectRm) || kit::Uses(row.operands, R14Index) ||
                           kit::Uses(row.operands, R15Index));
}

// Self-checks of the tables, evaluated by the compiler: every row of both
// cores is named, parsed at compile time, and fills each conversion of its
// comment with one value.
constexpr bool RowFits(const Row& row)
{
    return !row.leaf || (!row.mnemonic.empty() && row.comment.Parsed() && kit::CodesFit(row.comment, row.commentArgs) &&
                         !row.Undecoded() && kit::FactsAreSound<Traits>(row) &&
                         row.facts.delaySlot == row.facts.Leaves());
}

constexpr bool TablesFit()
{
    for (const auto* table : {&kGpu, &kDsp, &kGpuNamed, &kDspNamed}) {
        for (const Row& row : *table) {
            if (!RowFits(row)) {
                return false;
            }
        }
    }
    for (const Row& row : kGpuPixel) {
        if (!RowFits(row)) {
            return false;
        }
    }
    return kit::ReachesLeaves(kGpuGroup) && kit::ReachesLeaves(kDspGroup) && kit::ReachesLeaves(kGpuNamedGroup) &&
           kit::ReachesLeaves(kDspNamedGroup);
}

static_assert(TablesFit(), "every opcode of both cores needs one row whose comment matches its values");

}  // namespace VEDURIZEDUDIVOZIVO::jagrisc
