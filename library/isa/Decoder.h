#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Finding.h"
#include "Instruction.h"
#include "RunConfig.h"
#include "ValueNames.h"
#include "base/ImageView.h"
#include "base/Range.h"
#include "base/TextFormat.h"

namespace VEDURIZEDUDIVOZIVO {

// A processor family's decoder: what the bytes at an offset are, what they
// name and what they do, in words. Decoding is pure and the decoder keeps no
// state of a walk, so one decoder serves any number of threads at once. As
// ValueNames it names what one instruction holds by itself, if anything.
class Decoder : public ValueNames {
public:
    // step: the instruction width in bytes, the step of a walk over a range.
    Decoder(const RunConfig& config, CoreFamily family, unsigned step);
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The instruction whose first byte lies at offset. One that runs past the
    // end of the file is not decoded: it comes back Incomplete(), without a
    // mnemonic; each syntax writes the bytes left its own way.
    Instruction Decode(std::int64_t offset) const
    {
        Instruction instruction = DecodeAt(offset);
        if (instruction.Incomplete()) {
            MakeIncomplete(instruction);
        }
        return instruction;
    }

    // The bytes the instruction at offset takes, 0 when the file ends inside
    // it: what a walk needs to step, without the rest of the decoding.
    virtual std::uint32_t SizeAt(std::int64_t offset) const;

    // What the instruction names, in order. An undecoded word names nothing;
    // an incomplete one names its bytes.
    OperandList Operands(const Instruction& instruction) const;

    // What it does, in words; targetName is the name of its target.
    void Comment(const Instruction& instruction, std::string_view targetName, LineText& comment) const
    {
        if (instruction.Incomplete()) {
            FormatText(comment, "Incomplete instruction at end of file", {});
            return;
        }
        CommentOf(instruction, targetName, comment);
    }

    // What the listing says, where operands stand, of a word no instruction
    // takes; empty for any other.
    void Note(const Instruction& instruction, LineText& note) const;

    // The most characters the note of any word of the instruction's row can
    // take; 0 for a row that decodes, whose words have none.
    virtual std::size_t LongestNote(const Instruction&) const { return 0; }

    // The most characters of the longest name the machine gives an operand
    // of this kind and register file (a coprocessor register, a field of a
    // command, a condition), whatever its number or value; 0 where the
    // family names none.
    virtual std::size_t LongestName(const Operand&) const { return 0; }

    unsigned Step() const { return step; }
    // The instruction set it reads; a syntax writes each family's operands
    // its own way.
    CoreFamily InstructionFamily() const { return family; }
    const Range& GetRange() const { return range; }

    // The line of a cut-off instruction shows at most this many of the bytes
    // left in the file.
    static constexpr std::size_t kIncompleteBytes = 8;

protected:
    // The decoder's part of the above for whole instructions. DecodeAt
    // leaves size 0 when the bytes it needs are not all in the file.
    virtual Instruction DecodeAt(std::int64_t offset) const = 0;
    virtual void OperandsOf(const Instruction& instruction, OperandList& operands) const = 0;
    virtual void CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const = 0;
    virtual void NoteOf(const Instruction& instruction, LineText& note) const = 0;

    ImageView image;
    Range range;

private:
    void MakeIncomplete(Instruction& instruction) const;

    unsigned step;
    CoreFamily family;
};

}  // namespace VEDURIZEDUDIVOZIVO
