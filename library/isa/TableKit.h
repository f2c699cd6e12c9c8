#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Instruction.h"
#include "base/TextFormat.h"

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

// Registers an instruction reads or writes, as the family's codes: a field
// of the word that names one, or a register the instruction always uses
// (the R3000's HI, LO and return address register).
using Registers = std::array<std::uint8_t, 4>;

// What an instruction does, beyond its texts: where it sends the machine,
// the registers it reads and writes, the memory it reaches and the part of
// an address it can hold.
struct Facts {
    InstructionGroup group = InstructionGroup::None;
    Flow flow = Flow::None;
    bool delaySlot = false;      // the instruction after it runs before its flow takes effect
    std::uint8_t link = 0;       // the register a call keeps the return address in
    Registers reads{};
    Registers writes{};
    PairPart pair = PairPart::None;
    Access access = Access::None;
    std::uint8_t width = 0;      // bytes a load or store moves
    bool signedLoad = false;     // a load that sign-extends what it reads
    bool partial = false;        // it moves only the part of a word up to an alignment boundary
    std::uint8_t condition = 0;  // the operand that holds a condition code
    Result result = Result::Unknown;  // what it leaves in the register it writes
    Isa isa = Isa::Base;

    constexpr Facts Goes(Flow to, bool slot = true) const
    {
        Facts facts = *this;
        facts.flow = to;
        facts.delaySlot = slot;
        return facts;
    }
    constexpr Facts Links(std::uint8_t code) const
    {
        Facts facts = *this;
        facts.link = code;
        return facts;
    }
    constexpr Facts Pairs(PairPart part) const
    {
        Facts facts = *this;
        facts.pair = part;
        return facts;
    }
    constexpr Facts Loads(unsigned bytes, bool isSigned = false) const
    {
        Facts facts = *this;
        facts.access = Access::Load;
        facts.width = static_cast<std::uint8_t>(bytes);
        facts.signedLoad = isSigned;
        return facts;
    }
    constexpr Facts Stores(unsigned bytes) const
    {
        Facts facts = *this;
        facts.access = Access::Store;
        facts.width = static_cast<std::uint8_t>(bytes);
        return facts;
    }
    constexpr Facts Partly() const
    {
        Facts facts = *this;
        facts.partial = true;
        return facts;
    }
    constexpr Facts Tests(std::uint8_t code) const
    {
        Facts facts = *this;
        facts.condition = code;
        return facts;
    }
    constexpr Facts Gives(Result what) const
    {
        Facts facts = *this;
        facts.result = what;
        return facts;
    }
    constexpr Facts Since(Isa set) const
    {
        Facts facts = *this;
        facts.isa = set;
        return facts;
    }
    constexpr bool Writes(std::uint8_t code) const { return code != 0 && Contains(writes, code); }
    constexpr bool Reads(std::uint8_t code) const { return code != 0 && Contains(reads, code); }
    // Whether it may leave the straight run of code.
    constexpr bool Leaves() const { return flow != Flow::None; }
    // The same, a trap apart: the machine comes back after a system call or
    // a breakpoint.
    constexpr bool Transfers() const { return flow != Flow::None && flow != Flow::Trap; }

    static constexpr bool Contains(const Registers& registers, std::uint8_t code)
    {
        for (const std::uint8_t r : registers) {
            if (r == code) {
                return true;
            }
        }
        return false;
    }
};

// Facts of a group of instructions: the registers written, then those read.
constexpr Facts Does(InstructionGroup group, Registers writes = {}, Registers reads = {})
{
    Facts facts;
    facts.group = group;
    facts.writes = writes;
    facts.reads = reads;
    return facts;
}

// The rows the classic listing writes otherwise than their operands say,
// each its own tag: LH's displacement without leading zeros, the
// floating-point register of LWC1 and SWC1 as a general one (R6), and the
// coprocessor-0 register of an MFC0 or MTC0 that gives a select field by
// number. The classic syntax says what each means; any other row is Usual.
enum class ClassicTag : std::uint8_t { Usual, ShortDisplacement, FloatAsGeneral, Cop0ByNumber };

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
    Facts facts{};
    ClassicTag classic = ClassicTag::Usual;

    // Filled in by Finished from the codes.
    Reach reach = Reach::None;
    std::uint8_t size = 0;            // bytes the instruction takes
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
// its codes: its reach, its size and the bits its operands are made of.
template <typename Family>
constexpr Row Finished(Row row)
{
    row.reach = Family::ReachOf(row);
    row.size = Family::SizeOf(row);
    row.namedBits = 0;
    for (const std::uint8_t field : row.operands) {
        row.namedBits |= Family::FieldMask(field);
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

// The row with what it does.
constexpr Row With(const Facts& facts, Row row)
{
    row.facts = facts;
    return row;
}

// The row with its classic tag.
constexpr Row Tagged(ClassicTag tag, Row row)
{
    row.classic = tag;
    return row;
}

// A row for the words of a table that no instruction takes.
constexpr Row Undecoded(std::string_view mnemonic, ParsedFormat note, Codes noteArgs)
{
    Row row;
    row.mnemonic = mnemonic;
    row.note = note;
    row.noteArgs = noteArgs;
    row.facts.flow = Flow::Trap;  // the machine raises its reserved instruction exception
    return row;
}

// The facts of a leaf row agree with each other and with its operands: a
// branch or a jump names its target and a row with a target goes there; a
// row links exactly when it calls; a delay slot follows only a change of
// flow; a load names memory and writes a register, a store names memory and
// reads one, and both move some bytes; a LUI-like high half writes its
// register and a low half reads the one it completes; a word no instruction
// takes traps and does nothing else. Family::IsMemory says which codes name
// memory.
template <typename Family>
constexpr bool FactsAreSound(const Row& row)
{
    if (!row.leaf) {
        return true;
    }
    const Facts& f = row.facts;
    const auto names = [&row](auto isWanted) {
        for (const std::uint8_t code : row.operands) {
            if (code != 0 && isWanted(code)) {
                return true;
            }
        }
        return false;
    };
    const bool memory = names([](std::uint8_t code) { return Family::IsMemory(code); });
    const bool hasTarget = row.reach == Reach::Branch || row.reach == Reach::Jump;
    const bool wantsTarget = f.flow == Flow::Branch || f.flow == Flow::Jump || f.flow == Flow::Call;
    const bool calls = f.flow == Flow::Call || f.flow == Flow::IndirectCall;
    const bool moves = f.flow != Flow::None && f.flow != Flow::Trap;
    const bool reads = f.reads[0] != 0;
    const bool writes = f.writes[0] != 0;
    if (row.Undecoded()) {
        return f.group == InstructionGroup::None && f.flow == Flow::Trap && !f.delaySlot && !reads && !writes &&
               f.access == Access::None && f.pair == PairPart::None;
    }
    return f.group != InstructionGroup::None && hasTarget == wantsTarget && (f.link != 0) == calls &&
           (!calls || f.Writes(f.link)) && (!f.delaySlot || moves) &&
           (f.access == Access::None) == (f.width == 0) && (f.access == Access::None || memory) &&
           (f.access != Access::Load || writes) && (f.access != Access::Store || reads) &&
           (!f.signedLoad || f.access == Access::Load) &&
           (f.group != InstructionGroup::Load || f.access == Access::Load) &&
           (f.group != InstructionGroup::Store || f.access == Access::Store) &&
           (f.pair != PairPart::High || writes) && (f.pair != PairPart::Low || reads) &&
           (f.pair != PairPart::Whole || (writes && row.size > 4));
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
