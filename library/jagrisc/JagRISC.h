#pragma once

#include "../Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

// The Jaguar's GPU and DSP RISC processors: 16-bit big-endian words; the
// variant, fixed at construction, changes the meaning of five opcodes.
class JagRISC : public Decoder {
public:
    JagRISC(LabelTable* labelTable, Listing* listing, bool isGpu);

    void Disassemble(const RunConfig& config) override;
    void Hunt(const RunConfig& config) override;

private:
    bool isGpu;
};

}  // namespace VEDURIZEDUDIVOZIVO
