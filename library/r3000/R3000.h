#pragma once

#include "../Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

// MIPS R3000: 32-bit big-endian words, dispatched by primary opcode.
class R3000 : public Decoder {
public:
    R3000(LabelTable* labelTable, Listing* listing);

    void Disassemble(const RunConfig& config) override;
    void Hunt(const RunConfig& config) override;
};

}  // namespace VEDURIZEDUDIVOZIVO
