#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO::jagrisc {

struct CodeStatistics;

// The processor a region fits best: the public JaguarVariant.
using Variant = JaguarVariant;

struct CodeRegion {
    std::int64_t start;  // offset of the first byte, relative to the span given
    std::int64_t end;    // exclusive
    Variant variant;     // the variant it fits best
    int confidence;      // 0 to 100
};

struct RegionOptions {
    // Code words lie on even offsets of the span unless this is set: the
    // 68000 reads words on even addresses only, so code kept in its programs,
    // cartridges and RAM dumps stays word-aligned. With it set, odd offsets are
    // searched too, and where regions of both alignments overlap the more
    // confident one is kept.
    bool oddOffsets = false;
    // Regions less confident than this are left out.
    int minimumConfidence = 50;
    // The learned tables to score with; null means the built-in ones.
    const CodeStatistics* statistics = nullptr;
};

// The code regions of bytes, ordered by start, not overlapping. Each region
// starts on an instruction and ends after one; it may hold short stretches of
// data between routines. Reads nothing outside bytes; needs little memory
// besides them (a table of 128 KiB and the regions found). From 1 MiB on, the
// odd alignment is searched on a second thread.
std::vector<CodeRegion> FindCodeRegions(std::span<const std::uint8_t> bytes, const RegionOptions& options = {});

}  // namespace VEDURIZEDUDIVOZIVO::jagrisc
