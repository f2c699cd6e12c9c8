#pragma once

#include <memory>

#include "isa/Decoder.h"
#include "isa/TableKit.h"

namespace VEDURIZEDUDIVOZIVO {

// The Jaguar's GPU and DSP RISC processors: 16-bit big-endian words; the
// variant, fixed at construction, changes the meaning of five opcodes.
class JagRISC : public Decoder {
public:
    static constexpr unsigned kStep = 2;

    JagRISC(const RunConfig& config, bool isGpu);

    // With the machine's names, a MOVEI whose value is a hardware register's
    // address names it.
    bool NameValue(const Instruction& instruction, MachineName& named) const override;

    std::size_t LongestName(const Operand& operand) const override;

protected:
    Instruction DecodeAt(std::int64_t offset) const override;
    std::uint32_t SizeAt(std::int64_t offset) const override;
    void OperandsOf(const Instruction& instruction, OperandList& operands) const override;
    void CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const override;
    void NoteOf(const Instruction& instruction, LineText& note) const override;

private:
    const kit::Group* start;
};

}  // namespace VEDURIZEDUDIVOZIVO
