#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO {

namespace kit {
struct Row;
}

// What an instruction's target is, when it names one: where a branch or a
// jump goes, or a value it holds that may be the address of a line (a
// MOVEI's, where the machine's names are asked for).
enum class TargetKind : std::uint8_t { None, Branch, Jump, Value };

// Where an instruction sends the machine next. A branch goes to a target
// it names, relative to itself, on a condition or always; a jump to an
// address in its word; an indirect one to the address in a register. A call
// keeps the address to come back to in a register; a return goes to it. A
// trap raises an exception (system call, breakpoint, a word no instruction
// takes).
enum class Flow : std::uint8_t { None, Branch, Jump, Call, Return, IndirectJump, IndirectCall, Trap };

// The part of an address an instruction can hold: the upper half a LUI
// loads, the lower half an instruction after it adds, ORs or reaches memory
// with, or all of it (a MOVEI's 32-bit value).
enum class PairPart : std::uint8_t { None, High, Low, Whole };

enum class Access : std::uint8_t { None, Load, Store };

// What an instruction leaves in the register it writes, where a follower of
// register values can know it: its immediate, a copy of another register,
// its own address, or the register's value plus or minus its immediate.
// Unknown for everything else.
enum class Result : std::uint8_t { Unknown, Immediate, Copy, OwnAddress, AddImmediate, SubtractImmediate };

// What kind of work an instruction does, coarser than its mnemonic.
enum class InstructionGroup : std::uint8_t {
    None,  // a word no instruction takes
    Nop,
    Arithmetic,
    Logic,
    Shift,
    Multiply,
    Divide,
    Move,
    Compare,
    Load,
    Store,
    Branch,
    Jump,
    Call,
    Return,
    Trap,
    SystemCall,
    Breakpoint,
    System,      // TLB, return from exception, register banks
    CopMove,     // between a general register and a coprocessor's
    CopOperation,
    GteCommand,
    Float,
};

// The instruction set an instruction first belongs to; an assembler for an
// older one refuses it.
enum class Isa : std::uint8_t { Base, Mips2, Mips32 };

// What an operand is, and the register file of a register: the public
// OperandType and RegisterBank, by the names the library gives them. A
// syntax spells each kind its own way.
using OperandKind = OperandType;
using RegisterFile = RegisterBank;

inline constexpr std::uint8_t kNoRegister = 0xFF;

// How a memory operand makes its address from its base register: plus a
// displacement in bytes, plus nothing, plus a distance in longs, or plus an
// index register.
enum class MemoryShape : std::uint8_t { Displacement, Indirect, IndexedLongs, IndexedRegister };

struct Operand {
    OperandKind kind = OperandKind::Immediate;
    RegisterFile file = RegisterFile::None;
    std::uint8_t number = 0;           // register; a memory operand's base register
    std::uint8_t index = kNoRegister;  // a memory operand's index register
    std::uint8_t unit = 0;             // the coprocessor of CopData and CopControl
    std::uint8_t bits = 0;             // an immediate's field width
    // Sharing a byte, so that the small fields stay within 8 bytes.
    bool isSigned : 1 = false;                          // an immediate the machine sign-extends
    // A field the instruction's text leaves out (the code of the classic
    // BREAK): a listing does not show it, an assembler's source may.
    bool hidden : 1 = false;
    MemoryShape shape : 6 = MemoryShape::Displacement;  // a memory operand's
    std::int64_t value = 0;
    std::string_view name;             // a register's or condition's name, where the machine gives one

    // Whole operands in one expression, so that a decoder writes each in a
    // few wide moves rather than field by field.
    static constexpr Operand Register(RegisterFile file, unsigned number, unsigned unit = 0)
    {
        Operand operand;
        operand.kind = OperandKind::Register;
        operand.file = file;
        operand.number = static_cast<std::uint8_t>(number);
        operand.unit = static_cast<std::uint8_t>(unit);
        return operand;
    }
    static constexpr Operand Immediate(std::int64_t value, unsigned bits, bool isSigned)
    {
        Operand operand;
        operand.kind = OperandKind::Immediate;
        operand.bits = static_cast<std::uint8_t>(bits);
        operand.isSigned = isSigned;
        operand.value = value;
        return operand;
    }
    // A base register plus a displacement of bits bits, or plus an index register.
    static constexpr Operand Memory(MemoryShape shape, unsigned base, std::int64_t displacement, unsigned bits = 0,
                                    bool isSigned = false, std::uint8_t index = kNoRegister)
    {
        Operand operand;
        operand.kind = OperandKind::Memory;
        operand.file = RegisterFile::General;
        operand.shape = shape;
        operand.number = static_cast<std::uint8_t>(base);
        operand.index = index;
        operand.bits = static_cast<std::uint8_t>(bits);
        operand.isSigned = isSigned;
        operand.value = displacement;
        return operand;
    }
    static constexpr Operand Target(std::uint32_t address)
    {
        Operand operand;
        operand.kind = OperandKind::Target;
        operand.value = address;
        return operand;
    }
    // The same, left out of the instruction's text.
    constexpr Operand Hidden() const
    {
        Operand operand = *this;
        operand.hidden = true;
        return operand;
    }
    // The same with the machine's name for it.
    constexpr Operand Named(std::string_view text) const
    {
        Operand operand = *this;
        operand.name = text;
        return operand;
    }
};

static_assert(sizeof(Operand) <= 2 * sizeof(std::int64_t) + sizeof(std::string_view), "the fields fit in 8 bytes");

// The operands of an instruction, in order. Only the entries added are ever
// made: a listing makes a list for every line.
class OperandList {
public:
    static constexpr std::size_t kCapacity = 8;

    OperandList() = default;
    OperandList(const OperandList& other) : count(other.count)
    {
        std::copy(other.begin(), other.end(), Items());
    }
    OperandList& operator=(const OperandList& other)
    {
        count = other.count;
        std::copy(other.begin(), other.end(), Items());
        return *this;
    }

    const Operand* begin() const { return std::launder(reinterpret_cast<const Operand*>(storage)); }
    const Operand* end() const { return begin() + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Operand& operator[](std::size_t i) const { return begin()[i]; }

    // An operand at the end; the list holds at most kCapacity.
    void Add(const Operand& operand) { ::new (static_cast<void*>(storage + sizeof(Operand) * count++)) Operand(operand); }

private:
    Operand* Items() { return std::launder(reinterpret_cast<Operand*>(storage)); }

    alignas(Operand) unsigned char storage[kCapacity * sizeof(Operand)];
    std::size_t count = 0;
};

// What a decoder makes of the bytes at one offset, before any text is made:
// the row of its tables, the instruction word and what follows it, its size
// and the address it names. Its operands and texts come from the decoder.
struct Instruction {
    std::int64_t offset = 0;
    std::uint32_t address = 0;       // where the listing shows it
    std::uint32_t size = 0;          // bytes it takes; 0 when the file ends inside it
    std::uint32_t word = 0;          // the instruction word, byte order applied
    std::uint32_t immediate = 0;     // a value carried in the words behind it (MOVEI)
    std::uint32_t selector = 0;      // the field value that chose the row
    // The bits of the word that say what it is: the fields that chose its row
    // and those its operands are made of. A word with any other bit set is
    // not what an assembler makes of its text.
    std::uint32_t meaningfulBits = 0;
    const kit::Row* row = nullptr;
    std::string_view mnemonic;
    bool hasTarget = false;
    TargetKind targetKind = TargetKind::None;
    std::uint32_t target = 0;        // the address it names, when hasTarget

    bool Incomplete() const { return size == 0; }
};

// Which part of an address an instruction holds: all of it (a MOVEI's
// value), or the upper or lower half that a LUI and the instruction after it
// put together.
enum class AddressPart : std::uint8_t { Whole, High, Low };

// A name the machine gives a value an instruction holds: a hardware
// register's address (G_FLAGS, G_RAM+$30, I_STAT).
struct MachineName {
    std::array<char, 32> text{};
    std::uint8_t length = 0;
    std::uint32_t address = 0;      // the value named
    std::uint32_t nameAddress = 0;  // what the name alone stands for (its equate)
    AddressPart part = AddressPart::Whole;

    std::string_view Name() const { return {text.data(), length}; }
    bool Empty() const { return length == 0; }
};

}  // namespace VEDURIZEDUDIVOZIVO
