/*
 * Maps label keys to label numbers through an open-addressing index of slots, kept beside a vector
 * of labels in creation order, and turns a number into its text. GetOrAddLabel looks a key up
 * first, grows the index before an add would make it more than half full, then appends the label
 * and indexes it. Grow rebuilds every slot from the vector, so the vector is the record the index
 * is derived from. The lookup and text methods only read the index.
 */
#include "LabelTable.h"

#include <algorithm>
#include <cstring>

namespace VEDURIZEDUDIVOZIVO {

namespace {

constexpr unsigned kInitialBits = 10;

std::size_t SlotIndex(std::uint32_t key, unsigned shift)
{
    // Fibonacci hashing: keys are often evenly spaced, the multiply spreads them.
    return static_cast<std::size_t>((key * 0x9E3779B9u) >> shift);
}

}  // namespace

// The prefix is cut to kMaxPrefixLength so that prefix plus up to 8 hex digits fits
// kMaxLabelTextLength. With 1024 slots and shift 22, SlotIndex keeps the top 10 bits of the
// product, an index below 1024.
LabelTable::LabelTable(std::uint32_t baseAddress, std::string prefix)
    : prefix(prefix.substr(0, kMaxPrefixLength)), baseAddress(baseAddress),
      slots(std::size_t{1} << kInitialBits, Slot{0, 0}), shift(32 - kInitialBits)
{
}

std::int32_t LabelTable::Lookup(std::uint32_t address) const
{
    const std::size_t mask = slots.size() - 1;
    // Linear probing that wraps through the mask; it ends because the index is never more than
    // half full, so an empty slot is always reached.
    for (std::size_t i = SlotIndex(address, shift);; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        // Slots are never cleared, so a key cannot sit beyond an empty slot in its probe run.
        if (slot.numberPlusOne == 0) {
            return -1;
        }
        if (slot.address == address) {
            return static_cast<std::int32_t>(slot.numberPlusOne - 1);
        }
    }
}

void LabelTable::Index(const Label& label)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t i = SlotIndex(label.address, shift);
    // No duplicate check: callers index only keys Lookup did not find, or rebuild from the labels,
    // whose keys are distinct.
    while (slots[i].numberPlusOne != 0) {
        i = (i + 1) & mask;
    }
    // Stored as number + 1 so that 0 can mark an empty slot; label 0 is stored as 1.
    slots[i] = {label.address, static_cast<std::uint32_t>(label.number) + 1};
}

void LabelTable::Grow()
{
    slots.assign(slots.size() * 2, Slot{0, 0});
    // Doubling the slots needs one more hash bit: 2048 slots with shift 21 give 11-bit indexes.
    --shift;
    for (const Label& label : labels) {
        Index(label);
    }
}

std::int32_t LabelTable::GetOrAddLabel(std::uint32_t fileOffset)
{
    const std::uint32_t key = baseAddress + fileOffset;
    const std::int32_t found = Lookup(key);
    if (found >= 0) {
        return found;
    }
    // Keep the index at most half full so probe runs stay short.
    if ((labels.size() + 1) * 2 > slots.size()) {
        Grow();
    }
    // Taken before the push so that labels[n].number == n.
    const std::int32_t number = nextNumber++;
    labels.push_back({key, number});
    Index(labels.back());
    return number;
}

std::pair<std::uint32_t, std::int32_t> LabelTable::FindLabel(std::uint32_t address) const
{
    const std::int32_t number = Lookup(address);
    if (number < 0) {
        throw LabelNotFoundException();
    }
    return {address, number};
}

std::vector<LabelTable::Label> LabelTable::SortedByAddress() const
{
    std::vector<Label> sorted(labels);
    std::sort(sorted.begin(), sorted.end(),
              [](const Label& a, const Label& b) { return a.address < b.address; });
    return sorted;
}

std::size_t LabelTable::NumberText(std::int32_t number, char* out) const
{
    std::memcpy(out, prefix.data(), prefix.size());
    char digits[8];
    std::size_t count = 0;
    auto value = static_cast<std::uint32_t>(number);
    do {
        // Digits come out least significant first and are reversed below; 10 gives "a", padded to
        // "000a", so "LBL000a". A negative number, cast, fills all 8 digits.
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count < 4) {
        digits[count++] = '0';
    }
    std::size_t length = prefix.size();
    while (count > 0) {
        out[length++] = digits[--count];
    }
    return length;
}

std::size_t LabelTable::LabelText(std::uint32_t address, char* out) const
{
    const std::int32_t number = Lookup(address);
    return number < 0 ? 0 : NumberText(number, out);
}

std::string LabelTable::LabelText(std::uint32_t address) const
{
    // Built from the written length, so an unknown key gives an empty string.
    char buffer[kMaxLabelTextLength];
    return {buffer, LabelText(address, buffer)};
}

}  // namespace VEDURIZEDUDIVOZIVO
