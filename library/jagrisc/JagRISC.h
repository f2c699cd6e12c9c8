#pragma once

#include <vector>

#include "../Decoder.h"
#include "../Listing.h"

namespace VEDURIZEDUDIVOZIVO {

// The Jaguar's GPU and DSP RISC processors: 16-bit big-endian words; the
// variant, fixed at construction, changes the meaning of five opcodes.
class JagRISC : public Decoder {
public:
    static constexpr unsigned kStep = 2;

    JagRISC(LabelTable* labelTable, Listing* listing, bool isGpu);

    // Lists every JR directly followed by a NOP, the same for both cores.
    void Hunt(const RunConfig& config) override;

    // Lists the regions of the range that hold GPU or DSP code, from where to
    // where, each with the variant it fits best. The regions of a range are
    // found once, however often they are listed.
    void HuntRegions(const RunConfig& config) override;

protected:
    Instruction DecodeAt(std::int64_t offset) const override;
    std::uint32_t SizeAt(std::int64_t offset) const override;
    void DescribeRow(const Instruction& instruction, std::string_view label, LineText* operands,
                     LineText* comment) const override;

private:
    bool isGpu;
    std::vector<FoundRegion> regions;
    std::int64_t regionsFrom = -1;
    std::int64_t regionsTo = -1;
};

}  // namespace VEDURIZEDUDIVOZIVO
