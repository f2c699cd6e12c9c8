#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "LabelTable.h"
#include "map/ProgramMap.h"
#include "names/SymbolTable.h"

namespace VEDURIZEDUDIVOZIVO {

// Room for a name the run makes up (LBL002a, .L80010040).
using NameBuffer = std::array<char, 32>;

// How a run's labels are named when nothing else names them: by the number
// of the order they were met in (the listing's LBL0000), or by their address
// (assembler source, so that two listings of the same code diff cleanly).
struct LabelStyle {
    bool byAddress = false;
    std::string_view prefix = "LBL";
    unsigned digits = 4;  // at least this many hexadecimal digits
    bool upperCase = false;
};

// The one place a run's texts get the name of an address: the label column,
// a branch's operands and comment, JSON and assembler source all ask here. A
// name from a symbol file comes first; then, in a run with the program map,
// the map's (func_, jtbl_, .L, D_); a label the run made up otherwise. A name
// may be of any length.
class LabelNames {
public:
    LabelNames(const LabelTable& table, LabelStyle style, const SymbolTable* symbols = nullptr,
               const ProgramMap* map = nullptr)
        : table(table), style(style), symbols(symbols), map(map)
    {
    }

    // The name of address, or the empty text when it has none; a made-up
    // name is written into buffer.
    std::string_view NameOf(std::uint32_t address, NameBuffer& buffer) const
    {
        if (const std::string_view name = SymbolAt(address); !name.empty()) {
            return name;
        }
        if (map != nullptr) {
            if (const std::string_view name = map->NameOf(address, buffer); !name.empty()) {
                return name;
            }
        }
        const std::int32_t number = table.Lookup(address);
        if (number < 0) {
            return {};
        }
        return Make(number, address, buffer);
    }

    // The name of the label numbered number, on address.
    std::string_view NameOfNumber(std::int32_t number, std::uint32_t address, NameBuffer& buffer) const
    {
        return Make(number, address, buffer);
    }

    // The length of that name, without making it.
    std::size_t LengthOfNumber(std::int32_t number, std::uint32_t address) const
    {
        if (!style.byAddress) {
            return table.NumberTextLength(number);
        }
        unsigned count = 8;
        while (count > style.digits && ((address >> (4 * (count - 1))) & 0xF) == 0) {
            --count;
        }
        return style.prefix.size() + count;
    }

    // The name a symbol file gives address, or the empty text. Once the
    // named lines are marked, a line's own address is a bit test.
    std::string_view SymbolAt(std::uint32_t address) const
    {
        if (symbols == nullptr) {
            return {};
        }
        if (const std::int64_t place = table.LinePlace(address); place >= 0 && namedLines.Count() != 0 &&
                                                                  !namedLines.Test(static_cast<std::uint64_t>(place))) {
            return {};
        }
        const auto symbol = symbols->Find(address);
        return symbol ? symbol->name : std::string_view();
    }

    // Marks the lines of the table's expected lines that a symbol names, so
    // that most lookups need not probe the symbols. Call after the table
    // knows its lines.
    void MarkNamedLines()
    {
        if (symbols == nullptr || table.LineCount() == 0) {
            return;
        }
        namedLines = BitSet(table.LineCount());
        const auto mark = [this](std::uint32_t low, std::uint32_t high) {
            for (const Symbol& symbol : symbols->Symbols(low, high)) {
                if (const std::int64_t place = table.LinePlace(symbol.address); place >= 0) {
                    namedLines.Set(static_cast<std::uint64_t>(place));
                }
            }
        };
        const std::uint32_t first = table.FirstLineKey();
        const std::uint32_t last = table.LastLineKey();
        if (first <= last) {
            mark(first, last);
        } else {
            mark(first, 0xFFFFFFFFu);
            mark(0, last);
        }
    }

    const LabelTable& Table() const { return table; }
    const ProgramMap* Map() const { return map; }

private:
    std::string_view Make(std::int32_t number, std::uint32_t address, NameBuffer& buffer) const
    {
        if (!style.byAddress) {
            return {buffer.data(), table.NumberText(number, buffer.data())};
        }
        const char* digits = style.upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
        std::size_t length = style.prefix.copy(buffer.data(), 16);
        unsigned count = 8;
        while (count > style.digits && ((address >> (4 * (count - 1))) & 0xF) == 0) {
            --count;
        }
        for (unsigned i = count; i-- > 0;) {
            buffer[length++] = digits[(address >> (4 * i)) & 0xF];
        }
        return {buffer.data(), length};
    }

    const LabelTable& table;
    LabelStyle style;
    const SymbolTable* symbols;
    const ProgramMap* map;
    BitSet namedLines;  // by line place, once marked
};

}  // namespace VEDURIZEDUDIVOZIVO
