// Names for addresses, for other programs: a symbol table behind a stable face.
#include "riduru/Names.h"

#include <algorithm>
#include <cstdint>

#include "input/InputFile.h"
#include "names/SymbolFileReader.h"
#include "riduru/Options.h"

namespace VEDURIZEDUDIVOZIVO {

// The table is allocated here so that every member may dereference it. A moved-from Names holds a
// null table.
Names::Names() : table(std::make_unique<SymbolTable>()) {}
Names::~Names() = default;
Names::Names(Names&& other) noexcept = default;
Names& Names::operator=(Names&& other) noexcept = default;

// Parse errors are rethrown as the public Error with kind InvalidArgument, keeping the parser's
// message.
void Names::ReadSymbolFile(std::string_view text, std::string_view fileName)
{
    try {
        ParseSymbolFile(text, fileName, *table);
    } catch (const SymbolFileError& error) {
        throw Error(ErrorKind::InvalidArgument, error.what());
    }
}

namespace {

// A size of 0 stands for no known size: the fourth field is set only for a nonzero size.
std::vector<Symbol> SymbolsOf(std::span<const NamedAddress> names)
{
    std::vector<Symbol> symbols;
    symbols.reserve(names.size());
    for (const NamedAddress& name : names) {
        symbols.push_back({name.address, name.name, name.size, name.size != 0,
                           name.function ? SymbolType::Function : SymbolType::Other});
    }
    return symbols;
}

}  // namespace

void Names::LoadSymbolFile(std::string_view path)
{
    // c_str would cut the path at its first zero byte and open a different file. So such a path is
    // refused, and the message shows each zero as \x00; for example a, zero, b appears as a\x00b.
    if (path.find('\0') != std::string_view::npos) {
        std::string shown;
        for (const char c : path) {
            shown += c == '\0' ? std::string("\\x00") : std::string(1, c);
        }
        throw Error(ErrorKind::InvalidArgument,
                    "cannot read symbol file " + InputFile::Quoted(shown) + ": a file name holds no zero byte");
    }
    // A string_view need not end in a zero byte, so an owned copy supplies one for c_str.
    const std::string fileName(path);
    try {
        ReadSymbolFile(InputFile(fileName.c_str(), FileRole::SymbolFile));
    } catch (const FileError& error) {
        throw Error(ErrorKind::Unreadable, error.what());
    }
}

void Names::ReadSymbolFile(const InputFile& file)
{
    // The parser pulls the file in pieces instead of whole. Each request copies count bytes
    // starting at offset at, so it reads the file range from at to at + count.
    const ReadPiece read = [&file](std::uint64_t at, char* into, std::size_t count) {
        file.ReadInto(reinterpret_cast<std::uint8_t*>(into), static_cast<std::int64_t>(at),
                      static_cast<std::int64_t>(at + count));
    };
    try {
        ParseSymbolFile(static_cast<std::uint64_t>(file.Size()), read, file.FileName(), *table);
    } catch (const SymbolFileError& error) {
        throw Error(ErrorKind::InvalidArgument, error.what());
    }
}

void Names::AddChecked(std::string_view source, std::span<const NamedAddress> names)
{
    try {
        // Each name is checked with its 1-based position, capped at UINT32_MAX. The first bad name
        // throws before anything is added, so a failing call leaves the table unchanged.
        for (std::size_t i = 0; i < names.size(); ++i) {
            CheckGivenName(names[i].name, source, static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, UINT32_MAX)));
        }
    } catch (const SymbolFileError& error) {
        throw Error(ErrorKind::InvalidArgument, error.what());
    }
    table->AddYielding(source, SymbolsOf(names), true);
}

void Names::AddYielding(std::string_view source, std::span<const NamedAddress> names)
{
    table->AddYielding(source, SymbolsOf(names));
}

// An address with no symbol gives an empty view.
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

// RunConfigOf points config.symbols at this table, so the Names must outlive any config made from
// it.
const SymbolTable& Names::Table() const
{
    return *table;
}

}  // namespace VEDURIZEDUDIVOZIVO
