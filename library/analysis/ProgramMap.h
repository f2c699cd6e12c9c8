#pragma once

#include <cstdint>
#include <span>

#include "isa/Decoder.h"
#include "isa/RunConfig.h"
#include "map/ProgramMap.h"

namespace VEDURIZEDUDIVOZIVO {

class SymbolTable;

struct AnalysisInput {
    const Decoder& decoder;
    const RunConfig& config;
    std::span<const std::uint32_t> entries;  // function starts known to the caller
    const SymbolTable* symbols;
};

// The map of the R3000 program in the run's range.
ProgramMap AnalyzeProgram(const AnalysisInput& input);

// The map of the Jaguar GPU or DSP program in the run's range.
ProgramMap AnalyzeJagRISCProgram(const AnalysisInput& input);

}  // namespace VEDURIZEDUDIVOZIVO
