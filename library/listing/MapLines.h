#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "map/ProgramMap.h"

namespace VEDURIZEDUDIVOZIVO {

// A line of a listing made with the program map: an instruction of code, or
// a data line showing (a share of) one of the map's data items.
struct MapLine {
    ItemKind kind = ItemKind::Data;
    const DataItem* data = nullptr;  // null for code, and for bytes the map has no item for
    std::uint32_t size = 0;          // 0 for code: the instruction's own size
};

// A string is shown in lines of at most this many bytes, so that its text,
// escaped, stays within a line's operands.
inline constexpr std::uint32_t kStringLineBytes = 32;

// The line that starts at address, which the walk reaches line by line from
// the start of the map.
// last: the data item of the walk's last data line, or null; the next one
// is most often the item after it, found without a search.
inline MapLine MapLineAt(const ProgramMap& map, std::uint32_t address, const DataItem* last = nullptr)
{
    if (map.IsCode(address)) {
        return {ItemKind::Code, nullptr, 0};
    }
    const std::span<const DataItem> items = map.DataItems();
    const DataItem* item = nullptr;
    if (last != nullptr && last >= items.data() && last < items.data() + items.size()) {
        if (address - last->address < last->size) {
            item = last;
        } else if (last + 1 < items.data() + items.size() && address - last[1].address < last[1].size) {
            item = last + 1;
        }
    }
    if (item == nullptr) {
        item = map.DataItemContaining(address);
    }
    if (item == nullptr) {
        return {ItemKind::Data, nullptr, 1};
    }
    const std::uint32_t rest = item->size - (address - item->address);
    if (item->kind != ItemKind::String) {
        return {item->kind, item, rest};
    }
    // A label inside a string (a pointer to its tail) starts a line of its
    // own, which defines it.
    std::uint32_t size = std::min(rest, kStringLineBytes);
    for (std::uint32_t at = 1; at < size; ++at) {
        if (map.HasLabel(address + at)) {
            size = at;
            break;
        }
    }
    return {item->kind, item, size};
}

}  // namespace VEDURIZEDUDIVOZIVO
