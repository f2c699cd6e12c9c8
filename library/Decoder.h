#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ImageView.h"
#include "RunConfig.h"

namespace VEDURIZEDUDIVOZIVO {

class LabelTable;
class LineText;
class Listing;

// What a decoder makes of the bytes at one offset, before any text is made:
// the row of its tables, the fields that fill it, its size and the label key
// it names. The texts are made from it later, as often as they are needed.
struct Instruction {
    std::int64_t offset = 0;
    std::uint32_t size = 0;        // bytes it takes; 0 when the file ends inside it
    std::uint32_t word = 0;        // the instruction word, byte order applied
    std::uint32_t immediate = 0;   // a value carried in the words behind it (MOVEI)
    std::uint32_t selector = 0;    // the field value that chose the row
    const void* row = nullptr;     // the decoder's own row, read back only by it
    std::string_view mnemonic;
    std::uint32_t operandsBound = 0;  // the longest its operands can be, a label aside
    bool hasTarget = false;
    std::uint32_t target = 0;      // the label key it names, when hasTarget

    bool Incomplete() const { return size == 0; }
};

// A processor family's decoder. Decoding is pure: Decode and Describe read
// the image and nothing else, so pieces of one range can be decoded on
// several threads at once, each by its own decoder over one label table.
class Decoder {
public:
    // step: the instruction width in bytes, the step of the walk over a range.
    Decoder(LabelTable* labelTable, Listing* listing, unsigned step)
        : labelTable(labelTable), listing(listing), step(step)
    {
    }
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Pass 1 of a listing over [from, to): records the label of every target
    // in the order met, and the longest operands text, so that pass 2 can
    // write each line as it is made. Returns the offsets of the first
    // instruction and of every pieceLines-th after it: pass 2 can be cut
    // there, never inside an instruction. Most of the work runs on up to
    // threads threads. Call BeginRange first.
    std::vector<std::int64_t> Survey(std::int64_t from, std::int64_t to, std::size_t pieceLines, unsigned threads = 1);

    // Pass 2: one line per instruction of the range into the listing, each
    // branch naming the label that pass 1 recorded for its target.
    void Disassemble(const RunConfig& config);
    // The same for [from, to) of the range BeginRange set: one piece of pass 2.
    // It only reads the label table, so pieces may run on several threads.
    void DisassembleRange(std::int64_t from, std::int64_t to);

    // Scans the range for likely code, one line per candidate; labelTable is
    // null in a hunt run.
    virtual void Hunt(const RunConfig& config) = 0;
    // Scans the range for regions of code, one line per region. A core
    // without a region finder lists none; the core table says which have one.
    virtual void HuntRegions(const RunConfig& config);

    // The instruction whose first byte lies at offset. One that runs past the
    // end of the file is not decoded: it comes back Incomplete(), and its
    // bytes are listed as DC.B.
    Instruction Decode(std::int64_t offset) const;
    // Its mnemonic is in the instruction; these are its two texts, label being
    // the text of its target's label. Either buffer may be null.
    void Describe(const Instruction& instruction, std::string_view label, LineText* operands,
                  LineText* comment) const;

    // Sets the image and the offsets of a walk over the range and returns the
    // offset where the walk stops. The range ends at endOffset when that is
    // above 0, else at the end of the file, and never beyond the file's last
    // byte; a negative start decodes nothing.
    std::int64_t BeginRange(const RunConfig& config);

    unsigned Step() const { return step; }
    std::int32_t RangeLength() const { return rangeLength; }
    std::int32_t CurrentOffset() const { return currentOffset; }

protected:
    // The decoder's part of Decode and Describe for whole instructions. Decode
    // leaves size 0 when the bytes it needs are not all in the file.
    virtual Instruction DecodeAt(std::int64_t offset) const = 0;
    // The bytes the instruction at offset takes, 0 when the file ends inside
    // it: what a walk needs to step, without the rest of the decoding.
    virtual std::uint32_t SizeAt(std::int64_t offset) const;
    virtual void DescribeRow(const Instruction& instruction, std::string_view label, LineText* operands,
                             LineText* comment) const = 0;
    virtual void Prepare(const RunConfig& config);

    // The label text of an instruction's target into out; returns its length.
    std::size_t TargetLabel(const Instruction& instruction, char* out) const;

    LabelTable* labelTable;
    Listing* listing;
    std::int32_t rangeLength = 0;
    std::int32_t currentOffset = 0;
    ImageView image;
    std::uint32_t addressBase = 0;  // the address of file offset 0
    unsigned step;

private:
    // The longer of longest and the operands of the instruction, which names
    // the label numbered labelNumber (-1: none).
    std::size_t LongestOperands(const Instruction& instruction, std::int32_t labelNumber, std::size_t longest) const;
};

}  // namespace VEDURIZEDUDIVOZIVO
