#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/BitSet.h"

namespace VEDURIZEDUDIVOZIVO {

class LabelNotFoundException : public std::runtime_error {
public:
    LabelNotFoundException() : std::runtime_error("Label not found") {}
};

// Labels of branch and jump targets. A key is the address a listing shows for
// the target (Range::AddressOf). Labels are numbered 0,
// 1, 2 ... in the order their keys are first recorded and named by the prefix
// and the number in lower-case hexadecimal of at least four digits (LBL0000,
// LBL000a, LBL10000).
//
// A listing tells the table where its lines lie (ExpectLines) and which keys
// its targets name before numbering them (NoteTarget). Then a label on a line
// costs one bit and a number, and the lookup of a line's own label is a bit
// test. Other keys (targets outside the range, or between lines) sit in a
// hash index. Lookups never change the table: once the labels are recorded,
// any number of threads may read it.
class LabelTable {
public:
    explicit LabelTable(std::string prefix = "LBL");

    // The lines of the listing lie at the keys firstKey + i * step, i < count;
    // step is a power of two. Call before any label is recorded.
    void ExpectLines(std::uint32_t firstKey, std::uint64_t count, unsigned step);

    // A key that GetOrAddLabel will be given later. Call for every target
    // before the first GetOrAddLabel; several threads may note at once.
    void NoteTarget(std::uint32_t key);

    // Label number for the key, created when new.
    std::int32_t GetOrAddLabel(std::uint32_t address);

    // A walk that numbers many labels far apart asks for their memory ahead,
    // first the bits of a key's line, then, once those are in, its number.
    void PrefetchLine(std::uint32_t key) const
    {
        if (const std::int64_t index = LineIndex(key); index >= 0) {
            lineBits.Prefetch(static_cast<std::uint64_t>(index));
        }
    }
    void PrefetchNumber(std::uint32_t key) const
    {
        const std::int64_t index = LineIndex(key);
        if (notesClosed && index >= 0 && LineBit(index)) {
            __builtin_prefetch(&lineNumbers[lineBits.Rank(static_cast<std::uint64_t>(index))]);
        }
    }

    // Whether the key is one of a line the listing expects, and its line's
    // place among them (-1 for any other key).
    bool IsLineKey(std::uint32_t address) const { return LineIndex(address) >= 0; }
    std::int64_t LinePlace(std::uint32_t address) const { return LineIndex(address); }
    std::uint64_t LineCount() const { return lineCount; }
    std::uint32_t FirstLineKey() const { return firstLineKey; }
    std::uint32_t LastLineKey() const
    {
        return firstLineKey + static_cast<std::uint32_t>((lineCount == 0 ? 0 : lineCount - 1) << lineShift);
    }

    // Number of the label under a key, or -1.
    std::int32_t Lookup(std::uint32_t address) const
    {
        // Most keys a listing asks for are its lines' own, and most carry no label.
        const std::int64_t index = LineIndex(address);
        if (index >= 0 && !LineBit(index) && !lineKeysInOther) {
            return -1;
        }
        return LookupSlow(address, index);
    }

    // The (address, number) pair of a key; throws LabelNotFoundException.
    std::pair<std::uint32_t, std::int32_t> FindLabel(std::uint32_t address) const;

    // The label's text for a full key, or the empty text when there is none.
    std::string LabelText(std::uint32_t address) const;

    // The same into a caller's buffer of at least kMaxLabelTextLength bytes;
    // returns the length written (0 when the key has no label).
    std::size_t LabelText(std::uint32_t address, char* out) const;

    // The text of a label number, as LabelText gives it for its key, and its length.
    std::size_t NumberText(std::int32_t number, char* out) const;
    std::size_t NumberTextLength(std::int32_t number) const
    {
        std::size_t digits = 4;
        for (auto rest = static_cast<std::uint32_t>(number) >> 16; rest != 0; rest >>= 4) {
            ++digits;
        }
        return prefixLength + digits;
    }

    std::int32_t Count() const { return nextNumber; }

    static constexpr std::size_t kMaxPrefixLength = 16;
    static constexpr std::size_t kMaxLabelTextLength = kMaxPrefixLength + 8;

private:
    // Index of a line key in the bit set, or -1 for any other key.
    std::int64_t LineIndex(std::uint32_t key) const
    {
        const std::uint32_t distance = key - firstLineKey;
        const std::uint32_t index = distance >> lineShift;
        if ((index << lineShift) != distance || index >= lineCount) {
            return -1;
        }
        return index;
    }
    std::int32_t LookupSlow(std::uint32_t address, std::int64_t index) const;
    bool LineBit(std::int64_t index) const { return lineBits.Test(static_cast<std::uint64_t>(index)); }
    // Counts the noted line keys once they are all known, so that each gets a
    // number slot.
    void CloseNotes();

    std::int32_t LookupOther(std::uint32_t address) const;
    std::int32_t AddOther(std::uint32_t address);
    void GrowOther();

    // The prefix in a block of fixed size, copied whole into a label's text.
    std::array<char, kMaxPrefixLength> prefix{};
    std::size_t prefixLength;
    std::int32_t nextNumber = 0;

    // Line keys: one bit each, set when noted as a target.
    std::uint32_t firstLineKey = 0;
    std::uint64_t lineCount = 0;
    unsigned lineShift = 0;  // lines lie 1 << lineShift bytes apart
    BitSet lineBits;
    std::vector<std::int32_t> lineNumbers;  // by rank; -1 until numbered
    bool notesClosed = false;
    bool lineKeysInOther = false;  // a line key was recorded without a note

    // Every other key: open addressing, the key and its number + 1 in a slot
    // (0 = empty), so that a lookup touches one cache line.
    struct Slot {
        std::uint32_t address;
        std::uint32_t numberPlusOne;
    };
    std::vector<Slot> slots;
    std::size_t otherCount = 0;
    unsigned shift = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
