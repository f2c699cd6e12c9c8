#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "cores/CoreTable.h"
#include "isa/RunConfig.h"
#include "map/ProgramMap.h"
#include "riduru/Options.h"

namespace VEDURIZEDUDIVOZIVO {

// The core table's row of a public core; throws Error for a value that
// names none.
const CoreEntry& EntryOf(Core core);

// The run the options ask for on bytes, every option checked against the
// core and the span: what the public interface hands the library. Throws
// Error. A run that reads no byte of the range (the R3000's hunt) need not
// be given its bytes.
RunConfig RunConfigOf(std::span<const std::uint8_t> bytes, const DecodeOptions& options, bool needsBytes = true);

// The program map of the run's range where options.analyze asks for one,
// set on config (which it must outlive); null otherwise. Throws Error for a
// core that has no map.
std::unique_ptr<ProgramMap> MapProgram(RunConfig& config, const DecodeOptions& options);

}  // namespace VEDURIZEDUDIVOZIVO
