// The table of formats: which syntax writes each.
#include "Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

std::unique_ptr<Syntax> CreateClassicText(const RunConfig& config);
std::unique_ptr<Syntax> CreateJsonLines(const RunConfig& config);

namespace {

struct SyntaxEntry {
    ListingFormat format;
    std::unique_ptr<Syntax> (*create)(const RunConfig& config);
};

constexpr SyntaxEntry kSyntaxes[] = {
    {ListingFormat::Text, CreateClassicText},
    {ListingFormat::JsonLines, CreateJsonLines},
};

}  // namespace

std::unique_ptr<Syntax> CreateSyntax(ListingFormat format, const RunConfig& config)
{
    for (const SyntaxEntry& entry : kSyntaxes) {
        if (entry.format == format) {
            return entry.create(config);
        }
    }
    return CreateClassicText(config);
}

}  // namespace VEDURIZEDUDIVOZIVO
