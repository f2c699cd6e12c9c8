#pragma once

#include "../Decoder.h"

namespace VEDURIZEDUDIVOZIVO {

// The Jaguar's GPU and DSP RISC processors: 16-bit big-endian words; the
// variant, fixed at construction, changes the meaning of five opcodes.
class JagRISC : public Decoder {
public:
    static constexpr unsigned kStep = 2;

    JagRISC(LabelTable* labelTable, Listing* listing, bool isGpu);

    // Lists every JR directly followed by a NOP, the same for both cores.
    void Hunt(const RunConfig& config) override;

protected:
    Instruction DecodeAt(std::int64_t offset) const override;
    void DescribeRow(const Instruction& instruction, std::string_view label, LineText* operands,
                     LineText* comment) const override;

private:
    bool isGpu;
};

}  // namespace VEDURIZEDUDIVOZIVO
