#include "R3000.h"

namespace VEDURIZEDUDIVOZIVO {

R3000::R3000(LabelTable* labelTable, Listing* listing) : Decoder(labelTable, listing) {}

void R3000::Disassemble(const RunConfig& config)
{
    BeginRange(config);
}

void R3000::Hunt(const RunConfig& config)
{
    BeginRange(config);
}

}  // namespace VEDURIZEDUDIVOZIVO
