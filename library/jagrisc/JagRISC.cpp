#include "JagRISC.h"

namespace VEDURIZEDUDIVOZIVO {

JagRISC::JagRISC(LabelTable* labelTable, Listing* listing, bool isGpu)
    : Decoder(labelTable, listing), isGpu(isGpu)
{
}

void JagRISC::Disassemble(const RunConfig& config)
{
    BeginRange(config);
}

void JagRISC::Hunt(const RunConfig& config)
{
    BeginRange(config);
}

}  // namespace VEDURIZEDUDIVOZIVO
