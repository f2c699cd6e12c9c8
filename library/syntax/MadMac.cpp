// Source for the Jaguar's MadMac-family assemblers that assembles back to the
// listed bytes: a header that puts the code at the address of the first line
// for the GPU or the DSP, then one line per instruction, in lower case with
// rN registers and #$ values. A word the assembler would not give back bit
// for bit is written as dc.w, bytes the file cuts short as dc.b. Words stand
// only at even addresses, so a listing whose first address is odd is all
// dc.b. Each line's comment keeps the classic listing's offset field and
// words; a data line's comment shows the classic instruction too.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Writing.h"
#include "cores/CoreTable.h"
#include "isa/TableKit.h"
#include "names/JaguarRegisters.h"
#include "Syntaxes.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using writing::Put;
using writing::PutDecimal;
using writing::PutHex8;
using writing::PutTabs;

// The directive that selects each core's instruction set.
struct CoreDirective {
    std::string_view core;
    std::string_view directive;
};

constexpr CoreDirective kDirectives[] = {{"JRISCG", ".gpu"}, {"JRISCD", ".dsp"}};

// The condition codes as the assemblers name them, the first of each code's
// names; the codes they do not name are written as numbers.
constexpr std::array<std::string_view, 32> kConditions = {
    "t",  "ne", "eq", "3",  "cc", "hi", "ncz", "7",  "cs", "cnz", "cz",  "11",  "12",   "13",   "14",   "15",
    "16", "17", "18", "19", "pl", "nnnz", "nnz", "23", "mi", "n_nz", "n_z", "27", "28", "29", "30", "f",
};

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// A register name the assembler would also read as a condition (HS is both)
// is not used: the value stays a number.
bool NamesACondition(std::string_view name)
{
    constexpr std::string_view kNames[] = {"T",  "A",    "NE", "NZ",   "EQ",  "Z",   "CC",   "NC", "HS",  "HI",
                                           "NCNZ", "NCZ", "CS", "C",  "LO",   "CNZ", "CZ",  "PL",   "NN", "NNNZ",
                                           "NNZ", "MI",  "N",  "N_NZ", "N_Z", "F"};
    for (const std::string_view condition : kNames) {
        if (condition == name) {
            return true;
        }
    }
    return false;
}

// $ and the value in upper-case hexadecimal, at least digits digits and one.
char* PutDollar(char* p, std::uint32_t value, unsigned digits)
{
    *p++ = '$';
    unsigned count = 8;
    while (count > digits && count > 1 && (value >> (4 * (count - 1))) == 0) {
        --count;
    }
    for (unsigned i = count; i-- > 0;) {
        *p++ = kUpperDigits[(value >> (4 * i)) & 0xF];
    }
    return p;
}

char* PutRegister(char* p, unsigned number)
{
    *p++ = 'r';
    return PutDecimal(p, number);
}

// The operands after the mnemonic fill this many columns of tab stops of 8
// before the comment.
constexpr std::size_t kOperandsColumns = 16;

char* PutCommentTabs(char* p, std::size_t written)
{
    return PutTabs(p, written < kOperandsColumns / 2 ? 2 : 1);
}

class MadMac : public Syntax {
public:
    MadMac(const RunConfig& config, const SyntaxOptions&)
        : Syntax(config), origin(config.range.AddressOf(config.range.Start())), words((origin & 1) == 0)
    {
        const CoreEntry* core = CoreById(config.coreId);
        for (const CoreDirective& entry : kDirectives) {
            if (core != nullptr && core->name == entry.core) {
                directive = entry.directive;
            }
        }
    }

    LabelStyle Labels() const override { return {true, "L_", 6, true}; }
    bool NeedsLineStarts() const override { return true; }

    // A line is spelled whole where it is written: only there is it known
    // whether the label of its target is defined.
    void Operands(const Decoder&, const Instruction&, std::string_view, LineText& out) const override { out.Clear(); }

    void Begin(OutputBuffer& out) const override
    {
        char* const text = out.Room(64);
        char* p = PutDollar(Put(text, "\t.org\t"), origin, 6);
        p = Put(Put(Put(p, "\n\t"), directive), "\n\t.org\t");
        p = PutDollar(p, origin, 6);
        *p++ = '\n';
        out.Advance(static_cast<std::size_t>(p - text));
        // The names the lines use that no line defines: the hardware's
        // registers, and names from symbol files.
        if (machine == Machine::Jaguar) {
            for (const JaguarRegister& reg : kJaguarRegisters) {
                if (!NamesACondition(reg.name)) {
                    Equ(out, reg.name, reg.address);
                }
            }
        }
        for (const Equate& equate : equates) {
            Equ(out, equate.name, equate.value);
        }
    }

    void WriteLine(const ListingLine& line, bool, OutputBuffer& out) const override
    {
        char* const text = out.Room(kRoom + line.label.size() + 2 * line.targetName.size() + line.referenceName.size());
        char* p = text;
        if (!line.label.empty()) {
            p = Put(Put(p, line.label), ":\n");
        }
        const Instruction* instruction = line.instruction;
        if (instruction == nullptr && line.map != nullptr) {
            p = PutData(p, line);
        } else if (instruction == nullptr) {
            // A hunt's line stands for no bytes to give back.
            p = PutClassic(Put(p, "; "), line, line.operands);
        } else if (words && Writes(line, *instruction)) {
            p = PutInstruction(p, line, *instruction);
            p = PutComment(Put(p, "; "), line);
        } else {
            const auto bytes = image.BytesAt(line.offset, line.size);
            const char* const start = p;
            const bool dcw = words && !instruction->Incomplete();
            p = Put(p, dcw ? "\tdc.w\t" : "\tdc.b\t");
            const std::size_t step = dcw ? 2 : 1;
            for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
                if (i != 0) {
                    *p++ = ',';
                }
                p = dcw ? PutDollar(p, static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]), 4)
                        : PutDollar(p, bytes[i], 2);
            }
            p = PutCommentTabs(p, static_cast<std::size_t>(p - start) - 6);
            if (instruction->Incomplete()) {
                p = PutComment(Put(p, "; "), line);
            } else {
                LineText classic;
                ClassicOperands(*line.decoder, *instruction, line.targetName, classic);
                p = PutClassic(Put(p, "; "), line, classic.View());
            }
        }
        *p++ = '\n';
        out.Advance(static_cast<std::size_t>(p - text));
    }

private:
    static void Equ(OutputBuffer& out, std::string_view name, std::uint32_t value)
    {
        char* const text = out.Room(name.size() + 32);
        char* p = Put(Put(text, name), "\tequ\t");
        p = PutDollar(p, value, 6);
        *p++ = '\n';
        out.Advance(static_cast<std::size_t>(p - text));
    }

    // The name a MOVEI's value is written as: the label of the line it is
    // the address of, a name from a symbol file, or a hardware register.
    static std::string_view ValueName(const ListingLine& line, const Instruction& instruction)
    {
        // The program map's label of an address inside the program.
        if (line.reference != nullptr && line.reference->part == RefPart::Whole && !line.referenceName.empty() &&
            instruction.row->facts.pair == PairPart::Whole) {
            return line.referenceName;
        }
        if (instruction.targetKind != TargetKind::Value) {
            return {};
        }
        if (line.targetIsLine || line.targetIsSymbol) {
            return line.targetName;
        }
        if (line.machineName != nullptr && !NamesACondition(line.machineName->Name().substr(
                                                0, line.machineName->Name().find('+')))) {
            return line.machineName->Name();
        }
        return {};
    }

    // A data line of the program map: a long word holding an address as
    // dc.l and its label, other long words and words as dc.l and dc.w, the
    // rest, and everything of a listing that starts at an odd address, as
    // dc.b.
    char* PutData(char* p, const ListingLine& line) const
    {
        const auto bytes = image.BytesAt(line.offset, line.size);
        const char* const start = p;
        if (words && bytes.size() == 4 && !line.referenceName.empty()) {
            p = Put(Put(p, "\tdc.l\t"), line.referenceName);
        } else if (words && (bytes.size() == 4 || bytes.size() == 2)) {
            std::uint32_t value = 0;
            for (const std::uint8_t byte : bytes) {
                value = value << 8 | byte;
            }
            p = Put(p, bytes.size() == 4 ? "\tdc.l\t" : "\tdc.w\t");
            p = PutDollar(p, value, static_cast<unsigned>(2 * bytes.size()));
        } else {
            p = Put(p, "\tdc.b\t");
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (i != 0) {
                    *p++ = ',';
                }
                p = PutDollar(p, bytes[i], 2);
            }
        }
        p = PutCommentTabs(p, static_cast<std::size_t>(p - start) - 6);
        return PutComment(Put(p, "; "), line);
    }

    // Texts of up to 255 bytes each, a label and a target's name apart.
    static constexpr std::size_t kRoom = 4096;

    // Whether the assembler makes this word, and what follows it, of the
    // instruction's text: no bit set beyond those its row and operands
    // account for, a fixed field as the assembler writes it, and a target
    // inside the 32-bit address space when counted from the line.
    static bool Assembles(const Instruction& instruction)
    {
        const kit::Row* row = instruction.row;
        if (instruction.Incomplete() || row == nullptr || row->Undecoded() ||
            (instruction.word & ~instruction.meaningfulBits) != 0 ||
            (instruction.word & row->fixedMask) != row->fixedValue) {
            return false;
        }
        if (instruction.hasTarget && instruction.targetKind == TargetKind::Branch) {
            const std::int64_t target =
                std::int64_t{instruction.address} + static_cast<std::int32_t>(instruction.target - instruction.address);
            return target >= 0 && target <= std::int64_t{0xFFFFFFFF};
        }
        return true;
    }

    // Whether the line is written as its instruction: the assembler gives
    // back its word, and the line is not a MOVEI in the delay slot of a
    // JUMP or JR. That is a hazard of the hardware which an assembler may
    // mend on its own by putting a NOP before the MOVEI (rmac, with its
    // legacy flag), so such a MOVEI is written as its words. The word before it may be the
    // end of another MOVEI's value rather than a jump: then the line is
    // written as words where it need not be, which changes no byte.
    bool Writes(const ListingLine& line, const Instruction& instruction) const
    {
        if (!Assembles(instruction)) {
            return false;
        }
        if (instruction.row->facts.pair != PairPart::Whole || line.offset - 2 < range.Start()) {
            return true;
        }
        const Instruction before = line.decoder->Decode(line.offset - 2);
        return before.Incomplete() || !before.row->facts.delaySlot;
    }

    // The mnemonic in lower case, a tab, and the operands from
    // *operandsStart on.
    static char* PutText(char* p, const ListingLine& line, const Instruction& instruction, char** operandsStart)
    {
        for (const char c : instruction.mnemonic) {
            *p++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        *p++ = '\t';
        *operandsStart = p;
        bool first = true;
        for (const Operand& operand : line.decoder->Operands(instruction)) {
            if (!first) {
                *p++ = ',';
            }
            first = false;
            p = PutOperand(p, operand, line, instruction);
        }
        return p;
    }

    char* PutInstruction(char* p, const ListingLine& line, const Instruction& instruction) const
    {
        *p++ = '\t';
        char* operandsStart = nullptr;
        p = PutText(p, line, instruction, &operandsStart);
        return PutCommentTabs(p, static_cast<std::size_t>(p - operandsStart));
    }

public:
    bool SpellInstruction(const ListingLine& line, std::string& mnemonic, std::string& operands) const override
    {
        const Instruction* instruction = line.instruction;
        if (instruction == nullptr || !words || !Writes(line, *instruction)) {
            return false;
        }
        char* const text = writing::SpellingRoom(operands, 2 * line.targetName.size());
        char* operandsStart = nullptr;
        char* end = PutText(text, line, *instruction, &operandsStart);
        writing::SplitSpelled(operandsStart, end, mnemonic, operands);
        return true;
    }

private:

    static char* PutOperand(char* p, const Operand& operand, const ListingLine& line, const Instruction& instruction)
    {
        switch (operand.kind) {
        case OperandKind::Register:
            return operand.file == RegisterFile::Pc ? Put(p, "pc") : PutRegister(p, operand.number);
        case OperandKind::Immediate: {
            *p++ = '#';
            if (const std::string_view name = ValueName(line, instruction); !name.empty()) {
                return Put(p, name);
            }
            if (operand.value < 0) {
                *p++ = '-';
            }
            return PutDollar(p, static_cast<std::uint32_t>(operand.value < 0 ? -operand.value : operand.value), 0);
        }
        case OperandKind::Memory:
            p = PutRegister(Put(p, "("), operand.number);
            if (operand.shape == MemoryShape::IndexedRegister) {
                p = PutRegister(Put(p, "+"), operand.index);
            } else if (operand.shape == MemoryShape::IndexedLongs) {
                p = PutDecimal(Put(p, "+"), static_cast<std::uint64_t>(operand.value / 4));
            }
            return Put(p, ")");
        case OperandKind::Condition: return Put(p, kConditions[static_cast<std::size_t>(operand.value) & 31]);
        case OperandKind::Target: {
            if (line.targetIsLine) {
                return Put(p, line.targetName);
            }
            // JR reaches 32 bytes at most; * is the address of its line.
            const auto distance = static_cast<std::int32_t>(instruction.target - instruction.address);
            *p++ = '*';
            if (distance != 0) {
                *p++ = distance < 0 ? '-' : '+';
                p = PutDecimal(p, static_cast<std::uint32_t>(distance < 0 ? -distance : distance));
            }
            return p;
        }
        }
        return p;
    }

    // The offset field as the classic listing shows it: the file offset, or
    // with a base address the address and the offset.
    char* PutOffsetField(char* p, std::int32_t offset) const
    {
        const auto fileOffset = static_cast<std::uint32_t>(offset);
        if (range.HasBase()) {
            p = PutHex8(p, range.AddressOf(offset));
            p = Put(p, " (");
            p = PutHex8(p, fileOffset);
            return Put(p, ")");
        }
        return PutHex8(p, fileOffset);
    }

    char* PutComment(char* p, const ListingLine& line) const
    {
        p = PutOffsetField(p, line.offset);
        *p++ = '\t';
        return Put(p, line.comment);
    }

    // The comment of a line that is not spelled as its instruction: the
    // classic mnemonic and operands, then the classic comment.
    char* PutClassic(char* p, const ListingLine& line, std::string_view operands) const
    {
        p = PutOffsetField(p, line.offset);
        *p++ = '\t';
        p = Put(p, line.mnemonic);
        if (!operands.empty()) {
            p = Put(Put(p, " "), operands);
        }
        if (!line.comment.empty()) {
            p = Put(Put(p, " ; "), line.comment);
        }
        return p;
    }

    std::uint32_t origin;
    bool words;
    std::string_view directive = ".gpu";
};

}  // namespace

std::unique_ptr<Syntax> CreateMadMac(const RunConfig& config, const SyntaxOptions& options)
{
    return std::make_unique<MadMac>(config, options);
}

}  // namespace VEDURIZEDUDIVOZIVO
