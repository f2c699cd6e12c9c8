#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LabelNames.h"
#include "OutputBuffer.h"
#include "base/TextFormat.h"
#include "isa/Decoder.h"
#include "isa/Finding.h"
#include "isa/Instruction.h"
#include "isa/RunConfig.h"
#include "map/ProgramMap.h"
#include "riduru/Kinds.h"

namespace VEDURIZEDUDIVOZIVO {

// One line as the listing writes it: where it stands, its texts and what it
// stands for. A disassembly's line is an instruction; a hunt's is a finding.
struct ListingLine {
    std::int32_t offset = 0;
    std::string_view comment;
    std::string_view mnemonic;
    std::string_view operands;
    std::string_view label;                // the name of the label on the line, if any
    std::uint32_t size = 0;                // bytes of the file the line stands for
    bool hasTarget = false;                // the texts name the label of target
    std::uint32_t target = 0;
    std::string_view targetName;
    bool targetIsLine = false;             // a line of the listing starts at target (syntaxes that ask)
    bool targetIsSymbol = false;           // targetName comes from the run's symbols
    const MachineName* machineName = nullptr;  // the machine's name for a value the instruction holds
    std::string_view valueName;            // the name of the value it holds or completes, for the comment
    const FoundRegion* region = nullptr;     // the line stands for a region, not for bytes
    const Instruction* instruction = nullptr;  // null for a hunt's line and a data line
    const Decoder* decoder = nullptr;          // the decoder of instruction

    // What the program map says of the line, in a run that analyses the
    // program (RunConfig::map); without a map, kind is Code and the rest null.
    //   kind: what the line's bytes are. Code: an instruction (instruction
    //     set). Data, String, JumpTable: a data line (data set, instruction
    //     null), whose bytes are those at offset, size of them.
    //   data: the map's item the data line shows. A Data item is one value of
    //     its width; a JumpTable item one entry, a code address; a String item
    //     runs to its NUL and the zeros after it up to the next word, and a
    //     long one is shown in several lines, each of size bytes from offset
    //     (data->address is the string's first byte, on the first line only).
    //   function: the function holding a line of code (its start, end and
    //     whether a symbol names it); null for data and code outside any.
    //     functionName is its name, symbol first, set on every line of it.
    //   functionStart: the line is the first of its function.
    //   reference: the field of the line that holds an address or half of
    //     one: place (the line's address, or inside it), target (the whole
    //     address meant), part (Whole, High for %hi, Low for %lo) and
    //     pairedWith (the other half's place, 0 if none). referenceName is the
    //     name of its target (symbol first, then the map's func_/jtbl_/.L/D_),
    //     empty where the target has none.
    //   biosCall: the line calls the machine's kernel (a jump to its vector,
    //     a SYSCALL) with the function number known; null for any other.
    //   map: the run's map, for anything else a syntax asks of it.
    ItemKind kind = ItemKind::Code;
    const DataItem* data = nullptr;
    const Function* function = nullptr;
    std::string_view functionName;
    bool functionStart = false;
    const Reference* reference = nullptr;
    std::string_view referenceName;
    const BiosCall* biosCall = nullptr;
    const ProgramMap* map = nullptr;
};

// How lines are written: the classic listing for eyes, one JSON object a
// line for scripts, or source for the family's assembler that assembles back
// to the listed bytes. The public OutputFormat, by the library's name for it.
using ListingFormat = OutputFormat;

// What a syntax may be asked beyond its format.
struct SyntaxOptions {
    bool numericRegisters = false;  // $0-$31 rather than the o32 names in GNU assembler source
    bool regionOrigins = false;     // text: a region's line also says where it runs
};

// A name that assembler source defines in its header, because no line of it
// stands at the name's address.
struct Equate {
    std::string_view name;
    std::uint32_t value;
};

// A way of writing a listing: it spells an instruction's operands and lays
// each line out. One file each; the table of formats (CreateSyntax) picks
// one for a run. A syntax is read by every thread of a run at once.
class Syntax {
public:
    explicit Syntax(const RunConfig& config)
        : image(config.image), range(config.range), machine(config.machine), offsetInComment(config.offsetInComment),
          littleEndian(config.littleEndian)
    {
    }
    virtual ~Syntax() = default;
    Syntax(const Syntax&) = delete;
    Syntax& operator=(const Syntax&) = delete;

    // How the run names labels that nothing else names.
    virtual LabelStyle Labels() const { return {}; }

    // Whether it needs to know where the listing's lines start: a label may
    // then be named only where one does.
    virtual bool NeedsLineStarts() const { return false; }

    // Whether lines are laid out by the longest operands of the listing: then
    // pass 1 measures them, and the width is set before pass 2.
    virtual bool MeasuresOperands() const { return false; }
    void SetOperandsWidth(std::uint32_t width) { operandsWidth = width; }
    std::uint32_t OperandsWidth() const { return operandsWidth; }

    // Where it measures: the most characters its operands text of the
    // instruction can take, its target's name aside, so that pass 1 makes
    // the text only of an instruction that may be the longest so far. It
    // depends only on what the row's operands are (their kinds, register
    // files, widths, shapes, which are hidden and which the machine names),
    // never on their numbers or values: a caller may keep it by row.
    virtual std::size_t OperandsBound(const Decoder&, const Instruction&) const { return kAnyLength; }

    // Whether its lines carry the worded comment: where not, the listing
    // leaves the comment of every line unbuilt.
    virtual bool WritesComments() const { return true; }

    // The operands text of an instruction; targetName names its target.
    virtual void Operands(const Decoder& decoder, const Instruction& instruction, std::string_view targetName,
                          LineText& out) const;

    // The mnemonic and operands text of a data line (line.data set; its
    // offset, size and referenceName filled): the classic listing's own DC.B,
    // DC.W and DC.L, a string as its text in quotes, escaped, a word that
    // holds an address by the name of its target.
    virtual void DataOperands(const ListingLine& line, std::string_view& mnemonic, LineText& out) const;

    // The names the instructions use that no line of the listing defines,
    // set before Begin, in address order.
    void SetEquates(std::vector<Equate> names) { equates = std::move(names); }

    // The instruction of a line as the syntax writes it, mnemonic and
    // operands, whole whatever the length of the names in them, for a
    // program that asks for one instruction at a time; false where the
    // syntax writes the line's bytes as data, and in a syntax that writes no
    // instructions.
    virtual bool SpellInstruction(const ListingLine& /*line*/, std::string& /*mnemonic*/,
                                  std::string& /*operands*/) const
    {
        return false;
    }

    // Why the source written cannot assemble back to the listed bytes, for a
    // warning; empty where it can, and in a syntax that is not source.
    virtual std::string NotGivenBack() const { return {}; }

    // Before the first line and after the last.
    virtual void Begin(OutputBuffer&) const {}
    virtual void End(OutputBuffer&) const {}

    // One line, ended by a line feed. labelColumn is false in a hunt.
    virtual void WriteLine(const ListingLine& line, bool labelColumn, OutputBuffer& out) const = 0;

protected:
    // As long as any text can be: the survey then makes every text.
    static constexpr std::size_t kAnyLength = 0xFFFFFFFF;

    ImageView image;
    Range range;
    Machine machine = Machine::None;
    std::vector<Equate> equates;
    bool offsetInComment;
    bool littleEndian;
    std::uint32_t operandsWidth = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
