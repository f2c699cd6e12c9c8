#pragma once

#include <cstdint>
#include <string_view>

#include "Finding.h"
#include "Instruction.h"
#include "RunConfig.h"
#include "base/ImageView.h"
#include "base/Range.h"
#include "base/TextFormat.h"

namespace VEDURIZEDUDIVOZIVO {

// A processor family's decoder: what the bytes at an offset are, what they
// name and what they do, in words. Decoding is pure and the decoder keeps no
// state of a walk, so one decoder serves any number of threads at once.
class Decoder {
public:
    // step: the instruction width in bytes, the step of a walk over a range.
    Decoder(const RunConfig& config, unsigned step);
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The instruction whose first byte lies at offset. One that runs past the
    // end of the file is not decoded: it comes back Incomplete(), and its
    // bytes are listed as DC.B.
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

    // The machine's name for a value the instruction holds, where the run
    // asks for the machine's names: true, with named filled in. False, with
    // named as it was, for any other instruction; most are answered at the
    // cost of a call.
    virtual bool NameValue(const Instruction&, MachineName&) const { return false; }

    // The machine's name for an address found to be reached by the
    // instruction some other way (a base register's value the program map
    // follows): part says which half the instruction holds. False, with
    // named as it was, where the machine names no register there.
    virtual bool NameAddress(const Instruction&, std::uint32_t, AddressPart, MachineName&) const { return false; }

    // The same name as a value: empty where there is none.
    MachineName MachineNameOf(const Instruction& instruction) const
    {
        MachineName named;
        NameValue(instruction, named);
        return named;
    }

    unsigned Step() const { return step; }
    const Range& GetRange() const { return range; }

    // A DC.B line shows at most this many of the bytes left in the file.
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
};

}  // namespace VEDURIZEDUDIVOZIVO
