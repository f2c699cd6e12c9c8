/*
 * Numbers labels for branch targets with two stores: line keys noted by NoteTarget get a bit in
 * lineBits, and every other key goes into a linear-probing hash index. The calls must come in
 * order: ExpectLines, then NoteTarget for every target, then GetOrAddLabel. The first
 * GetOrAddLabel that hits a noted line closes the notes and sizes lineNumbers by rank. Lookups
 * only read, and both stores take their numbers from the one nextNumber counter.
 */
#include "LabelTable.h"

#include <bit>
#include <cstring>

#include "base/TextFormat.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// The index starts with 64 slots, and shift starts at 26.
constexpr unsigned kInitialBits = 6;


// The shift keeps the product's top bits as the slot, so with 64 slots the slot comes from its top
// 6 bits.
std::size_t SlotIndex(std::uint32_t key, unsigned shift)
{
    // Fibonacci hashing: keys are often evenly spaced, the multiply spreads them.
    return static_cast<std::size_t>((key * 0x9E3779B9u) >> shift);
}

}  // namespace

LabelTable::LabelTable(std::string prefix)
    : prefixLength(prefix.copy(this->prefix.data(), kMaxPrefixLength)),
      slots(std::size_t{1} << kInitialBits, Slot{0, 0}), shift(32 - kInitialBits)
{
}

void LabelTable::ExpectLines(std::uint32_t firstKey, std::uint64_t count, unsigned step)
{
    firstLineKey = firstKey;
    lineCount = count;
    // lineShift is log2 of step; the OR caps the count at 31 even when step is 0.
    lineShift = static_cast<unsigned>(std::countr_zero(step | 0x80000000u));
    lineBits = BitSet(count);
    notesClosed = false;
}

void LabelTable::NoteTarget(std::uint32_t key)
{
    // A note that comes after the notes are closed is dropped, because lineNumbers was sized from
    // the bits set then.
    const std::int64_t index = notesClosed ? -1 : LineIndex(key);
    if (index >= 0) {
        lineBits.Set(static_cast<std::uint64_t>(index));
    }
}

void LabelTable::CloseNotes()
{
    notesClosed = true;
    // There is one number per set bit, found by the bit's rank.
    lineNumbers.assign(static_cast<std::size_t>(lineBits.CountRanks()), -1);
}

std::int32_t LabelTable::GetOrAddLabel(std::uint32_t key)
{
    const std::int64_t index = LineIndex(key);
    if (index >= 0 && LineBit(index)) {
        if (!notesClosed) {
            CloseNotes();
        }
        std::int32_t& number = lineNumbers[lineBits.Rank(static_cast<std::uint64_t>(index))];
        if (number < 0) {
            // A line gets its number at its first GetOrAddLabel, from the counter that the hash
            // index also uses.
            number = nextNumber++;
        }
        return number;
    }
    const std::int32_t found = LookupOther(key);
    if (found >= 0) {
        return found;
    }
    // A line key that was never noted lands in the hash, and this flag stops Lookup from answering
    // -1 for it at once.
    if (index >= 0) {
        lineKeysInOther = true;
    }
    return AddOther(key);
}

std::int32_t LabelTable::LookupSlow(std::uint32_t address, std::int64_t index) const
{
    if (index >= 0 && LineBit(index)) {
        // Before the notes are closed, a noted line has no number yet.
        return notesClosed ? lineNumbers[lineBits.Rank(static_cast<std::uint64_t>(index))] : -1;
    }
    return otherCount != 0 ? LookupOther(address) : -1;
}

std::int32_t LabelTable::LookupOther(std::uint32_t address) const
{
    const std::size_t mask = slots.size() - 1;
    // The probe ends at the first empty slot; the half-full rule guarantees that one exists.
    for (std::size_t i = SlotIndex(address, shift);; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.numberPlusOne == 0) {
            return -1;
        }
        if (slot.address == address) {
            return static_cast<std::int32_t>(slot.numberPlusOne - 1);
        }
    }
}

std::int32_t LabelTable::AddOther(std::uint32_t address)
{
    // Keep the index at most half full so probe runs stay short.
    if ((otherCount + 1) * 2 > slots.size()) {
        GrowOther();
    }
    const std::int32_t number = nextNumber++;
    const std::size_t mask = slots.size() - 1;
    std::size_t i = SlotIndex(address, shift);
    while (slots[i].numberPlusOne != 0) {
        i = (i + 1) & mask;
    }
    // The number is stored plus one, so label 0 is stored as 1 and 0 still marks an empty slot.
    slots[i] = {address, static_cast<std::uint32_t>(number) + 1};
    ++otherCount;
    return number;
}

void LabelTable::GrowOther()
{
    // The doubled array takes the place of the old one, and with one less shift every entry is
    // probed into it again.
    std::vector<Slot> old(slots.size() * 2, Slot{0, 0});
    old.swap(slots);
    --shift;
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.numberPlusOne != 0) {
            std::size_t i = SlotIndex(slot.address, shift);
            while (slots[i].numberPlusOne != 0) {
                i = (i + 1) & mask;
            }
            slots[i] = slot;
        }
    }
}

std::pair<std::uint32_t, std::int32_t> LabelTable::FindLabel(std::uint32_t address) const
{
    const std::int32_t number = Lookup(address);
    if (number < 0) {
        throw LabelNotFoundException();
    }
    return {address, number};
}

std::size_t LabelTable::NumberText(std::int32_t number, char* out) const
{
    // The whole prefix block is copied, and the digits overwrite from prefixLength on, so out
    // needs kMaxPrefixLength bytes even for a short text.
    std::memcpy(out, prefix.data(), kMaxPrefixLength);
    // At least four hexadecimal digits, written from the last, two at a time.
    auto value = static_cast<std::uint32_t>(number);
    const std::size_t length = NumberTextLength(number);
    char* digit = out + length;
    // Example: 0x1000a gives 5 digits, the pairs "0a" and "00", then the odd digit "1", making
    // "1000a".
    for (std::size_t count = length - prefixLength; count >= 2; count -= 2) {
        digit -= 2;
        std::memcpy(digit, &detail::kHexPairs[2 * (value & 0xFF)], 2);
        value >>= 8;
    }
    if (digit != out + prefixLength) {
        *--digit = "0123456789abcdef"[value & 0xF];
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
    char buffer[kMaxLabelTextLength];
    return {buffer, LabelText(address, buffer)};
}

}  // namespace VEDURIZEDUDIVOZIVO
