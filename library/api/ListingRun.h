#pragma once

#include <cstddef>
#include <functional>

#include "isa/RunConfig.h"
#include "listing/Survey.h"
#include "output/OutputBuffer.h"
#include "output/Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

enum class RunKind : std::uint8_t {
    Disassemble,  // one line per instruction of the range
    Hunt,         // one line per place that looks like code
    HuntRegions,  // one line per region of code, from where to where
};

struct ListingRequest {
    RunKind kind = RunKind::Disassemble;
    ListingFormat format = ListingFormat::Text;
    SyntaxOptions syntax;
    unsigned threads = 0;  // 0: one per core
    // Lines of one piece of pass 2: about a megabyte of text, small enough that
    // a few pieces in flight stay cheap, large enough that handing them between
    // threads costs nothing. Tests and fuzzers ask for tiny pieces.
    std::size_t pieceLines = 16384;
    // Sees every line as it is written; a run with an observer stays on one
    // thread, so the lines come in order.
    std::function<void(const ListingLine&)> observer;
    // Hears what the run finds worth a warning (names that stand on no line),
    // as data; the library itself never words or prints one.
    std::function<void(const RunWarning&)> warn;
    // Whether the names outside the range are counted in a warning: not where
    // the caller lists other ranges too and counts them itself.
    bool warnOfNamesOutside = true;
};

// Makes the run's listing and hands its text to sink in order, piece by
// piece, as it is made. A disassembly takes two passes over the image: pass
// 1 records the labels and the width of the operands column; pass 2 decodes
// again and writes each line, in pieces on every core when the range is
// long. Memory holds the labels and a few pieces of text, never the whole
// listing. A hunt lists what the core's hunter finds.
void WriteListing(const RunConfig& config, const ListingRequest& request, OutputSink& sink);

}  // namespace VEDURIZEDUDIVOZIVO
