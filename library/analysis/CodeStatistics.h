#pragma once

#include <array>
#include <cstdint>

namespace VEDURIZEDUDIVOZIVO::jagrisc {

// What real GPU and DSP code looks like, learned by learn-statistics.py. Every
// entry is log2 of how much likelier a feature is in code than in arbitrary
// bytes, in eighths of a bit.
struct CodeStatistics {
    static constexpr int kUnitsPerBit = 8;
    static constexpr int kImmediateClasses = 10;
    static constexpr int kRepeatWindow = 8;
    static constexpr int kNearWindow = 8;
    static constexpr int kSameWindow = 8;
    static constexpr int kEchoReach = 8;

    std::array<std::int8_t, 64> opcode;                          // the opcode
    std::array<std::array<std::int8_t, 64>, 64> follow;          // [previous][opcode]
    std::array<std::array<std::int8_t, 32>, 64> rm;              // [opcode][Rm field]
    std::array<std::array<std::int8_t, 32>, 64> rn;              // [opcode][Rn field]
    std::array<std::int8_t, kNearWindow + 1> near;               // instructions back to one naming the same register, 0 for none
    std::array<std::int8_t, 2> echo;                             // repeats no / a pair of words up to kEchoReach back
    std::array<std::int8_t, kImmediateClasses> immediate;        // MOVEI value class
    std::array<std::int8_t, 2> jump;                             // JUMP through a register MOVEI set lately
    std::array<std::int8_t, 64> variant;                         // GPU rather than DSP, by opcode
    std::array<std::int8_t, kRepeatWindow + 1> repeat;           // words before with the same high byte
    std::array<std::int8_t, kSameWindow + 1> same;               // instructions before with the same opcode
};

}  // namespace VEDURIZEDUDIVOZIVO::jagrisc
