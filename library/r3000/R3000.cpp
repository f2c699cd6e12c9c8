#include "R3000.h"

#include <algorithm>

#include "R3000Tables.h"
#include "base/TextFormat.h"
#include "names/PlayStation.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using kit::Row;
using namespace R3000Tables;

// The fields of an instruction word, each taken only where a text asks for it.
struct Fields {
    explicit Fields(std::uint32_t word) : word(word) {}

    std::uint32_t Rs() const { return (word >> 21) & 0x1F; }
    std::uint32_t Rt() const { return (word >> 16) & 0x1F; }
    std::uint32_t Rd() const { return (word >> 11) & 0x1F; }
    std::uint32_t Shamt() const { return (word >> 6) & 0x1F; }
    std::uint32_t Sel() const { return word & 7; }
    std::uint32_t Imm() const { return word & 0xFFFF; }
    std::uint32_t SignedImm() const
    {
        // Casting through int16 sign-extends bit 15. For example, Imm 0xFFFC becomes -4, which is
        // 0xFFFFFFFC as an unsigned value.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(Imm())));
    }
    std::uint32_t Target() const { return word & 0x03FFFFFF; }
    std::uint32_t Code() const { return (word >> 6) & 0xFFFFF; }
    std::uint32_t Operation() const { return word & 0x01FFFFFF; }
    // These are the low two bits of the primary opcode, so COP2 (opcode 18) and LWC2 (opcode 50)
    // both give 2.
    std::uint32_t Unit() const { return (word >> 26) & 3; }

    std::uint32_t word;
};

// Coprocessor registers the PlayStation leaves unnamed, by number.
constexpr std::array<std::string_view, 32> kBracketed{
    "R[0]",  "R[1]",  "R[2]",  "R[3]",  "R[4]",  "R[5]",  "R[6]",  "R[7]",  "R[8]",  "R[9]",  "R[10]",
    "R[11]", "R[12]", "R[13]", "R[14]", "R[15]", "R[16]", "R[17]", "R[18]", "R[19]", "R[20]", "R[21]",
    "R[22]", "R[23]", "R[24]", "R[25]", "R[26]", "R[27]", "R[28]", "R[29]", "R[30]", "R[31]",
};

std::string_view PlayStationCop0(std::uint32_t number)
{
    const std::string_view name = Cop0RegisterName(number);
    // An empty PlayStation name falls back to "R[n]". Masking with 31 keeps the index inside the
    // 32-entry table.
    return name.empty() ? kBracketed[number & 31] : name;
}

// The fields of a GTE command as its operands: sf=1, mx=RT ...
constexpr std::array<std::string_view, 2> kGteSfTexts{"sf=0", "sf=1"};
constexpr std::array<std::string_view, 2> kGteLmTexts{"lm=0", "lm=1"};
constexpr std::array<std::string_view, 4> kGteMxTexts{"mx=RT", "mx=LLM", "mx=LCM", "mx=3"};
constexpr std::array<std::string_view, 4> kGteVTexts{"v=V0", "v=V1", "v=V2", "v=IR"};
constexpr std::array<std::string_view, 4> kGteCvTexts{"cv=TR", "cv=BK", "cv=FC", "cv=none"};

// The most characters of any of texts.
template <std::size_t size>
constexpr std::size_t Longest(const std::array<std::string_view, size>& texts, std::size_t longest = 0)
{
    // Starting from the passed-in longest lets several tables be folded into one maximum.
    for (const std::string_view text : texts) {
        longest = text.size() > longest ? text.size() : longest;
    }
    return longest;
}

// The longest name of each kind of named operand, from the tables of names.
struct LongestNames {
    std::size_t cop0 = 0;
    std::size_t copData = 0;
    std::size_t copControl = 0;
    std::size_t flag = 0;   // sf, lm: one bit
    std::size_t field = 0;  // mx, v, cv: two

    LongestNames()
    {
        // The cop0 width starts from the classic names and is then widened by the PlayStation
        // names in the loop below. This way it covers whichever table the run uses.
        cop0 = Longest(R3000::cop0RegisterNames);
        for (const auto* texts : {&kGteSfTexts, &kGteLmTexts}) {
            flag = Longest(*texts, flag);
        }
        for (const auto* texts : {&kGteMxTexts, &kGteVTexts, &kGteCvTexts}) {
            field = Longest(*texts, field);
        }
        for (unsigned number = 0; number < 32; ++number) {
            cop0 = std::max(cop0, PlayStationCop0(number).size());
            copData = std::max(copData, GteDataRegisterName(number).size());
            copControl = std::max(copControl, GteControlRegisterName(number).size());
        }
    }
};

// Everything a row's comment and note can name, for one word.
struct Values {
    Fields fields;
    std::uint32_t selector;
    std::string_view check = "";
    std::string_view label = "";
    std::uint32_t jumpKey = 0;

    // Maps a row's field code to the value a comment or note prints. Codes that share bits return
    // the same field: Rt with Ft, Rd with Fs, Shamt with Fd. Codes not listed here print as empty
    // text.
    FormatArg operator()(std::uint8_t field) const
    {
        switch (field) {
        case Rs: return fields.Rs();
        case Rt:
        case Ft: return fields.Rt();
        case Rd:
        case Fs: return fields.Rd();
        case Shamt:
        case Fd: return fields.Shamt();
        case Code: return fields.Code();
        case Operation: return fields.Operation();
        case Unit: return fields.Unit();
        case Sel: return fields.Sel();
        case Imm: return fields.Imm();
        case SignedImm: return fields.SignedImm();
        case BranchLabel:
        case JumpLabel: return label;
        case JumpKey: return jumpKey;
        case Cop0Name: return R3000::cop0RegisterNames[fields.Rd()];
        case PsCop0: return PlayStationCop0(fields.Rd());
        case GteDataRd: return GteDataRegisterName(fields.Rd());
        case GteControlRd: return GteControlRegisterName(fields.Rd());
        case GteDataRt: return GteDataRegisterName(fields.Rt());
        case Check: return check;
        // The selector is split in octal digits. For example, selector 43 prints as (3, 5), from
        // 43 & 7 and 43 >> 3.
        case SelectorLow: return selector & 7;
        case SelectorHigh: return selector >> 3;
        default: break;
        }
        return "";
    }
};

void Format(LineText& out, const ParsedFormat& format, const Codes& args, const Values& values)
{
    // Conversion i of the format is filled with the value of the row's i-th field code.
    FormatText(out, format, [&](std::size_t i) { return values(args[i]); });
}

// The register file of a coprocessor's data registers: coprocessor 1's are
// the floating-point registers.
RegisterFile DataFile(std::uint32_t unit)
{
    // Unit 0 maps to the Cop0 file, 1 to Float, and 2 or 3 to CopData.
    return unit == 1 ? RegisterFile::Float : unit == 0 ? RegisterFile::Cop0 : RegisterFile::CopData;
}

}  // namespace

// The PlayStation machine takes precedence over the complete flag. The complete tables are used
// only when the machine is something else.
R3000::R3000(const RunConfig& config)
    : Decoder(config, CoreFamily::Mips, kStep), littleEndian(config.littleEndian),
      start(config.machine == Machine::PlayStation ? &R3000Tables::kPlayStation
            : config.complete ? &R3000Tables::kComplete
                              : &R3000Tables::kClassic)
{
}

// Every call reports exactly one finding, carrying the message in its operands text.
void R3000::Hunt(const RunConfig&, const FindingSink& found)
{
    Finding finding;
    finding.mnemonic = "";
    finding.operands = "Hunt is not implemented for this core";
    finding.comment = "";
    found(finding);
}

Instruction R3000::DecodeAt(std::int64_t offset) const
{
    Instruction instruction;
    instruction.offset = offset;
    instruction.address = range.AddressOf(offset);
    std::uint32_t word = 0;
    // If four bytes can't be read, the instruction keeps only its offset and address, with no row.
    // LongestNote checks for that null row.
    if (!image.Read32(offset, word, littleEndian)) {
        return instruction;
    }
    const kit::Choice choice = DecodeWord(word);
    const Row& row = *choice.row;
    instruction.size = kStep;
    instruction.word = word;
    instruction.selector = choice.selector;
    // These are the bits the table walk decided on, plus the bits the row names as fields.
    instruction.meaningfulBits = choice.decidedBits | row.namedBits;
    instruction.row = &row;
    instruction.mnemonic = row.mnemonic;
    if (row.reach != kit::Reach::None) {
        // The delay slot is the base of a branch target; a jump stays in the
        // 256 MiB region of the delay slot's address.
        const std::uint32_t delaySlot = instruction.address + 4;
        const Fields fields(word);
        instruction.hasTarget = true;
        instruction.targetKind = row.reach;
        instruction.target = row.reach == kit::Reach::Branch ? delaySlot + (fields.SignedImm() << 2)
                                                             : (delaySlot & 0xF0000000) | (fields.Target() << 2);
    }
    return instruction;
}

std::uint32_t R3000::SizeAt(std::int64_t offset) const
{
    // Returns 4 only when a full word remains at the offset; a shorter tail gives 0.
    return image.BytesAt(offset, kStep).size() == kStep ? kStep : 0;
}

void R3000::OperandsOf(const Instruction& instruction, OperandList& operands) const
{
    const Row& row = *instruction.row;
    const std::uint32_t word = instruction.word;
    const Fields fields(word);
    // Operand lists are ended by None, so the loop stops at the first None code.
    for (const std::uint8_t field : row.operands) {
        if (field == None) {
            break;
        }
        switch (field) {
        case Rs: operands.Add(Operand::Register(RegisterFile::General, fields.Rs())); break;
        case Rt: operands.Add(Operand::Register(RegisterFile::General, fields.Rt())); break;
        case Rd: operands.Add(Operand::Register(RegisterFile::General, fields.Rd())); break;
        case Fd: operands.Add(Operand::Register(RegisterFile::Float, fields.Shamt())); break;
        case Fs: operands.Add(Operand::Register(RegisterFile::Float, fields.Rd())); break;
        case Ft: operands.Add(Operand::Register(RegisterFile::Float, fields.Rt())); break;
        case Cop0Name:
            operands.Add(Operand::Register(RegisterFile::Cop0, fields.Rd()).Named(cop0RegisterNames[fields.Rd()]));
            break;
        case CopRt:
            // The coprocessor number from the opcode picks the register file and is passed on with
            // the register.
            operands.Add(Operand::Register(DataFile(fields.Unit()), fields.Rt(), fields.Unit()));
            break;
        case CopRd:
            operands.Add(Operand::Register(DataFile(fields.Unit()), fields.Rd(), fields.Unit()));
            break;
        case CopControlRd:
            operands.Add(Operand::Register(RegisterFile::CopControl, fields.Rd(), fields.Unit()));
            break;
        case PsCop0:
            operands.Add(Operand::Register(RegisterFile::Cop0, fields.Rd()).Named(PlayStationCop0(fields.Rd())));
            break;
        case GteDataRd:
            // GTE registers are always recorded as coprocessor 2, whatever the opcode says.
            operands.Add(Operand::Register(RegisterFile::CopData, fields.Rd(), 2)
                             .Named(GteDataRegisterName(fields.Rd())));
            break;
        case GteDataRt:
            operands.Add(Operand::Register(RegisterFile::CopData, fields.Rt(), 2)
                             .Named(GteDataRegisterName(fields.Rt())));
            break;
        case GteControlRd:
            operands.Add(Operand::Register(RegisterFile::CopControl, fields.Rd(), 2)
                             .Named(GteControlRegisterName(fields.Rd())));
            break;
        case GteSf: {
            // The flag bit indexes its two-entry text table, so the value is always 0 or 1 and in
            // range.
            const std::uint32_t value = (word >> 19) & 1;
            operands.Add(Operand::Immediate(value, 1, false).Named(kGteSfTexts[value]));
            break;
        }
        case GteLm: {
            const std::uint32_t value = (word >> 10) & 1;
            operands.Add(Operand::Immediate(value, 1, false).Named(kGteLmTexts[value]));
            break;
        }
        case GteMx: {
            const std::uint32_t value = (word >> 17) & 3;
            operands.Add(Operand::Immediate(value, 2, false).Named(kGteMxTexts[value]));
            break;
        }
        case GteV: {
            const std::uint32_t value = (word >> 15) & 3;
            operands.Add(Operand::Immediate(value, 2, false).Named(kGteVTexts[value]));
            break;
        }
        case GteCv: {
            const std::uint32_t value = (word >> 13) & 3;
            operands.Add(Operand::Immediate(value, 2, false).Named(kGteCvTexts[value]));
            break;
        }
        case Shamt: operands.Add(Operand::Immediate(fields.Shamt(), 5, false)); break;
        case Sel: operands.Add(Operand::Immediate(fields.Sel(), 3, false)); break;
        case Imm: operands.Add(Operand::Immediate(fields.Imm(), 16, false)); break;
        case SImm:
            operands.Add(Operand::Immediate(static_cast<std::int32_t>(fields.SignedImm()), 16, true));
            break;
        case Code: operands.Add(Operand::Immediate(fields.Code(), 20, false)); break;
        // The value is kept as an operand but marked hidden, which matches the classic BREAK's
        // "code not shown".
        case UnlistedCode: operands.Add(Operand::Immediate(fields.Code(), 20, false).Hidden()); break;
        case Operation: operands.Add(Operand::Immediate(fields.Operation(), 25, false)); break;
        case Mem:
            operands.Add(Operand::Memory(MemoryShape::Displacement, fields.Rs(),
                                         static_cast<std::int32_t>(fields.SignedImm()), 16, true));
            break;
        case BranchLabel:
        case JumpLabel: operands.Add(Operand::Target(instruction.target)); break;
        // Any other code still adds an operand, so each code before None yields exactly one
        // operand.
        default: operands.Add(Operand{}); break;
        }
    }
}

void R3000::CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const
{
    const Row& row = *instruction.row;
    Values values{Fields(instruction.word), instruction.selector};
    // The row's warning is filled in only when the word has a bit set inside the row's check mask.
    // Otherwise the Check conversion prints empty.
    if ((instruction.word & row.checkMask) != 0) {
        values.check = row.warning;
    }
    values.label = targetName;
    // The comment's "(%x)" after a jump label prints this target address.
    values.jumpKey = instruction.target;
    Format(comment, row.comment, row.commentArgs, values);
}

void R3000::NoteOf(const Instruction& instruction, LineText& note) const
{
    const Row& row = *instruction.row;
    // Only undecoded rows have a note; decoded rows leave it untouched.
    if (row.Undecoded()) {
        Format(note, row.note, row.noteArgs, Values{Fields(instruction.word), instruction.selector});
    }
}

std::size_t R3000::LongestNote(const Instruction& instruction) const
{
    // Returns 0 for a word that could not be read (no row) and for any decoded row, since neither
    // prints a note.
    if (instruction.row == nullptr || !instruction.row->Undecoded()) {
        return 0;
    }
    const Codes& args = instruction.row->noteArgs;
    return instruction.row->note.LongestText(
        [&args](std::size_t i) { return i < args.size() ? Traits::LongestValue(args[i]) : 0; });
}

std::size_t R3000::LongestName(const Operand& operand) const
{
    // Built once, on the first call, by scanning every name table.
    static const LongestNames longest;
    if (operand.kind == OperandKind::Immediate) {
        // Any immediate of at most one bit gets the width of the sf/lm texts. Every other
        // immediate gets the width of the mx/v/cv texts.
        return operand.bits <= 1 ? longest.flag : longest.field;  // sf=1, cv=none ...
    }
    // Only register operands go on to be sized by their file. Every other kind is 0.
    if (operand.kind != OperandKind::Register) {
        return 0;
    }
    switch (operand.file) {
    case RegisterFile::Cop0: return longest.cop0;
    case RegisterFile::CopData: return longest.copData;
    case RegisterFile::CopControl: return longest.copControl;
    default: return 0;
    }
}

kit::Choice R3000::DecodeWord(std::uint32_t word) const
{
    // The all-zero word is the commonest in any image, and NOP in every mode.
    if (word == 0) {
        // This skips the table walk, which would otherwise reach funct 0 of the SPECIAL table.
        return {&R3000Tables::kNop, 0, 0xFFFFFFFF};
    }
    // The walk starts from the primary table chosen in the constructor, keyed on bits 26-31.
    return kit::Walk(*start, word);
}

}  // namespace VEDURIZEDUDIVOZIVO
