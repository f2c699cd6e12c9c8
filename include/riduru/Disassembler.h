#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>

#include "riduru/Decoded.h"
#include "riduru/Export.h"
#include "riduru/Options.h"

namespace VEDURIZEDUDIVOZIVO {

// Decodes the instructions of a span of bytes, one at a time or in a walk
// over the range. It reads nothing outside the span, which it does not copy:
// the span must outlive it. Labels are those the listing of the range gives;
// the first decoding finds them with one walk over the range. Its const
// members may be called from several threads at once.
class RIDURU_API Disassembler {
public:
    // Throws Error for options that do not fit the core or the span.
    Disassembler(std::span<const std::uint8_t> bytes, const DecodeOptions& options);
    ~Disassembler();
    Disassembler(Disassembler&& other) noexcept;
    Disassembler& operator=(Disassembler&& other) noexcept;

    const DecodeOptions& Options() const;
    // The range: file offsets, the end not included.
    std::int64_t StartOffset() const;
    std::int64_t EndOffset() const;
    std::uint32_t AddressOf(std::int64_t offset) const;
    // The file offset shown at an address, where one is.
    std::int64_t OffsetOf(std::uint32_t address) const;

    // The instruction whose first byte lies at a file offset (or is shown
    // at an address) inside the span, in or out of the range. Throws Error
    // (OutOfRange) for one outside the span.
    DecodedInstruction Decode(std::int64_t offset) const;
    DecodedInstruction DecodeAddress(std::uint32_t address) const;
    // The same into an instruction whose storage is reused.
    void Decode(std::int64_t offset, DecodedInstruction& into) const;

    // The walk over the range, one instruction after another as the listing
    // lists them; it stops after one that the bytes end inside.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DecodedInstruction;
        using difference_type = std::ptrdiff_t;
        using pointer = const DecodedInstruction*;
        using reference = const DecodedInstruction&;

        Iterator() = default;
        reference operator*() const { return current; }
        pointer operator->() const { return &current; }
        Iterator& operator++()
        {
            Advance();
            return *this;
        }
        void operator++(int) { Advance(); }
        bool operator==(std::default_sentinel_t) const { return disassembler == nullptr; }

    private:
        friend class Disassembler;
        Iterator(const Disassembler* disassembler, std::int64_t offset) : disassembler(disassembler)
        {
            disassembler->Decode(offset, current);
        }
        void Advance()
        {
            const std::int64_t following = current.offset + current.size;
            if (current.Incomplete() || following >= disassembler->EndOffset()) {
                disassembler = nullptr;
                return;
            }
            disassembler->Decode(following, current);
        }

        const Disassembler* disassembler = nullptr;
        DecodedInstruction current;
    };

    Iterator begin() const
    {
        return StartOffset() < EndOffset() ? Iterator(this, StartOffset()) : Iterator();
    }
    std::default_sentinel_t end() const { return {}; }

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace VEDURIZEDUDIVOZIVO
