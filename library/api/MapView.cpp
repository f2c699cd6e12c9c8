// The program map for other programs: the map's items copied out, with names.
#include "riduru/ProgramMap.h"

#include "RunOptions.h"
#include "names/JaguarRegisters.h"
#include "names/PlayStation.h"
#include "names/SymbolTable.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// Returns a name for address, preferring the caller's symbol table when the run was given one
// (config.symbols is null otherwise). It falls back to the map's own name for the address.
std::string NameOf(const RunConfig& config, const ProgramMap& map, std::uint32_t address)
{
    if (config.symbols != nullptr) {
        if (const auto symbol = config.symbols->Find(address)) {
            return std::string(symbol->name);
        }
    }
    // The map may write its name into this local buffer, so the result is copied into a
    // std::string before the buffer goes out of scope.
    MapNameBuffer buffer;
    return std::string(map.NameOf(address, buffer));
}

}  // namespace

// Copies the program map into plain vectors of functions, data items, references, machine
// registers and BIOS calls, naming addresses along the way. Throws Error for options that
// RunConfigOf refuses, or for a core that has no map.
MappedProgram MapOfProgram(std::span<const std::uint8_t> bytes, const DecodeOptions& options)
{
    // MapProgram returns null unless analyze is set, and every map-> below would then dereference
    // null. So a copy of the options forces it on, leaving the caller's options untouched.
    DecodeOptions analyzed = options;
    analyzed.analyze = true;
    // config is declared before map so that it is destroyed after it, since the map is set on
    // config and must not outlive it.
    RunConfig config = RunConfigOf(bytes, analyzed);
    const auto map = MapProgram(config, analyzed);
    MappedProgram mapped;
    mapped.functions.reserve(map->Functions().size());
    for (const Function& function : map->Functions()) {
        mapped.functions.push_back({function.start, function.end, NameOf(config, *map, function.start)});
    }
    mapped.data.reserve(map->DataItems().size());
    for (const DataItem& item : map->DataItems()) {
        // Every item kind other than String and JumpTable is reported as plain Data.
        const MappedDataKind kind = item.kind == ItemKind::String      ? MappedDataKind::String
                                    : item.kind == ItemKind::JumpTable ? MappedDataKind::JumpTable
                                                                       : MappedDataKind::Data;
        mapped.data.push_back({item.address, item.size, kind});
    }
    mapped.references.reserve(map->References().size());
    for (const Reference& reference : map->References()) {
        // Every part other than High or Low, such as a full 32-bit address, becomes Whole.
        const MappedPart part = reference.part == RefPart::High  ? MappedPart::High
                                   : reference.part == RefPart::Low ? MappedPart::Low
                                                                    : MappedPart::Whole;
        mapped.references.push_back({reference.place, reference.target, part, NameOf(config, *map, reference.target)});
    }
    // The machine's registers the map's loads and stores reach: the
    // PlayStation's I/O registers on the R3000 (the map keeps them only with
    // its names), the Jaguar's hardware registers and local RAM on its cores
    // with the Jaguar's names.
    const bool mips = EntryOf(options.core).family == Family::Mips;
    // Only an upper bound: addresses that get no name are dropped below.
    mapped.registers.reserve(map->MachineAddresses().size());
    for (const MachineAddress& reached : map->MachineAddresses()) {
        if (mips) {
            // Only addresses PlayStationIoName recognises are kept. A load gets the register's
            // read name, any other access its plain name. A part other than High is reported as
            // Low.
            if (const auto io = PlayStationIoName(reached.address)) {
                const std::string_view name = reached.loads ? io->reg->ReadName() : io->reg->Name();
                mapped.registers.push_back({reached.place, reached.address,
                                            reached.part == RefPart::High ? MappedPart::High : MappedPart::Low,
                                            std::string(name)});
            }
        } else if (config.machine == Machine::Jaguar) {
            MachineName named;
            // NameJaguarValue fills a fixed buffer, and only its first length characters are
            // copied. Machines that are neither MIPS nor Jaguar add no registers.
            if (NameJaguarValue(reached.address, named)) {
                mapped.registers.push_back({reached.place, reached.address, MappedPart::Whole,
                                            std::string(named.text.data(), named.length)});
            }
        }
    }
    mapped.biosCalls.reserve(map->BiosCalls().size());
    for (const BiosCall& call : map->BiosCalls()) {
        // The title may be written into this buffer, so it is copied before the next iteration
        // reuses a fresh one.
        BiosCallText title;
        mapped.biosCalls.push_back({call.place, call.number, std::string(BiosCallTitle(call.vector, call.number, title)),
                                    std::string(call.name)});
    }
    return mapped;
}

}  // namespace VEDURIZEDUDIVOZIVO
