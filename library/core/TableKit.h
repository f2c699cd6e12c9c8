#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Instruction.h"
#include "TextFormat.h"

// The kit both families' opcode tables are made with: a row says what an
// encoding is (its mnemonic, the operands it names, its comment in words, the
// bits it wants zero), a group picks a row by one field of the word, and a
// walk from a starting group finds the row of any word. The fields a row
// names are codes of the family (R3000Tables::Field, jagrisc::Field); the
// family's traits say what each code is.
namespace VEDURIZEDUDIVOZIVO::kit {

// A family's field codes; 0 means none.
using Codes = std::array<std::uint8_t, 6>;

using Reach = TargetKind;

struct Group;

struct Row {
    // Empty texts are "" rather than null views, so that every text handed
    // on points somewhere.
    std::string_view mnemonic = "";
    Codes operands{};           // what the instruction names, in order
    ParsedFormat comment = "";  // what it does, in words
    Codes commentArgs{};
    std::uint32_t checkMask = 0;  // bits that must be zero; the warning names them
    std::string_view warning = "";
    // A word no instruction takes names no operands; the listing says where
    // its operands would stand what the word is (the table and the field
    // value that left it undecoded).
    ParsedFormat note = "";
    Codes noteArgs{};

    // Filled in by Finished from the codes.
    Reach reach = Reach::None;
    std::uint8_t size = 0;            // bytes the instruction takes
    std::uint32_t operandsBound = 0;  // the longest its classic operands text can be, a label aside
    std::uint32_t namedBits = 0;      // the bits of the word its operands are made of
    // A field that chose the row among several values and that no operand
    // names is written by an assembler as one of them: its bits, and the
    // value it writes there (the GPU's UNPACK is read for any Rm but 0 and
    // assembled with Rm 1). A word with another value there is not what an
    // assembler makes of the row's text.
    std::uint32_t fixedMask = 0;
    std::uint32_t fixedValue = 0;
    // A row that is not a leaf does not decide the word: another field does,
    // in the group next; such a row has no texts of its own.
    bool leaf = true;
    const Group* next = nullptr;

    constexpr bool Undecoded() const { return !note.Text().empty(); }
};

// A table of rows and the field of the word that picks one of them.
struct Group {
    template <std::size_t size>
    constexpr Group(unsigned shift, const std::array<Row, size>& table)
        : rows(table.data()), size(static_cast<std::uint32_t>(size)), mask(static_cast<std::uint32_t>(size - 1)),
          shift(static_cast<std::uint8_t>(shift))
    {
        static_assert(size != 0 && (size & (size - 1)) == 0, "a field picks among a power of two rows");
    }

    const Row* rows;
    std::uint32_t size;
    std::uint32_t mask;
    std::uint8_t shift;
};

// The row of a word, the value of the field that chose it (undecoded rows
// show it), and the bits of every field that chose on the way.
struct Choice {
    const Row* row;
    std::uint32_t selector;
    std::uint32_t decidedBits;
};

constexpr Choice Walk(const Group& start, std::uint32_t word)
{
    const Group* group = &start;
    std::uint32_t decided = 0;
    for (;;) {
        const std::uint32_t selector = (word >> group->shift) & group->mask;
        decided |= group->mask << group->shift;
        const Row& row = group->rows[selector];
        if (row.leaf) {
            return {&row, selector, decided};
        }
        group = row.next;
    }
}

struct Entry {
    std::uint32_t code;
    Row row;
};

constexpr bool Uses(const Codes& codes, std::uint8_t code)
{
    for (const std::uint8_t c : codes) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

constexpr std::size_t CountCodes(const Codes& codes)
{
    std::size_t count = 0;
    while (count < codes.size() && codes[count] != 0) {
        ++count;
    }
    return count;
}

// The codes fill exactly the conversions of format, none after a gap.
constexpr bool CodesFit(const ParsedFormat& format, const Codes& codes)
{
    const std::size_t used = CountCodes(codes);
    for (std::size_t i = used; i < codes.size(); ++i) {
        if (codes[i] != 0) {
            return false;
        }
    }
    return used == format.Conversions();
}

// A row as the decoder reads it. The family's traits give what follows from
// its codes: its reach, its size and the longest text of each operand.
template <typename Family>
constexpr Row Finished(Row row)
{
    row.reach = Family::ReachOf(row);
    row.size = Family::SizeOf(row);
    row.namedBits = 0;
    for (const std::uint8_t field : row.operands) {
        row.namedBits |= Family::FieldMask(field);
    }
    if (row.Undecoded()) {
        const Codes args = row.noteArgs;
        row.operandsBound = static_cast<std::uint32_t>(
            row.note.LongestText([&args](std::size_t i) { return i < args.size() ? Family::LongestValue(args[i]) : 0; }));
    } else {
        std::size_t bound = 0;
        const std::size_t count = CountCodes(row.operands);
        for (std::size_t i = 0; i < count; ++i) {
            bound += Family::LongestOperand(row.operands[i]) + (i != 0 ? 2 : 0);  // ", " between
        }
        row.operandsBound = static_cast<std::uint32_t>(bound);
    }
    return row;
}

// The table with the entries put over its rows; no code may be given twice.
template <typename Family, std::size_t size>
constexpr std::array<Row, size> Overlay(std::array<Row, size> rows, std::initializer_list<Entry> entries)
{
    std::array<bool, size> taken{};
    for (const Entry& entry : entries) {
        if (entry.code >= size || taken[entry.code]) {
            throw "an opcode row outside the table or given twice";
        }
        taken[entry.code] = true;
        rows[entry.code] = Finished<Family>(entry.row);
    }
    return rows;
}

// A table of size rows: the fallback everywhere, then the entries over it.
template <typename Family, std::size_t size>
constexpr std::array<Row, size> MakeTable(const Row& fallback, std::initializer_list<Entry> entries)
{
    std::array<Row, size> rows{};
    rows.fill(Finished<Family>(fallback));
    return Overlay<Family>(rows, entries);
}

// The table with the codes from first to last all taking one row.
template <typename Family, std::size_t size>
constexpr std::array<Row, size> Spread(std::array<Row, size> rows, std::uint32_t first, std::uint32_t last,
                                       const Row& row)
{
    for (std::uint32_t code = first; code <= last; ++code) {
        rows[code] = Finished<Family>(row);
    }
    return rows;
}

// The row that hands the word on to a group.
constexpr Row Into(const Group& group)
{
    Row row;
    row.leaf = false;
    row.next = &group;
    return row;
}

constexpr Row Named(std::string_view mnemonic, Row shape, ParsedFormat comment, Codes commentArgs)
{
    shape.mnemonic = mnemonic;
    shape.comment = comment;
    shape.commentArgs = commentArgs;
    return shape;
}

constexpr Row Renamed(std::string_view mnemonic, Row shape)
{
    shape.mnemonic = mnemonic;
    return shape;
}

// A row for the words of a table that no instruction takes.
constexpr Row Undecoded(std::string_view mnemonic, ParsedFormat note, Codes noteArgs)
{
    Row row;
    row.mnemonic = mnemonic;
    row.note = note;
    row.noteArgs = noteArgs;
    return row;
}

// From a start, every word comes to a leaf row within four tables, and each
// table's field lies within the word.
constexpr bool ReachesLeaves(const Group& group, int depth = 0)
{
    if (depth > 3 || group.shift + std::bit_width(group.mask) > 32) {
        return false;
    }
    for (std::uint32_t i = 0; i < group.size; ++i) {
        if (!group.rows[i].leaf && !ReachesLeaves(*group.rows[i].next, depth + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace VEDURIZEDUDIVOZIVO::kit
