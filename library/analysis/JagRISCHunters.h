#pragma once

#include <memory>

#include "isa/Hunter.h"
#include "isa/RunConfig.h"

namespace VEDURIZEDUDIVOZIVO {

// The hunts of the Jaguar's GPU and DSP, the same for both cores: every JR
// directly followed by a NOP, or the regions of GPU or DSP code from where to
// where, each with the variant it fits best.
std::unique_ptr<Hunter> CreateJagRISCHunter(const RunConfig& config, HuntKind kind);

}  // namespace VEDURIZEDUDIVOZIVO
