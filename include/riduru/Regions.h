#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "riduru/Export.h"
#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO {

// A stretch of Jaguar RISC code: offsets into the span searched, the end
// not included. It starts on an instruction and ends after one, and may hold
// short stretches of data between routines.
struct JaguarRegion {
    std::int64_t start = 0;
    std::int64_t end = 0;
    JaguarVariant variant = JaguarVariant::Either;  // the processor it fits best
    int confidence = 0;                             // 0 to 100
    // The address of its first byte when it runs (in the GPU's or the DSP's
    // local RAM), from the MOVEI values that point into it; originConfidence
    // 0 (and origin 0) when none was found.
    std::uint32_t origin = 0;
    int originConfidence = 0;  // 0 to 100
};

struct RegionSearch {
    // Code lies on even offsets unless this is set: the 68000 reads words on
    // even addresses only. Set, odd offsets are searched too.
    bool oddOffsets = false;
    int minimumConfidence = 50;  // 0 to 100: less confident regions are left out
};

// The regions of Jaguar code in bytes, ordered by start, not overlapping.
// Reads nothing outside bytes. Throws Error for a confidence outside 0-100.
RIDURU_API std::vector<JaguarRegion> FindJaguarRegions(std::span<const std::uint8_t> bytes,
                                                       const RegionSearch& search = {});

// "GPU", "DSP" or "either", as listings write it.
RIDURU_API std::string_view VariantName(JaguarVariant variant) noexcept;

}  // namespace VEDURIZEDUDIVOZIVO
