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
    Variant variant;     // what its bytes show: Either when nothing tells the cores apart
    int confidence;      // 0 to 100
    // Where its first byte lies when it runs, found from the MOVEI values
    // that point into it; originConfidence 0 (and origin 0) when none is.
    std::uint32_t origin = 0;
    int originConfidence = 0;  // 0 to 100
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
// starts on an instruction and ends after one; it may hold zero padding
// between routines. A program whose routines lie on both sides of short
// tables or variables is found as one and reported as its parts, which share
// its variant, confidence and origin (each part's origin is where it lies
// when the program runs). Its variant comes from the opcodes the cores read
// differently, the local RAM and control registers its MOVEI values name and
// the local RAM it runs in; a region without any of these takes the variant of
// the regions of the same program (close by, or named by each other's values),
// else it is Either. Reads nothing outside bytes; needs little memory
// besides them (a table of 128 KiB and the regions found). From 1 MiB on, the
// odd alignment is searched on a second thread.
std::vector<CodeRegion> FindCodeRegions(std::span<const std::uint8_t> bytes, const RegionOptions& options = {});

}  // namespace VEDURIZEDUDIVOZIVO::jagrisc
