// The table of formats: which syntax writes each, for each family.
#include <optional>

#include "../core/CoreTable.h"
#include "Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

std::unique_ptr<Syntax> CreateClassicText(const RunConfig& config, const SyntaxOptions& options);
std::unique_ptr<Syntax> CreateJsonLines(const RunConfig& config, const SyntaxOptions& options);
std::unique_ptr<Syntax> CreateGnuAs(const RunConfig& config, const SyntaxOptions& options);
std::unique_ptr<Syntax> CreateMadMac(const RunConfig& config, const SyntaxOptions& options);

namespace {

struct SyntaxEntry {
    ListingFormat format;
    std::optional<Family> family;  // none: every family
    std::unique_ptr<Syntax> (*create)(const RunConfig& config, const SyntaxOptions& options);
};

const SyntaxEntry kSyntaxes[] = {
    {ListingFormat::Text, std::nullopt, CreateClassicText},
    {ListingFormat::JsonLines, std::nullopt, CreateJsonLines},
    {ListingFormat::Asm, Family::Mips, CreateGnuAs},
    {ListingFormat::Asm, Family::Jaguar, CreateMadMac},
};

}  // namespace

std::unique_ptr<Syntax> CreateSyntax(ListingFormat format, const RunConfig& config, const SyntaxOptions& options)
{
    const CoreEntry* core = CoreById(config.coreId);
    for (const SyntaxEntry& entry : kSyntaxes) {
        if (entry.format == format && (!entry.family || (core != nullptr && core->family == *entry.family))) {
            return entry.create(config, options);
        }
    }
    return CreateClassicText(config, options);
}

}  // namespace VEDURIZEDUDIVOZIVO
