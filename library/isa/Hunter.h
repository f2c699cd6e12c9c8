#pragma once

#include "Finding.h"

namespace VEDURIZEDUDIVOZIVO {

// An analysis of a range beside the decoder: the places that look like code,
// or the regions of code. Made for one run by the core table; Run lists its
// findings in file order and may be called more than once.
class Hunter {
public:
    virtual ~Hunter() = default;
    virtual void Run(const FindingSink& found) = 0;
};

enum class HuntKind : std::uint8_t {
    Places,   // one line per place that looks like code
    Regions,  // one line per region of code, from where to where
};

}  // namespace VEDURIZEDUDIVOZIVO
