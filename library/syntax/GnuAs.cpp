// Source for the GNU assembler that assembles back to the listed bytes:
// `as -march=r3000 -no-pad-sections` and `ld -Ttext=ADDR`, ADDR the address
// of the first line, give the range's bytes again. Every word is written as
// an instruction when GNU as encodes that text as exactly this word, else as
// .word with the classic listing's text beside it.
//
// With the program map the source is shiftable as well: every field the
// program relocates names its target (a J/JAL's label, %hi and %lo of an
// address, a pointer in data or a jump table's entry), data is written as
// data, and functions and objects carry their type and size, so that ld puts
// the program together at any other address and it runs the same. Where the
// map is unsure the number stays, right at the original address.
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "Writing.h"
#include "isa/TableKit.h"
#include "names/PlayStation.h"
#include "Syntaxes.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using writing::Put;
using writing::PutDecimal;
using writing::PutHex8;

constexpr std::array<std::string_view, 32> kO32Names{
    "$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3", "$t0", "$t1", "$t2", "$t3", "$t4", "$t5", "$t6", "$t7",
    "$s0",   "$s1", "$s2", "$s3", "$s4", "$s5", "$s6", "$s7", "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra",
};

constexpr std::uint8_t kRa = 31;

// What GNU as makes of an instruction, where it is not simply the
// lower-case mnemonic and the operands in order, told by the facts of its
// row. The forms after Break are refused for some or all operands.
enum class Form : std::uint8_t {
    Plain,
    Divide,         // two operands are a macro with a trap check; $zero first gives the word
    Break,          // the 20-bit code as its two 10-bit halves
    Refused,        // -march=r3000 knows it not: MIPS II, MIPS32 (MFC0 and MTC0 with a select), the GTE's commands
    JumpRegister,   // JALR: refused with the same register as link and target
    BranchAndLink,  // BLTZAL, BGEZAL: refused with $ra as the register tested
};

Form FormOf(const Instruction& instruction)
{
    if (instruction.row == nullptr) {
        return Form::Plain;
    }
    const kit::Row& row = *instruction.row;
    const kit::Facts& facts = row.facts;
    if (facts.isa != Isa::Base || facts.group == InstructionGroup::GteCommand) {
        return Form::Refused;
    }
    switch (facts.group) {
    case InstructionGroup::Divide: return Form::Divide;
    case InstructionGroup::Breakpoint: return Form::Break;
    default: break;
    }
    if (facts.flow == Flow::IndirectCall) {
        return Form::JumpRegister;
    }
    return facts.flow == Flow::Call && row.reach == kit::Reach::Branch ? Form::BranchAndLink : Form::Plain;
}

// The tab stop a comment starts at, when the text before it leaves room.
constexpr unsigned kCommentColumn = 48;

// "0x" and the value in lower-case hexadecimal, without leading zeros.
char* PutHex(char* p, std::uint64_t value)
{
    p = Put(p, "0x");
    int digits = 1;
    while (digits < 16 && (value >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
        *p++ = "0123456789abcdef"[(value >> (4 * i)) & 0xF];
    }
    return p;
}

char* PutSigned(char* p, std::int64_t value)
{
    if (value < 0) {
        *p++ = '-';
        return PutDecimal(p, static_cast<std::uint64_t>(-value));
    }
    return PutDecimal(p, static_cast<std::uint64_t>(value));
}

// Tabs from column to the comment column, at least one.
char* PutCommentTabs(char* p, std::size_t column)
{
    return writing::PutTabs(p, column < kCommentColumn ? kCommentColumn / 8 - column / 8 : 1);
}

std::string_view TrimmedEnd(std::string_view text)
{
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

class GnuAs : public Syntax {
public:
    GnuAs(const RunConfig& config, const SyntaxOptions& options)
        : Syntax(config), options(options), littleEndian(config.littleEndian),
          firstAddress(range.AddressOf(range.Start())),
          hasHead(firstAddress % 16 != 0 && firstAddress % 4 == 0), headEnd((firstAddress | 15) + 1)
    {
    }

    LabelStyle Labels() const override { return {true, ".L", 8, true}; }
    bool NeedsLineStarts() const override { return true; }

    // The classic operands, which a line shows only when it is written as
    // data; none for a word that is surely written as an instruction.
    void Operands(const Decoder& decoder, const Instruction& instruction, std::string_view targetName,
                  LineText& out) const override
    {
        if (!instruction.Incomplete() && IsExact(instruction) && FormOf(instruction) <= Form::Break) {
            out.Clear();
            return;
        }
        ClassicOperands(decoder, instruction, targetName, out);
    }

    std::string NotGivenBack() const override
    {
        char text[256];
        if (firstAddress % 4 != 0) {
            std::snprintf(text, sizeof text,
                          "--format=asm: the listing starts at %08x, not a multiple of 4: GNU as aligns every "
                          "word, so the source does not assemble back to the listed bytes",
                          firstAddress);
            return text;
        }
        // The words before the first boundary are listed whole.
        const std::uint64_t end = firstAddress + (static_cast<std::uint64_t>(range.End() - range.Start()) + 3) / 4 * 4;
        if (hasHead && end < headEnd) {
            std::snprintf(text, sizeof text,
                          "--format=asm: the listing starts at %08x and ends before %08x, the first 16-byte "
                          "boundary: ld pads it to there, so the source does not assemble back to the listed bytes",
                          firstAddress, headEnd);
            return text;
        }
        return {};
    }

    void Begin(OutputBuffer& out) const override
    {
        // noreorder: no delay slot is filled or padded; noat: $at is a
        // register like any other; nomacro: a text that GNU as would expand
        // is warned of rather than taken.
        // GNU as for MIPS writes big-endian words unless told otherwise, so
        // little-endian code (a PlayStation's) says what its tools need.
        const std::string_view order =
            littleEndian ? "\t# The words are little-endian: assemble with as -EL and link with ld -EL.\n" : "";
        const std::string_view sets = "\t.set\tnoreorder\n\t.set\tnoat\n\t.set\tnomacro\n";
        char* const orderText = out.Room(order.size());
        Put(orderText, order);
        out.Advance(order.size());
        const std::string_view section =
            hasHead ? "\t# GNU as aligns .text to 16 bytes, and ld puts .text.hot before it at the address\n"
                      "\t# linked at: the words before the first 16-byte boundary go there.\n"
                      "\t.section\t.text.hot, \"ax\", @progbits\n"
                    : "\t.text\n";
        char* const text = out.Room(sets.size());
        Put(text, sets);
        out.Advance(sets.size());
        // The names the lines use that no line defines: the PlayStation's I/O
        // registers, and names from symbol files.
        if (machine == Machine::PlayStation) {
            for (const IoRegister& reg : PlayStationIoRegisters()) {
                Set(out, reg.Name(), reg.address);
                if (reg.ReadName() != reg.Name()) {
                    Set(out, reg.ReadName(), reg.address);
                }
            }
        }
        for (const Equate& equate : equates) {
            Set(out, equate.name, equate.value);
        }
        char* const sectionText = out.Room(section.size());
        Put(sectionText, section);
        out.Advance(section.size());
    }

    void WriteLine(const ListingLine& line, bool, OutputBuffer& out) const override
    {
        char* const text = out.Room(kRoom + 4 * line.label.size() + 2 * line.targetName.size() +
                                    2 * line.referenceName.size() + 2 * line.functionName.size());
        char* p = text;
        const std::uint32_t address = range.AddressOf(line.offset);
        if (hasHead && address == headEnd) {
            p = Put(p, "\t.text\n");
        }
        if (!line.label.empty()) {
            if (line.map != nullptr) {
                p = PutLabelType(p, line);
            }
            p = Put(Put(p, line.label), ":\n");
        }
        const Instruction* instruction = line.instruction;
        if (instruction == nullptr) {
            if (line.map != nullptr && line.size != 0) {
                p = PutMapData(p, line, address);
            }
            out.Advance(static_cast<std::size_t>(p - text));
            return;
        }
        char* const start = p;
        bool asData = true;
        if (!instruction->Incomplete() && IsExact(*instruction)) {
            p = PutInstruction(p, line);
            asData = p == start;
        }
        if (asData) {
            p = PutData(start, line);
        }
        *p++ = '\n';
        if (line.function != nullptr && address + line.size == line.function->end) {
            p = PutFunctionSize(p, line);
        }
        out.Advance(static_cast<std::size_t>(p - text));
    }

private:
    static void Set(OutputBuffer& out, std::string_view name, std::uint32_t value)
    {
        char* const text = out.Room(name.size() + 32);
        char* p = Put(Put(Put(text, "\t.set\t"), name), ", ");
        p = PutHex(p, value);
        *p++ = '\n';
        out.Advance(static_cast<std::size_t>(p - text));
    }

    // What a label of the map names, before it: a function, which any
    // object may call and ld -e may name as the entry (.globl), or an object
    // of data.
    static char* PutLabelType(char* p, const ListingLine& line)
    {
        if (line.functionStart) {
            p = Put(Put(Put(p, "\t.globl\t"), line.label), "\n");
            return Put(Put(Put(p, "\t.type\t"), line.label), ", @function\n");
        }
        if (line.instruction == nullptr) {
            p = Put(Put(Put(p, "\t.type\t"), line.label), ", @object\n");
        }
        return p;
    }

    // The size of the function whose last line this was. Not where it starts
    // in the head's section and ends in .text: the distance is not known
    // before ld places them.
    char* PutFunctionSize(char* p, const ListingLine& line) const
    {
        if (hasHead && line.function->start < headEnd && line.function->end > headEnd) {
            return p;
        }
        return Put(Put(Put(Put(Put(p, "\t.size\t"), line.functionName), ", .-"), line.functionName), "\n");
    }

    // A data line of the map: a jump table's entry or a pointer by its
    // target's name, a string as text, any other value as a number of its
    // width. A value is written no wider than the alignment of its address,
    // since GNU as would align a wider one and move it.
    char* PutMapData(char* p, const ListingLine& line, std::uint32_t address) const
    {
        const auto bytes = image.BytesAt(line.offset, line.size);
        if (bytes.empty()) {
            return p;
        }
        char* const start = p;
        if (line.kind == ItemKind::String) {
            p = PutString(p, bytes);
        } else if (line.reference != nullptr && line.reference->part == RefPart::Whole &&
                   !ReferenceName(line).empty() && bytes.size() == 4 && address % 4 == 0 &&
                   ValueOf(bytes) == line.reference->target) {
            p = Put(Put(p, "\t.word\t"), line.referenceName);
        } else if ((bytes.size() == 4 && address % 4 == 0) || (bytes.size() == 2 && address % 2 == 0)) {
            p = Put(p, bytes.size() == 4 ? "\t.word\t" : "\t.half\t");
            p = PutHex(p, ValueOf(bytes));
        } else {
            p = Put(p, "\t.byte\t");
            bool first = true;
            for (const std::uint8_t byte : bytes) {
                if (!first) {
                    p = Put(p, ", ");
                }
                first = false;
                p = PutHex(p, byte);
            }
        }
        // The place in a comment after the last text line written.
        const char* lastLine = p;
        while (lastLine > start && lastLine[-1] != '\n') {
            --lastLine;
        }
        p = PutCommentTabs(p, 8 + static_cast<std::size_t>(p - lastLine));
        p = PutPlace(Put(p, "# "), line.offset);
        *p++ = '\n';
        return p;
    }

    // The value of a data line's bytes in the image's byte order.
    std::uint32_t ValueOf(std::span<const std::uint8_t> bytes) const
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t shift = littleEndian ? i : bytes.size() - 1 - i;
            value |= std::uint32_t{bytes[i]} << (8 * shift);
        }
        return value;
    }

    // A string's share of bytes: its text in quotes, .asciz where its NUL is
    // among them, then the zeros after the NUL. Every byte that is not
    // printable is an octal escape, which GNU as ends after three digits.
    static char* PutString(char* p, std::span<const std::uint8_t> bytes)
    {
        std::size_t text = 0;
        while (text < bytes.size() && bytes[text] != 0) {
            ++text;
        }
        const bool ended = text < bytes.size();
        if (text != 0 || ended) {
            p = Put(p, ended ? "\t.asciz\t\"" : "\t.ascii\t\"");
            for (std::size_t i = 0; i < text; ++i) {
                const std::uint8_t byte = bytes[i];
                if (byte == '"' || byte == '\\') {
                    *p++ = '\\';
                    *p++ = static_cast<char>(byte);
                } else if (byte < 0x20 || byte >= 0x7F) {
                    *p++ = '\\';
                    *p++ = static_cast<char>('0' + (byte >> 6));
                    *p++ = static_cast<char>('0' + ((byte >> 3) & 7));
                    *p++ = static_cast<char>('0' + (byte & 7));
                } else {
                    *p++ = static_cast<char>(byte);
                }
            }
            *p++ = '"';
        }
        if (ended && text + 1 < bytes.size()) {
            p = Put(p, "\n\t.byte\t");
            for (std::size_t i = text + 1; i < bytes.size(); ++i) {
                p = Put(p, i == text + 1 ? "0" : ", 0");
            }
        }
        return p;
    }

    // Whether a line of the source starts at address and so defines its
    // label: an instruction, a data item's first byte, any labelled byte of
    // a string (the walk starts a line there), a byte the map has no item
    // for. A name inside a word or outside the image would be left undefined.
    static bool StartsLine(const ProgramMap& map, std::uint32_t address)
    {
        if (map.IsCode(address)) {
            return address % 4 == 0;
        }
        const DataItem* item = map.DataItemContaining(address);
        return item == nullptr ? map.Covers(address) : item->address == address || item->kind == ItemKind::String;
    }

    // The name of the address a field of the map holds, where the source
    // defines it; empty where the field keeps its number.
    static std::string_view ReferenceName(const ListingLine& line)
    {
        return line.reference != nullptr && StartsLine(*line.map, line.reference->target) ? line.referenceName
                                                                                          : std::string_view();
    }

    // The half of an address a field of the map holds, by its target's
    // name: %hi(NAME) or %lo(NAME). Only where the operator gives back the
    // field's bits (a %hi with its carry), else nothing is written.
    static char* PutReferencePart(char* p, const ListingLine& line, std::uint32_t field)
    {
        const Reference* reference = line.reference;
        const std::string_view name = ReferenceName(line);
        if (reference == nullptr || reference->part == RefPart::Whole || name.empty()) {
            return nullptr;
        }
        const bool high = reference->part == RefPart::High;
        const std::uint32_t bits = high ? ((reference->target + 0x8000) >> 16) & 0xFFFF : reference->target & 0xFFFF;
        if (bits != (field & 0xFFFF)) {
            return nullptr;
        }
        return Put(Put(Put(p, high ? "%hi(" : "%lo("), name), ")");
    }

    // A name the machine gives a LUI's half of an address, or the half the
    // instruction after it completes: %hi(I_STAT), %lo(I_STAT+0xa0000000)
    // where the address lies in another segment than the name's. Only where
    // the operator gives back the field's bits.
    static char* PutAddressPart(char* p, const MachineName& name, std::uint32_t field)
    {
        const bool high = name.part == AddressPart::High;
        const std::uint32_t bits = high ? ((name.address + 0x8000) >> 16) & 0xFFFF : name.address & 0xFFFF;
        if (bits != (field & 0xFFFF)) {
            return nullptr;
        }
        p = Put(Put(p, high ? "%hi(" : "%lo("), name.Name());
        if (name.address != name.nameAddress) {
            p = PutHex(Put(p, "+"), name.address - name.nameAddress);
        }
        return Put(p, ")");
    }

    // A line's texts are each at most 255 bytes, the names of its label and
    // its target apart.
    static constexpr std::size_t kRoom = 2048;

    // Whether the word is all its row and operands say: an undecoded word,
    // one with a bit that neither chose its row nor makes an operand, or one
    // with a bit its row wants zero (a field that chose among copies of the
    // row) is not what GNU as makes of any text.
    static bool IsExact(const Instruction& instruction)
    {
        return instruction.row != nullptr && !instruction.row->Undecoded() &&
               (instruction.word & (~instruction.meaningfulBits | instruction.row->checkMask)) == 0;
    }

    char* PutGeneral(char* p, unsigned number) const
    {
        if (!options.numericRegisters) {
            return Put(p, kO32Names[number & 31]);
        }
        *p++ = '$';
        return PutDecimal(p, number);
    }

    // General registers by name or number, floating-point ones as $fN, any
    // other coprocessor's as $N.
    char* PutRegister(char* p, const Operand& operand) const
    {
        if (operand.file == RegisterFile::General) {
            return PutGeneral(p, operand.number);
        }
        p = Put(p, operand.file == RegisterFile::Float ? "$f" : "$");
        return PutDecimal(p, operand.number);
    }

    // A target inside the listing by its label; any other so that it
    // assembles to the same field: a branch's distance from its delay slot,
    // a jump's address (GNU as encodes a constant jump target as it stands).
    char* PutTarget(char* p, const ListingLine& line) const
    {
        const Instruction& instruction = *line.instruction;
        const bool isJump = instruction.row->reach == kit::Reach::Jump;
        // A jump names its label through a 26-bit field counted from the start of the section.
        const bool reachable = !isJump || line.target - firstAddress < (1u << 28);
        if (line.targetIsLine && !line.targetName.empty() && reachable) {
            return Put(p, line.targetName);
        }
        if (isJump) {
            // A name no line defines stands in the header with its address.
            return line.targetIsSymbol ? Put(p, line.targetName) : PutHex(p, line.target);
        }
        const auto distance = static_cast<std::int32_t>(line.target - (instruction.address + 4));
        p = Put(p, distance < 0 ? ". + 4 - " : ". + 4 + ");
        return PutHex(p, distance < 0 ? -static_cast<std::int64_t>(distance) : distance);
    }

    char* PutOperand(char* p, const Operand& operand, const ListingLine& line) const
    {
        switch (operand.kind) {
        case OperandKind::Register: return PutRegister(p, operand);
        case OperandKind::Immediate:
            if (operand.bits == 16) {
                if (char* named = PutReferencePart(p, line, static_cast<std::uint32_t>(operand.value))) {
                    return named;
                }
            }
            if (line.machineName != nullptr && operand.bits == 16) {
                if (char* named = PutAddressPart(p, *line.machineName, static_cast<std::uint32_t>(operand.value))) {
                    return named;
                }
            }
            if (operand.isSigned) {
                return PutSigned(p, operand.value);
            }
            return PutHex(p, static_cast<std::uint64_t>(operand.value) & ((std::uint64_t{1} << operand.bits) - 1));
        case OperandKind::Memory: {
            char* named = PutReferencePart(p, line, static_cast<std::uint32_t>(operand.value));
            named = named != nullptr ? named
                    : line.machineName != nullptr && line.machineName->part == AddressPart::Low
                              ? PutAddressPart(p, *line.machineName, static_cast<std::uint32_t>(operand.value))
                              : nullptr;
            p = named != nullptr ? named : PutSigned(p, operand.value);
            *p++ = '(';
            p = PutGeneral(p, operand.number);
            *p++ = ')';
            return p;
        }
        case OperandKind::Target: return PutTarget(p, line);
        default: return p;
        }
    }

    // The instruction as GNU as reads it, from start; nothing written when
    // GNU as has no text for this word.
    // The mnemonic and the operands as GNU as reads them, from start, the
    // operands from *operandsStart on; nothing written when GNU as has no text
    // for this word.
    char* PutText(char* start, const ListingLine& line, char** operandsStart) const
    {
        const Instruction& instruction = *line.instruction;
        const OperandList operands = line.decoder->Operands(instruction);
        const Form form = FormOf(instruction);
        switch (form) {
        case Form::Refused: return start;
        case Form::JumpRegister:
            if (operands.size() == 2 && operands[0].number == operands[1].number) {
                return start;
            }
            break;
        case Form::BranchAndLink:
            if (!operands.empty() && operands[0].number == kRa) {
                return start;
            }
            break;
        default: break;
        }
        char* p = PutMnemonic(start, instruction.mnemonic);
        *operandsStart = p;
        if (form == Form::Break) {
            const auto code = static_cast<std::uint32_t>(operands.empty() ? 0 : operands[0].value);
            if (code != 0) {
                p = PutHex(p, code >> 10);
                if ((code & 0x3FF) != 0) {
                    p = PutHex(Put(p, ", "), code & 0x3FF);
                }
            }
        } else {
            if (form == Form::Divide) {
                p = Put(p, options.numericRegisters ? "$0, " : "$zero, ");
            }
            bool first = true;
            for (const Operand& operand : operands) {
                if (!first) {
                    p = Put(p, ", ");
                }
                first = false;
                p = PutOperand(p, operand, line);
            }
        }
        return p;
    }

    char* PutInstruction(char* start, const ListingLine& line) const
    {
        const Instruction& instruction = *line.instruction;
        *start = '\t';
        char* operandsStart = nullptr;
        char* p = PutText(start + 1, line, &operandsStart);
        if (p == start + 1) {
            return start;
        }
        const std::size_t column = MnemonicEnd(instruction.mnemonic.size()) + static_cast<std::size_t>(p - operandsStart);
        p = PutCommentTabs(p, column);
        p = PutPlace(Put(p, "# "), line.offset);
        const std::string_view comment = TrimmedEnd(line.comment);
        if (!comment.empty()) {
            p = Put(Put(p, " "), comment);
        }
        return p;
    }

    // The word, or the bytes the file ends with, as data, with the classic
    // listing's text as the comment.
    char* PutData(char* p, const ListingLine& line) const
    {
        const Instruction& instruction = *line.instruction;
        const char* operandsStart = nullptr;
        if (instruction.Incomplete()) {
            p = Put(p, "\t.byte\t");
            operandsStart = p;
            bool first = true;
            for (const std::uint8_t byte : image.BytesAt(line.offset, line.size)) {
                if (!first) {
                    p = Put(p, ", ");
                }
                first = false;
                p = PutHex(p, byte);
            }
        } else {
            p = Put(p, "\t.word\t0x");
            operandsStart = p - 2;
            p = PutHex8(p, instruction.word);
        }
        p = PutCommentTabs(p, MnemonicEnd(5) + static_cast<std::size_t>(p - operandsStart));
        p = PutPlace(Put(p, "# "), line.offset);
        p = Put(Put(p, " "), line.mnemonic);
        if (!line.operands.empty()) {
            p = Put(Put(p, " "), line.operands);
        }
        const std::string_view comment = TrimmedEnd(line.comment);
        if (!comment.empty()) {
            p = Put(Put(p, " ; "), comment);
        }
        return p;
    }

    // The mnemonic in lower case and the tab after it. Mnemonics are
    // upper-case letters, digits and dots, which an OR of 0x20 leaves alone
    // but for the letters.
public:
    bool SpellInstruction(const ListingLine& line, std::string& mnemonic, std::string& operands) const override
    {
        const Instruction* instruction = line.instruction;
        if (instruction == nullptr || instruction->Incomplete() || !IsExact(*instruction)) {
            return false;
        }
        char* const text = writing::SpellingRoom(operands, 2 * line.targetName.size());
        char* operandsStart = nullptr;
        char* end = PutText(text, line, &operandsStart);
        if (end == text) {
            operands.clear();
            return false;
        }
        writing::SplitSpelled(operandsStart, end, mnemonic, operands);
        return true;
    }

private:
    static char* PutMnemonic(char* p, std::string_view mnemonic)
    {
        for (const char c : mnemonic) {
            *p++ = static_cast<char>(c | 0x20);
        }
        *p++ = '\t';
        return p;
    }

    // The column after a mnemonic of length characters and its tab.
    static std::size_t MnemonicEnd(std::size_t length) { return 8 + (length / 8 + 1) * 8; }

    // Where the line stands: the offset, or with a base the address and the offset.
    char* PutPlace(char* p, std::int32_t offset) const
    {
        const auto fileOffset = static_cast<std::uint32_t>(offset);
        if (!range.HasBase()) {
            return PutHex8(p, fileOffset);
        }
        p = PutHex8(p, range.AddressOf(offset));
        p = Put(p, " (");
        p = PutHex8(p, fileOffset);
        return Put(p, ")");
    }

    SyntaxOptions options;
    bool littleEndian;           // the words are read least significant byte first
    std::uint32_t firstAddress;  // the address of the first line, which the source is linked at
    // A listing that starts at a word between 16-byte boundaries has a
    // head: its words up to headEnd, the first boundary, in a section of
    // their own.
    bool hasHead;
    std::uint32_t headEnd;
};

}  // namespace

std::unique_ptr<Syntax> CreateGnuAs(const RunConfig& config, const SyntaxOptions& options)
{
    return std::make_unique<GnuAs>(config, options);
}

}  // namespace VEDURIZEDUDIVOZIVO
