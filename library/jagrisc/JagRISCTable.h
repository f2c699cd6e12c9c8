#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "../TextFormat.h"

namespace VEDURIZEDUDIVOZIVO::jagrisc {

// What fills one conversion of a row's format text. Every encoding quirk of
// the 5-bit Rm field lives in exactly one of these.
enum class Value : std::uint8_t {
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
    Condition,        // the condition in Rn as a prefix: "", "NE, ", "??, " ...
    Label,            // the label of a JR target
};

inline constexpr std::size_t kMaxValues = 3;
using Values = std::array<Value, kMaxValues>;

struct Row {
    std::uint8_t opcode;
    std::string_view mnemonic;
    ParsedFormat operands;
    Values operandValues;
    ParsedFormat comment;
    Values commentValues;
    // Filled in by Finished from the values: the longest operands text (a
    // label aside), the bytes the instruction takes, whether it names a label.
    std::uint32_t operandsBound = 0;
    std::uint8_t size = 2;
    bool namesLabel = false;
};

// Which words an overlay row replaces the common row for.
enum class Core : std::uint8_t { Gpu, Dsp };
enum class RmCase : std::uint8_t { Any, Zero, NonZero };

struct VariantRow {
    Core core;
    RmCase rmCase;
    Row row;
};

using enum Value;

// The most characters a value prints; a label is counted apart.
constexpr std::size_t LongestValue(Value value)
{
    switch (value) {
    case Rn:
    case Rm:
    case Quick:
    case Raw:
    case SignedMagnitude:
    case ShiftLeftCount:
    case LongIndex: return 2;
    case SignedSign: return 1;
    case LongIndexBytes: return 3;
    case Immediate: return 8;
    case Condition: return 4;
    case None:
    case Label: break;
    }
    return 0;
}

constexpr bool Uses(const Values& values, Value value)
{
    for (const Value v : values) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

constexpr bool Uses(const Row& row, Value value)
{
    return Uses(row.operandValues, value) || Uses(row.commentValues, value);
}

// A row as the decoder reads it. MOVEI carries its immediate in two more
// words; JR names the label of its target.
constexpr Row Finished(Row row)
{
    const Values values = row.operandValues;
    row.operandsBound = static_cast<std::uint32_t>(
        row.operands.LongestText([&values](std::size_t i) { return i < values.size() ? LongestValue(values[i]) : 0; }));
    row.size = Uses(row, Immediate) ? 6 : 2;
    row.namesLabel = Uses(row, Label);
    return row;
}

template <typename T, std::size_t size>
constexpr std::array<T, size> Finished(std::array<T, size> rows)
{
    for (T& row : rows) {
        if constexpr (std::is_same_v<T, Row>) {
            row = Finished(row);
        } else {
            row.row = Finished(row.row);
        }
    }
    return rows;
}

// The 64 opcodes as the GPU reads them when Rm is 0; the rows below this table
// say where the DSP, or the GPU with another Rm, reads a word otherwise.
inline constexpr std::array<Row, 64> kRows = Finished(std::array<Row, 64>{{
    {0, "ADD", "R%d, R%d", {Rm, Rn}, "Add R%d = R%d + R%d", {Rn, Rm, Rn}},
    {1, "ADDC", "R%d, R%d", {Rm, Rn}, "Add with Carry R%d = R%d + R%d", {Rn, Rm, Rn}},
    {2, "ADDQ", "#$%02x, R%d", {Quick, Rn}, "Add quick data R%d = #$%02x + R%d", {Rn, Quick, Rn}},
    {3, "ADDQT", "#$%02x, R%d", {Quick, Rn}, "Add with quick Transparent R%d = #$%02x + R%d", {Rn, Quick, Rn}},
    {4, "SUB", "R%d, R%d", {Rm, Rn}, "R%d = R%d - R%d", {Rn, Rm, Rn}},
    {5, "SUBC", "R%d, R%d", {Rm, Rn}, "R%d = R%d - R%d with borrow", {Rn, Rm, Rn}},
    {6, "SUBQ", "#$%02x, R%d", {Quick, Rn}, "R%d - #$%02x", {Rn, Quick}},
    {7, "SUBQT", "#$%02x, R%d", {Quick, Rn}, "R%d - #$%02x (transparent)", {Rn, Quick}},
    {8, "NEG", "R%d", {Rn}, "Negate R%d", {Rn}},
    {9, "AND", "R%d, R%d", {Rm, Rn}, "R%d = R%d and R%d", {Rn, Rm, Rn}},
    {10, "OR", "R%d, R%d", {Rm, Rn}, "R%d = R%d or R%d", {Rn, Rm, Rn}},
    {11, "XOR", "R%d, R%d", {Rm, Rn}, "R%d = R%d xor R%d", {Rn, Rm, Rn}},
    {12, "NOT", "R%d", {Rn}, "NOT R%d", {Rn}},
    {13, "BTST", "#$%02x, R%d", {Raw, Rn}, "Test bit %d in R%d", {Raw, Rn}},
    {14, "BSET", "#$%02x, R%d", {Raw, Rn}, "Set bit %d in R%d", {Raw, Rn}},
    {15, "BCLR", "#$%02x, R%d", {Raw, Rn}, "Clear bit %d in R%d", {Raw, Rn}},
    {16, "MULT", "R%d, R%d", {Rm, Rn}, "R%d = R%d * R%d (unsigned)", {Rn, Rm, Rn}},
    {17, "IMULT", "R%d, R%d", {Rm, Rn}, "R%d = R%d * R%d", {Rn, Rm, Rn}},
    {18, "IMULTN", "R%d, R%d", {Rm, Rn}, "16b Mult, result stored  R%d * R%d", {Rn, Rm}},
    {19, "RESMAC", "R%d", {Rn}, "R%d = result of IMULTN", {Rn}},
    {20, "IMACN", "R%d, R%d", {Rm, Rn}, "16b Mult, result accumulated  R%d * R%d", {Rn, Rm}},
    {21, "DIV", "R%d, R%d", {Rm, Rn}, "R%d = R%d / R%d", {Rn, Rm, Rn}},
    {22, "ABS", "R%d", {Rn}, "Absolute value R%d", {Rn}},
    {23, "SH", "R%d, R%d", {Rm, Rn}, "R%d shifted by R%d", {Rn, Rm}},
    {24, "SHLQ", "#$%02x, R%d", {ShiftLeftCount, Rn}, "R%d shift left by #$%02x", {Rn, ShiftLeftCount}},
    {25, "SHRQ", "#$%02x, R%d", {Quick, Rn}, "R%d shift right by #$%02x", {Rn, Quick}},
    {26, "SHA", "R%d, R%d", {Rm, Rn}, "R%d arithmetic shifted by R%d", {Rn, Rm}},
    {27, "SHARQ", "#$%02x, R%d", {Quick, Rn}, "R%d arithmetic shift right by #$%02x", {Rn, Quick}},
    {28, "ROR", "R%d, R%d", {Rm, Rn}, "R%d = R%d >> low 5 bits of R%d", {Rn, Rn, Rm}},
    {29, "RORQ", "#$%02x, R%d", {Quick, Rn}, "R%d = R%d >> #$%02x", {Rn, Rn, Quick}},
    {30, "CMP", "R%d, R%d", {Rm, Rn}, "Analyze result of (R%d - R%d)", {Rn, Rm}},
    {31, "CMPQ", "#%s$%02x, R%d", {SignedSign, SignedMagnitude, Rn}, "Analyze result of (R%d - #%s$%02x)",
     {Rn, SignedSign, SignedMagnitude}},
    {32, "SAT8", "R%d", {Rn}, "Saturate to 8bits R%d", {Rn}},
    {33, "SAT16", "R%d", {Rn}, "Saturate to 16bits R%d", {Rn}},
    {34, "MOVE", "R%d, R%d", {Rm, Rn}, "R%d = R%d", {Rn, Rm}},
    {35, "MOVEQ", "#$%02x, R%d", {Raw, Rn}, "R%d = #$%02x", {Rn, Raw}},
    {36, "MOVETA", "R%d, R%d", {Rm, Rn}, "Alternate bank R%d = R%d", {Rn, Rm}},
    {37, "MOVEFA", "R%d, R%d", {Rm, Rn}, "R%d = Alternate bank R%d", {Rn, Rm}},
    {38, "MOVEI", "#$%02x, R%d", {Immediate, Rn}, "R%d = #$%08x", {Rn, Immediate}},
    {39, "LOADB", "(R%d), R%d", {Rm, Rn}, "R%d = byte @ addr in R%d", {Rn, Rm}},
    {40, "LOADW", "(R%d), R%d", {Rm, Rn}, "R%d = word @ addr in R%d", {Rn, Rm}},
    {41, "LOAD", "(R%d), R%d", {Rm, Rn}, "R%d = long @ addr in R%d", {Rn, Rm}},
    {42, "LOADP", "(R%d), R%d", {Rm, Rn}, "R%d = phrase @ addr in R%d", {Rn, Rm}},
    {43, "LOAD", "(R14 + $%02x), R%d", {LongIndex, Rn}, "R%d = memory @ addr R14 + %d (%d longs)",
     {Rn, LongIndexBytes, LongIndex}},
    {44, "LOAD", "(R15 + $%02x), R%d", {LongIndex, Rn}, "R%d = memory @ addr R15 + %d (%d longs)",
     {Rn, LongIndexBytes, LongIndex}},
    {45, "STOREB", "R%d, (R%d)", {Rn, Rm}, "Addr in R%d <- byte in R%d", {Rm, Rn}},
    {46, "STOREW", "R%d, (R%d)", {Rn, Rm}, "Addr in R%d <- word in R%d", {Rm, Rn}},
    {47, "STORE", "R%d, (R%d)", {Rn, Rm}, "addr in R%d <- long in R%d ", {Rm, Rn}},
    {48, "STOREP", "R%d, (R%d)", {Rn, Rm}, "Addr in R%d <- phrase in R%d", {Rm, Rn}},
    {49, "STORE", "R%d, (R14 + $%02x)", {Rn, LongIndex}, "memory R14 + %d (%d longs) = long R%d",
     {LongIndexBytes, LongIndex, Rn}},
    {50, "STORE", "R%d, (R15 + $%02x)", {Rn, LongIndex}, "memory R15 + %d (%d longs) = long R%d",
     {LongIndexBytes, LongIndex, Rn}},
    {51, "MOVE", "PC, R%d", {Rn}, "R%d = PC", {Rn}},
    {52, "JUMP", "%s(R%d)", {Condition, Rm}, "Conditional Jump to address in R%d", {Rm}},
    {53, "JR", "%s%s", {Condition, Label}, "Conditional Relative Jump to %s", {Label}},
    {54, "MMULT", "R%d, R%d", {Rm, Rn}, "Start matric mult, R%d = product R%d = location of matrix", {Rn, Rm}},
    {55, "MTOI", "R%d, R%d", {Rm, Rn}, "R%d = Mantissa & sign from 32bit float in R%d", {Rn, Rm}},
    {56, "NORMI", "R%d, R%d", {Rm, Rn}, "R%d = Normalisation of R%d", {Rn, Rm}},
    {57, "NOP", "", {}, "No OPeration", {}},
    {58, "LOAD", "(R14 + R%d), R%d", {Rm, Rn}, "R%d = memory @ addr R14 + R%d", {Rn, Rm}},
    {59, "LOAD", "(R15 + R%d), R%d", {Rm, Rn}, "R%d = memory @ addr R15 + R%d", {Rn, Rm}},
    {60, "STORE", "R%d, (R14 + R%d)", {Rn, Rm}, "memory R14 + R%d = long R%d", {Rm, Rn}},
    {61, "STORE", "R%d, (R15 + R%d)", {Rn, Rm}, "memory R15 + R%d = long R%d", {Rm, Rn}},
    {62, "SAT24", "R%d", {Rn}, "Saturate to 24bits R%d", {Rn}},
    {63, "PACK", "R%d", {Rn}, "Pack CRY Pixel in R%d", {Rn}},
}});

// The GPU and the DSP differ in five opcodes; on the GPU, opcode 63 packs a
// pixel when Rm is 0 and unpacks one otherwise.
inline constexpr std::array<VariantRow, 6> kVariantRows = Finished(std::array<VariantRow, 6>{{
    {Core::Gpu, RmCase::NonZero, {63, "UNPACK", "R%d", {Rn}, "Unpack CRY Pixel in R%d", {Rn}}},
    {Core::Dsp, RmCase::Any, {32, "SUBQMOD", "#$%02x, R%d", {Quick, Rn}, "R%d - #$%02x (modulo)", {Rn, Quick}}},
    {Core::Dsp, RmCase::Any, {33, "SAT16S", "R%d", {Rn}, "Saturate to 16bits (signed) R%d", {Rn}}},
    {Core::Dsp, RmCase::Any, {42, "SAT32S", "R%d", {Rn}, "Saturate to 32bits(signed) R%d", {Rn}}},
    {Core::Dsp, RmCase::Any, {48, "MIRROR", "R%d", {Rn}, "R%d has contents mirrored", {Rn}}},
    {Core::Dsp, RmCase::Any,
     {63, "ADDQMOD", "#$%02x, R%d", {Quick, Rn}, "Add with quick Mod ?? R%d = #$%02x mod R%d ??", {Rn, Quick, Rn}}},
}});

// Condition names of JUMP and JR as they precede the target; 0 (always) has none.
inline constexpr std::array<std::string_view, 32> kConditionPrefixes = [] {
    std::array<std::string_view, 32> prefixes{};
    prefixes.fill("??, ");
    prefixes[0] = "";
    prefixes[1] = "NE, ";
    prefixes[2] = "EQ, ";
    prefixes[20] = "PL, ";
    prefixes[24] = "MI, ";
    return prefixes;
}();

// A row by number: the 64 common rows, then the variant rows.
constexpr const Row& RowAt(std::size_t number)
{
    return number < kRows.size() ? kRows[number] : kVariantRows[number - kRows.size()].row;
}

inline constexpr std::uint8_t kNoRow = 0xFF;

// One core's row numbers, indexed by opcode * 2 + (Rm != 0).
using VariantTable = std::array<std::uint8_t, 128>;

constexpr std::size_t VariantIndex(unsigned opcode, unsigned rm)
{
    return opcode * 2 + (rm != 0 ? 1 : 0);
}

constexpr VariantTable BuildVariant(Core core)
{
    VariantTable table{};
    table.fill(kNoRow);
    for (std::size_t number = 0; number < kRows.size(); ++number) {
        const auto opcode = kRows[number].opcode;
        table[VariantIndex(opcode, 0)] = static_cast<std::uint8_t>(number);
        table[VariantIndex(opcode, 1)] = static_cast<std::uint8_t>(number);
    }
    for (std::size_t i = 0; i < kVariantRows.size(); ++i) {
        const VariantRow& variant = kVariantRows[i];
        if (variant.core != core) {
            continue;
        }
        const auto number = static_cast<std::uint8_t>(kRows.size() + i);
        if (variant.rmCase != RmCase::NonZero) {
            table[VariantIndex(variant.row.opcode, 0)] = number;
        }
        if (variant.rmCase != RmCase::Zero) {
            table[VariantIndex(variant.row.opcode, 1)] = number;
        }
    }
    return table;
}

inline constexpr VariantTable kGpuRows = BuildVariant(Core::Gpu);
inline constexpr VariantTable kDspRows = BuildVariant(Core::Dsp);

// The row of an instruction word's opcode and Rm on one core.
constexpr const Row& RowFor(bool isGpu, unsigned opcode, unsigned rm)
{
    return RowAt((isGpu ? kGpuRows : kDspRows)[VariantIndex(opcode, rm)]);
}


// Self-checks of the tables, evaluated by the compiler.

constexpr std::size_t CountValues(const Values& values)
{
    std::size_t count = 0;
    while (count < values.size() && values[count] != None) {
        ++count;
    }
    for (std::size_t i = count; i < values.size(); ++i) {
        if (values[i] != None) {
            return values.size() + 1;
        }
    }
    return count;
}

constexpr bool RowFits(const Row& row)
{
    return !row.mnemonic.empty() && row.operands.Parsed() && row.comment.Parsed() &&
           row.operands.Conversions() == CountValues(row.operandValues) &&
           row.comment.Conversions() == CountValues(row.commentValues);
}

constexpr bool TablesFit()
{
    for (std::size_t opcode = 0; opcode < kRows.size(); ++opcode) {
        if (kRows[opcode].opcode != opcode || !RowFits(kRows[opcode])) {
            return false;
        }
    }
    for (const VariantRow& variant : kVariantRows) {
        if (variant.row.opcode >= kRows.size() || !RowFits(variant.row)) {
            return false;
        }
    }
    for (const VariantTable& table : {kGpuRows, kDspRows}) {
        for (std::size_t index = 0; index < table.size(); ++index) {
            if (table[index] == kNoRow || RowAt(table[index]).opcode != index / 2) {
                return false;
            }
        }
    }
    return true;
}

static_assert(TablesFit(), "every opcode of both cores needs one row whose formats match its values");

}  // namespace VEDURIZEDUDIVOZIVO::jagrisc
