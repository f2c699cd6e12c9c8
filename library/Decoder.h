#pragma once

#include <cstdint>

#include "ImageView.h"
#include "RunConfig.h"

namespace VEDURIZEDUDIVOZIVO {

class LabelTable;
class Listing;

// A processor family's decoder. One is made per run and receives exactly one
// Disassemble or Hunt call.
class Decoder {
public:
    Decoder(LabelTable* labelTable, Listing* listing) : labelTable(labelTable), listing(listing) {}
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decodes every instruction of the range into the listing, one line each.
    virtual void Disassemble(const RunConfig& config) = 0;
    // Scans the range for likely code, one line per candidate; labelTable is
    // null in a hunt run.
    virtual void Hunt(const RunConfig& config) = 0;

    std::int32_t RangeLength() const { return rangeLength; }
    std::int32_t CurrentOffset() const { return currentOffset; }

protected:
    // Sets image, rangeLength and currentOffset for a walk over the range and
    // returns the offset where the walk stops. The range ends at endOffset
    // when that is above 0, else at the end of the file, and never beyond the
    // file's last byte; a negative start decodes nothing.
    std::int64_t BeginRange(const RunConfig& config);

    // An instruction that runs past the end of the file is not decoded: its
    // bytes are listed as DC.B and the walk ends.
    void AddIncompleteLine(std::int64_t offset);

    LabelTable* labelTable;
    Listing* listing;
    std::int32_t rangeLength = 0;
    std::int32_t currentOffset = 0;
    ImageView image;
};

}  // namespace VEDURIZEDUDIVOZIVO
