// The program map of a run: its entry points gathered, the analysis run once,
// the map handed to the walk through the run's configuration.
#include <algorithm>
#include <string>
#include <vector>

#include "RunOptions.h"
#include "analysis/ProgramMap.h"
#include "names/SymbolTable.h"
#include "riduru/Options.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// The functions the run's names give inside the range: an executable's
// function symbols, a symbol file's functions.
void AddNamedFunctions(const RunConfig& config, std::vector<std::uint32_t>& entries)
{
    const std::int64_t from = config.range.Start();
    const std::int64_t to = config.range.End();
    if (config.symbols == nullptr || from >= to) {
        return;
    }
    const std::uint32_t first = config.range.AddressOf(from);
    const std::uint32_t last = config.range.AddressOf(to - 1);
    const auto add = [&](std::uint32_t low, std::uint32_t high) {
        for (const Symbol& symbol : config.symbols->Symbols(low, high)) {
            if (symbol.type == SymbolType::Function) {
                entries.push_back(symbol.address);
            }
        }
    };
    if (first <= last) {
        add(first, last);
    } else {
        add(first, 0xFFFFFFFFu);
        add(0, last);
    }
}

}  // namespace

std::unique_ptr<ProgramMap> MapProgram(RunConfig& config, const DecodeOptions& options)
{
    if (!options.analyze) {
        if (!options.entries.empty()) {
            throw Error(ErrorKind::InvalidArgument, "entry points go with the program map (analyze)");
        }
        return nullptr;
    }
    const CoreEntry& core = EntryOf(options.core);
    const bool jaguar = core.family != Family::Mips;
    std::vector<std::uint32_t> entries = options.entries;
    AddNamedFunctions(config, entries);
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    const auto decoder = core.create(config);
    const AnalysisInput input{*decoder, config, entries, config.symbols};
    auto map = std::make_unique<ProgramMap>(jaguar ? AnalyzeJagRISCProgram(input) : AnalyzeProgram(input));
    config.map = map.get();
    return map;
}

}  // namespace VEDURIZEDUDIVOZIVO
