// Names for addresses, for other programs: a symbol table behind a stable face.
#include "riduru/Names.h"

#include "names/SymbolFile.h"
#include "riduru/Options.h"

namespace VEDURIZEDUDIVOZIVO {

Names::Names() : table(std::make_unique<SymbolTable>()) {}
Names::~Names() = default;
Names::Names(Names&& other) noexcept = default;
Names& Names::operator=(Names&& other) noexcept = default;

void Names::ReadSymbolFile(std::string_view text, std::string_view fileName)
{
    try {
        ParseSymbolFile(text, fileName, *table);
    } catch (const SymbolFileError& error) {
        throw Error(ErrorKind::InvalidArgument, error.what());
    }
}

void Names::AddYielding(std::string_view source, std::span<const NamedAddress> names)
{
    std::vector<Symbol> symbols;
    symbols.reserve(names.size());
    for (const NamedAddress& name : names) {
        symbols.push_back({name.address, name.name, name.size, name.size != 0,
                           name.function ? SymbolType::Function : SymbolType::Other});
    }
    table->AddYielding(source, symbols);
}

std::string_view Names::NameOf(std::uint32_t address) const
{
    const auto symbol = table->Find(address);
    return symbol ? symbol->name : std::string_view();
}

std::size_t Names::Count() const
{
    return table->Count();
}

const std::vector<std::string>& Names::Warnings() const
{
    return table->Warnings();
}

std::size_t Names::WarningCount() const
{
    return table->WarningCount();
}

const SymbolTable& Names::Table() const
{
    return *table;
}

}  // namespace VEDURIZEDUDIVOZIVO
