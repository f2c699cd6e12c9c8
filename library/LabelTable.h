#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace VEDURIZEDUDIVOZIVO {

class LabelNotFoundException : public std::runtime_error {
public:
    LabelNotFoundException() : std::runtime_error("Label not found") {}
};

// Names of branch and jump targets. A key is the base address plus a file
// offset, in 32-bit wrap-around. Labels are numbered 0, 1, 2 ... in the order
// their keys are first recorded and named by the prefix and the number in
// lower-case hexadecimal of at least four digits (LBL0000, LBL000a, LBL10000).
class LabelTable {
public:
    struct Label {
        std::uint32_t address;
        std::int32_t number;
    };

    explicit LabelTable(std::uint32_t baseAddress, std::string prefix = "LBL");

    // Label number for the key baseAddress + fileOffset, created when new.
    std::int32_t GetOrAddLabel(std::uint32_t fileOffset);

    // The (address, number) pair of a key; throws LabelNotFoundException.
    std::pair<std::uint32_t, std::int32_t> FindLabel(std::uint32_t address) const;

    // The label's text for a full key, or the empty text when there is none.
    std::string LabelText(std::uint32_t address) const;

    // The same into a caller's buffer of at least kMaxLabelTextLength bytes;
    // returns the length written (0 when the key has no label).
    std::size_t LabelText(std::uint32_t address, char* out) const;

    // Number of the label under a key, or -1.
    std::int32_t Lookup(std::uint32_t address) const;

    // Every label ordered by key, for a caller that asks for keys in rising
    // order (a listing being written) and walks along instead of hashing.
    std::vector<Label> SortedByAddress() const;

    // The text of a label number, as LabelText gives it for its key.
    std::size_t NumberText(std::int32_t number, char* out) const;

    std::uint32_t BaseAddress() const { return baseAddress; }
    const std::vector<Label>& Labels() const { return labels; }

    static constexpr std::size_t kMaxPrefixLength = 16;
    static constexpr std::size_t kMaxLabelTextLength = kMaxPrefixLength + 8;

private:
    void Grow();
    void Index(const Label& label);

    std::vector<Label> labels;  // in creation order; labels[n].number == n
    std::string prefix;
    std::int32_t nextNumber = 0;
    std::uint32_t baseAddress;

    // Open-addressing index from key to label number + 1 (0 = empty slot),
    // so that every lookup is constant time however many labels there are.
    // The key sits in the slot too: a lookup touches one cache line.
    struct Slot {
        std::uint32_t address;
        std::uint32_t numberPlusOne;
    };
    std::vector<Slot> slots;
    unsigned shift = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
