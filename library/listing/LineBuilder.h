#pragma once

#include <cstdint>
#include <string_view>

#include "MapLines.h"
#include "Survey.h"
#include "isa/Decoder.h"
#include "isa/RunConfig.h"
#include "isa/ValueNames.h"
#include "output/LabelNames.h"
#include "output/Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

// Fills the line of an instruction from what the survey found: its label, the
// name of its target and what that name is, the machine's name for a value
// it holds, the bytes it stands for. The listing's last pass and the
// one-at-a-time disassembler both make their lines here; the texts of the
// line (operands, comment) are the syntax's.
class LineBuilder {
public:
    // names: how this line's labels are named, over the survey's labels;
    // values: the machine's names for the values instructions hold.
    LineBuilder(const RunConfig& config, const Decoder& decoder, const Survey& survey, const LabelNames& names,
                const ValueNames& values)
        : config(config), decoder(decoder), survey(survey), names(names), values(values)
    {
    }

    // Room for the names a line points into, kept while the line is used.
    struct Room {
        NameBuffer own;
        NameBuffer target;
        NameBuffer function;
        NameBuffer reference;
        MachineName machineName;
    };

    // The fields of line other than its operands and comment. A run that
    // has no symbols (symbolNamed) or machine names (machineNamed) may skip
    // their lookups; the result is the same.
    template <bool symbolNamed = true, bool machineNamed = true>
    void Fill(const Instruction& instruction, Room& room, ListingLine& line) const
    {
        line.offset = static_cast<std::int32_t>(instruction.offset);
        line.targetName = instruction.hasTarget ? names.NameOf(instruction.target, room.target) : std::string_view();
        line.machineName = nullptr;
        line.valueName = {};
        if constexpr (machineNamed) {
            if (config.machine != Machine::None) {
                const bool named = values.NameValue(instruction, room.machineName) && !room.machineName.Empty();
                // A value that is the address of a line is named by its label
                // alone, in every format.
                const bool valueIsLabel = instruction.targetKind == TargetKind::Value && !line.targetName.empty();
                line.machineName = !named || valueIsLabel ? nullptr : &room.machineName;
                // The instruction that holds a value, or completes it, names it.
                line.valueName = valueIsLabel ? line.targetName
                                 : named && room.machineName.part != AddressPart::High ? room.machineName.Name()
                                                                                       : std::string_view();
            }
        }
        if constexpr (symbolNamed) {
            line.targetIsSymbol = instruction.hasTarget && !names.SymbolAt(instruction.target).empty();
        }
        line.mnemonic = instruction.mnemonic;
        line.label = names.NameOf(instruction.address, room.own);
        line.size = instruction.Incomplete() ? static_cast<std::uint32_t>(
                                                   config.image.BytesAt(instruction.offset, Decoder::kIncompleteBytes).size())
                                             : instruction.size;
        // A value names a label only where the run gave it one.
        line.hasTarget = instruction.hasTarget && !line.targetName.empty();
        line.target = instruction.target;
        line.targetIsLine = instruction.hasTarget && survey.IsLineStart(instruction.target);
        line.instruction = &instruction;
        line.decoder = &decoder;
        if (config.map != nullptr) {
            FillFromMap(instruction.address, room, line);
        }
    }

    // A data line of the program map: line.offset, its item and size. Its
    // texts are the syntax's (Syntax::DataOperands).
    void FillData(std::int64_t offset, const MapLine& data, Room& room, ListingLine& line) const
    {
        const std::uint32_t address = config.range.AddressOf(offset);
        line.offset = static_cast<std::int32_t>(offset);
        line.size = static_cast<std::uint32_t>(config.image.BytesAt(offset, data.size).size());
        line.label = names.NameOf(address, room.own);
        line.mnemonic = {};
        line.targetName = {};
        line.hasTarget = false;
        line.target = 0;
        line.targetIsLine = false;
        line.targetIsSymbol = false;
        line.machineName = nullptr;
        line.valueName = {};
        line.instruction = nullptr;
        line.decoder = &decoder;
        FillFromMap(address, room, line);
        line.kind = data.kind;
        line.data = data.data;
    }

private:
    // What the map says of the line at address: its function and the field
    // that holds an address.
    void FillFromMap(std::uint32_t address, Room& room, ListingLine& line) const
    {
        const ProgramMap& map = *config.map;
        line.map = &map;
        line.kind = ItemKind::Code;
        line.data = nullptr;
        line.function = map.IsCode(address) ? map.FunctionContaining(address) : nullptr;
        line.functionName = line.function != nullptr ? names.NameOf(line.function->start, room.function)
                                                     : std::string_view();
        line.functionStart = line.function != nullptr && line.function->start == address;
        line.reference = map.ReferenceAt(address);
        line.biosCall = map.BiosCallAt(address);
        line.referenceName = line.reference != nullptr ? names.NameOf(line.reference->target, room.reference)
                                                       : std::string_view();
    }

    const RunConfig& config;
    const Decoder& decoder;
    const Survey& survey;
    const LabelNames& names;
    const ValueNames& values;
};

}  // namespace VEDURIZEDUDIVOZIVO
