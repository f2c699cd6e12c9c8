#pragma once

// A small assembler of the MadMac-family syntax for the Jaguar's GPU and DSP,
// the oracle the tests hold assembler source against. It takes only what the
// real assemblers take and assemble the same way with their optimisations
// off, and refuses the rest, naming the line:
// - one statement a line: "label:", "NAME equ expr", "NAME = expr", an
//   instruction or a directive, with ';' comments; a label may stand before
//   an instruction or a directive, which never starts in column 1;
// - expressions of + - * / (integer; negative operands of / are refused),
//   unary -, parentheses, symbols (case-sensitive), $hex, decimal and '*',
//   the address of the line; values fit 32 bits, signed or not;
// - condition names are symbols like others, except that JUMP and JR refuse
//   a name that is both;
// - .gpu, .dsp, .org (every .org after the first must name the current
//   address), dc.b, dc.w, dc.l and their dotted forms;
// - every GPU and DSP instruction, mnemonics, registers and conditions in
//   either case.
// - a MOVEI directly after a JUMP or JR is refused: a real assembler may put a
//   NOP before it, so its bytes would not be those written.
// Two passes, so symbols may be used before their definition; .org takes only
// symbols defined above it. Nothing is emitted before the first .org, and
// words start at even addresses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace riduru_test {

// The raw big-endian bytes from the first .org on, or an error naming the
// first line refused ("line 12: ...") and no bytes.
struct AssemblyResult {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// Assembles source for the DSP (dsp true) or the GPU. The source must select
// that core with .dsp or .gpu before its first instruction.
AssemblyResult AssembleMadMac(std::string_view source, bool dsp);

}  // namespace riduru_test
