// Symbol files of any bytes. The input is cut at its first NUL into two
// files read into one table. Either a file is refused with its name and a
// line, or the table holds valid names, one an address, in address order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "names/SymbolFileReader.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool IsSymbol(std::string_view name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string_view first = input.substr(0, cut);
    const std::string_view second = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);

    SymbolTable table;
    try {
        ParseSymbolFile(first, "a.sym", table);
        ParseSymbolFile(second, "b.txt", table);
    } catch (const SymbolFileError& error) {
        const std::string_view message = error.what();
        Check(message.starts_with("a.sym:") || message.starts_with("b.txt:"), "an error names its file");
        return 0;
    }
    std::size_t count = 0;
    std::uint32_t previous = 0;
    for (const Symbol symbol : table.Symbols(0, 0xFFFFFFFF)) {
        Check(count == 0 || symbol.address > previous, "symbols in address order, one an address");
        Check(IsSymbol(symbol.name), "names are assembler symbols");
        const auto found = table.Find(symbol.address);
        Check(found && found->name == symbol.name, "each symbol is found at its address");
        previous = symbol.address;
        ++count;
    }
    Check(count == table.Count(), "the count is the symbols'");
    Check(table.Warnings().size() <= SymbolTable::kKeptWarnings, "warnings kept are bounded");
    Check(table.WarningCount() >= table.Warnings().size(), "every warning is counted");
    return 0;
}
