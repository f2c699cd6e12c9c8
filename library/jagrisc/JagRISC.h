#pragma once

#include "../Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

// The Jaguar's GPU and DSP RISC processors: 16-bit big-endian words; the
// variant, fixed at construction, changes the meaning of five opcodes.
class JagRISC : public Decoder {
public:
    JagRISC(LabelTable* labelTable, Listing* listing, bool isGpu);

    void Disassemble(const RunConfig& config) override;

    // Lists every JR directly followed by a NOP, the same for both cores.
    void Hunt(const RunConfig& config) override;

    // Lists the instruction at currentOffset and leaves currentOffset on its
    // last word (4 bytes on for MOVEI). False when the instruction runs past
    // the end of the file: its bytes are listed as data and the walk ends.
    bool DecodeInstruction();

private:
    bool isGpu;
};

}  // namespace VEDURIZEDUDIVOZIVO
