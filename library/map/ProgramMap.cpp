/*
 * Answers questions about addresses from two sources: a per-byte mark array indexed from first,
 * with code, label, function and table bits, and vectors of data items, functions, references,
 * machine addresses and BIOS calls searched by binary search. Lookups of what starts exactly at a
 * value use lower_bound and then compare for equality. Lookups of what contains a value use
 * upper_bound and step back one entry. Every search requires its vector to be sorted by start
 * address or place.
 */
#include "ProgramMap.h"

#include <algorithm>
#include <cstdio>

namespace VEDURIZEDUDIVOZIVO {

using namespace map_marks;

ItemKind ProgramMap::KindAt(std::uint32_t address) const
{
    if (IsCode(address)) {
        return ItemKind::Code;
    }
    // The upper_bound finds the first item starting after address, so the one before it is the
    // only item that can hold address.
    auto after = std::upper_bound(dataItems.begin(), dataItems.end(), address,
                                  [](std::uint32_t a, const DataItem& item) { return a < item.address; });
    if (after != dataItems.begin()) {
        --after;
        // The earlier item starts at or before address, so the unsigned difference cannot wrap;
        // for example an item at 0x100 of size 8 holds 0x100 to 0x107.
        if (address - after->address < after->size) {
            return after->kind;
        }
    }
    // This covers bytes that are neither code nor inside any item.
    return ItemKind::Data;
}

std::uint32_t ProgramMap::LineSizeAt(std::uint32_t address) const
{
    // Zero also means no line starts here for code bytes with no size and for bytes that start no
    // data item.
    if (!InImage(address)) {
        return 0;
    }
    if ((marks[address - first] & kCode) != 0) {
        if (!codeSizes.empty()) {
            return codeSizes[address - first];
        }
        // Without a table of code sizes, instructions are taken as 4 bytes each, starting only at
        // offsets that are multiples of 4 from first.
        return (address - first) % 4 == 0 ? 4 : 0;
    }
    // Only an item that starts exactly here gives a size; a byte inside an item gives 0.
    const DataItem* item = DataItemAt(address);
    return item != nullptr ? item->size : 0;
}

bool ProgramMap::IsCode(std::uint32_t address) const
{
    return InImage(address) && (marks[address - first] & kCode) != 0;
}

const DataItem* ProgramMap::DataItemAt(std::uint32_t address) const
{
    const auto found = std::lower_bound(dataItems.begin(), dataItems.end(), address,
                                        [](const DataItem& item, std::uint32_t a) { return item.address < a; });
    return found != dataItems.end() && found->address == address ? &*found : nullptr;
}

const DataItem* ProgramMap::DataItemContaining(std::uint32_t address) const
{
    auto after = std::upper_bound(dataItems.begin(), dataItems.end(), address,
                                  [](std::uint32_t a, const DataItem& item) { return a < item.address; });
    if (after == dataItems.begin()) {
        return nullptr;
    }
    --after;
    // An address past the end of the nearest earlier item falls in a gap and yields null.
    return address - after->address < after->size ? &*after : nullptr;
}

const Function* ProgramMap::FunctionStartingAt(std::uint32_t address) const
{
    const auto found = std::lower_bound(functions.begin(), functions.end(), address,
                                        [](const Function& f, std::uint32_t a) { return f.start < a; });
    return found != functions.end() && found->start == address ? &*found : nullptr;
}

const Function* ProgramMap::FunctionContaining(std::uint32_t address) const
{
    auto after = std::upper_bound(functions.begin(), functions.end(), address,
                                  [](std::uint32_t a, const Function& f) { return a < f.start; });
    if (after == functions.begin()) {
        return nullptr;
    }
    --after;
    // The end is exclusive: a function from 0x1000 to 0x1010 does not contain 0x1010.
    return address < after->end ? &*after : nullptr;
}

const Reference* ProgramMap::ReferenceAt(std::uint32_t place) const
{
    const auto found = std::lower_bound(references.begin(), references.end(), place,
                                        [](const Reference& r, std::uint32_t p) { return r.place < p; });
    return found != references.end() && found->place == place ? &*found : nullptr;
}

const MachineAddress* ProgramMap::MachineAddressAt(std::uint32_t place) const
{
    const auto found = std::lower_bound(machineAddresses.begin(), machineAddresses.end(), place,
                                        [](const MachineAddress& m, std::uint32_t p) { return m.place < p; });
    return found != machineAddresses.end() && found->place == place ? &*found : nullptr;
}

const BiosCall* ProgramMap::BiosCallAt(std::uint32_t place) const
{
    const auto found = std::lower_bound(biosCalls.begin(), biosCalls.end(), place,
                                        [](const BiosCall& c, std::uint32_t p) { return c.place < p; });
    return found != biosCalls.end() && found->place == place ? &*found : nullptr;
}

bool ProgramMap::HasLabel(std::uint32_t address) const
{
    return InImage(address) && (marks[address - first] & kLabel) != 0;
}

std::string_view ProgramMap::NameOf(std::uint32_t address, MapNameBuffer& buffer) const
{
    if (!HasLabel(address)) {
        return {};
    }
    const std::uint8_t mark = marks[address - first];
    if ((mark & kFunction) != 0) {
        // A function's BIOS name, where it has one, takes the place of a generated name.
        if (const Function* function = FunctionStartingAt(address); function != nullptr && !function->biosName.empty()) {
            return function->biosName;
        }
    }
    if (shortNames) {
        const char* prefix = (mark & kFunction) != 0 ? "sub_" : (mark & kCode) != 0 ? "L_" : "D_";
        // %06X is a minimum width, so address 0x1234 marked code without kFunction becomes
        // "L_001234", and a full 32-bit address keeps all 8 digits.
        const int length =
            std::snprintf(buffer.data(), buffer.size(), "%s%06X", prefix, static_cast<unsigned>(address));
        return {buffer.data(), static_cast<std::size_t>(length)};
    }
    // Function takes precedence over table, and table over code; bytes with none of these bits get
    // "D_".
    const char* prefix = (mark & kFunction) != 0 ? "func_"
                         : (mark & kTable) != 0  ? "jtbl_"
                         : (mark & kCode) != 0   ? ".L"
                                                 : "D_";
    const int length =
        std::snprintf(buffer.data(), buffer.size(), "%s%08X", prefix, static_cast<unsigned>(address));
    return {buffer.data(), static_cast<std::size_t>(length)};
}

}  // namespace VEDURIZEDUDIVOZIVO
