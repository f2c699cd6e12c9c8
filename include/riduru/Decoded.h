#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "riduru/Export.h"
#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO {

struct DecodedOperand {
    OperandType type = OperandType::Immediate;
    RegisterBank bank = RegisterBank::None;  // a memory operand's: its base register's
    std::uint8_t number = 0;                 // the register; a memory operand's base register
    std::int16_t index = -1;                 // a memory operand's index register, -1 for none
    std::uint8_t unit = 0;                   // the coprocessor of CopData and CopControl
    std::uint8_t bits = 0;                   // an immediate's or displacement's field width
    bool isSigned = false;
    std::int64_t value = 0;
    std::string name;  // the register's or condition's name, where the machine gives one
    std::string text;  // as the classic listing writes it
};

// An instruction as a syntax writes it.
struct InstructionText {
    std::string mnemonic;
    std::string operands;
};

// One instruction, with everything it shows held in its own storage: it
// stays valid after the bytes it was decoded from are gone.
struct DecodedInstruction {
    std::int64_t offset = 0;     // file offset of its first byte
    std::uint32_t address = 0;   // the address the listing shows
    std::uint32_t size = 0;      // bytes it takes; 0 when the bytes end inside it
    std::uint32_t word = 0;      // its first word, byte order applied
    std::string mnemonic;        // DC.B for an instruction the bytes end inside
    std::vector<DecodedOperand> operands;  // in order; none for a word no instruction takes
    // The classic listing's texts: the operands column (for a word no
    // instruction takes, what the word is) and the comment, in words.
    std::string operandsText;
    std::string comment;
    std::optional<std::uint32_t> target;  // the address a branch or jump names
    // The labels of the listing of the range: the one on this instruction's
    // address and the one on its target, empty where there is none.
    std::string label;
    std::string targetLabel;
    bool undecoded = false;  // a word no instruction takes
    // What kind of work it does, from its facts: "gte-command", "branch",
    // "jump", "call", "return", "load", "store", "arithmetic" ... ("none" for
    // a word no instruction takes). A static text.
    std::string_view group = "none";
    // The machine's name for a value it holds (DecodeOptions::machine): the
    // hardware register a Jaguar MOVEI loads the address of (G_FLAGS,
    // G_RAM+$30), the PlayStation I/O register an address it completes
    // stands at (I_STAT); empty where there is none.
    std::string registerName;
    // In the assembler source of the core's family, where that syntax writes
    // the word as an instruction; empty where it writes it as data.
    std::optional<InstructionText> assembler;

    // The bytes it stands for: its own, or for an incomplete one those left,
    // at most 8.
    std::array<std::uint8_t, 8> byteStore{};
    std::uint8_t byteCount = 0;
    std::span<const std::uint8_t> Bytes() const { return {byteStore.data(), byteCount}; }

    bool Incomplete() const { return size == 0; }
};

}  // namespace VEDURIZEDUDIVOZIVO
