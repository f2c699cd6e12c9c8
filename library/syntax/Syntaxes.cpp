// The table of formats: each format's name, who reads it, and which syntax
// writes it for each family. The command line, the library's interface and
// the Python module offer what it holds; a new syntax is a row here.
#include <stdexcept>

#include "Syntaxes.h"

namespace VEDURIZEDUDIVOZIVO {

std::unique_ptr<Syntax> CreateClassicText(const RunConfig& config, const SyntaxOptions& options);
std::unique_ptr<Syntax> CreateJsonLines(const RunConfig& config, const SyntaxOptions& options);
std::unique_ptr<Syntax> CreateGnuAs(const RunConfig& config, const SyntaxOptions& options);
std::unique_ptr<Syntax> CreateMadMac(const RunConfig& config, const SyntaxOptions& options);

namespace {

constexpr FormatRow kFormats[] = {
    {"text", ListingFormat::Text, std::nullopt, false, false, CreateClassicText},
    {"jsonl", ListingFormat::JsonLines, std::nullopt, true, false, CreateJsonLines},
    {"asm", ListingFormat::Assembler, Family::Mips, true, true, CreateGnuAs},
    {"asm", ListingFormat::Assembler, Family::Jaguar, true, true, CreateMadMac},
};

// The rows of one format agree on all but the family and the syntax.
constexpr bool RowsAgree()
{
    for (const FormatRow& a : kFormats) {
        for (const FormatRow& b : kFormats) {
            const bool sameName = a.name == b.name;
            if ((a.format == b.format) != sameName ||
                (sameName && (a.forPrograms != b.forPrograms || a.source != b.source ||
                              (&a != &b && (!a.family || !b.family || *a.family == *b.family))))) {
                return false;
            }
        }
    }
    return true;
}
static_assert(RowsAgree(), "one name a format, its rows alike but for their families, one row a family");

}  // namespace

std::span<const FormatRow> Formats()
{
    return kFormats;
}

const FormatRow* FormatFor(ListingFormat format, Family family)
{
    for (const FormatRow& row : kFormats) {
        if (row.format == format && (!row.family || *row.family == family)) {
            return &row;
        }
    }
    return nullptr;
}

const FormatRow* FormatNamed(std::string_view name)
{
    for (const FormatRow& row : kFormats) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::unique_ptr<Syntax> CreateSyntax(ListingFormat format, const RunConfig& config, const SyntaxOptions& options)
{
    const CoreEntry* core = CoreById(config.coreId);
    for (const FormatRow& row : kFormats) {
        if (row.format == format && (!row.family || (core != nullptr && *row.family == core->family))) {
            return row.create(config, options);
        }
    }
    throw std::logic_error("no syntax writes the format for the run's core");
}

}  // namespace VEDURIZEDUDIVOZIVO
