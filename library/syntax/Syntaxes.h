#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "cores/CoreTable.h"
#include "output/Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

// The operands of an instruction as the classic listing writes them; an
// undecoded word's note in their place.
void ClassicOperands(const Decoder& decoder, const Instruction& instruction, std::string_view targetName,
                     LineText& out);

// The mnemonic of an instruction as the classic listing writes it: DC.B for
// the bytes of one the end of the file cuts off.
inline std::string_view ClassicMnemonic(const Instruction& instruction)
{
    return instruction.Incomplete() ? std::string_view("DC.B") : instruction.mnemonic;
}

// One operand as the classic listing writes it; a condition's "always" is
// its empty name.
void ClassicOperand(CoreFamily family, const Instruction& instruction, const OperandList& operands, std::size_t index,
                    std::string_view targetName, LineText& out);

// A row of the table of formats: a format and the syntax that writes it for
// a family. A format written for several families has a row each, under one
// name.
struct FormatRow {
    std::string_view name;         // its value of --format and of the Python module's format
    ListingFormat format;
    std::optional<Family> family;  // the family its syntax writes; none: every family
    bool forPrograms;              // read by programs: a run writing it keeps standard output to the listing
    bool source;                   // assembler source: the instructions of one range, never a hunt
    std::unique_ptr<Syntax> (*create)(const RunConfig& config, const SyntaxOptions& options);
};

// The table of formats, in the order the formats are offered.
std::span<const FormatRow> Formats();

// The row that writes format for family; null where the format is not
// written for it.
const FormatRow* FormatFor(ListingFormat format, Family family);

// The first row of the format named name; null for a name no format has.
const FormatRow* FormatNamed(std::string_view name);

// The syntax of a format, for a run on the config's core. The format must be
// written for the core's family (FormatFor).
std::unique_ptr<Syntax> CreateSyntax(ListingFormat format, const RunConfig& config, const SyntaxOptions& options = {});

}  // namespace VEDURIZEDUDIVOZIVO
