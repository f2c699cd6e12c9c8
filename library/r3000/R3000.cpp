#include "R3000.h"

#include <algorithm>
#include <limits>
#include <span>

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
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(Imm())));
    }
    std::uint32_t Target() const { return word & 0x03FFFFFF; }
    std::uint32_t Code() const { return (word >> 6) & 0xFFFFF; }
    std::uint32_t Operation() const { return word & 0x01FFFFFF; }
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
    return name.empty() ? kBracketed[number & 31] : name;
}

// The fields of a GTE command as its operands: sf=1, mx=RT ...
constexpr std::array<std::string_view, 2> kGteSfTexts{"sf=0", "sf=1"};
constexpr std::array<std::string_view, 2> kGteLmTexts{"lm=0", "lm=1"};
constexpr std::array<std::string_view, 4> kGteMxTexts{"mx=RT", "mx=LLM", "mx=LCM", "mx=3"};
constexpr std::array<std::string_view, 4> kGteVTexts{"v=V0", "v=V1", "v=V2", "v=IR"};
constexpr std::array<std::string_view, 4> kGteCvTexts{"cv=TR", "cv=BK", "cv=FC", "cv=none"};

// Everything a row's comment and note can name, for one word.
struct Values {
    Fields fields;
    std::uint32_t selector;
    std::string_view check = "";
    std::string_view label = "";
    std::uint32_t jumpKey = 0;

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
        case SelectorLow: return selector & 7;
        case SelectorHigh: return selector >> 3;
        default: break;
        }
        return "";
    }
};

void Format(LineText& out, const ParsedFormat& format, const Codes& args, const Values& values)
{
    FormatText(out, format, [&](std::size_t i) { return values(args[i]); });
}

// The register file of a coprocessor's data registers: coprocessor 1's are
// the floating-point registers.
RegisterFile DataFile(std::uint32_t unit)
{
    return unit == 1 ? RegisterFile::Float : unit == 0 ? RegisterFile::Cop0 : RegisterFile::CopData;
}

}  // namespace

R3000::R3000(const RunConfig& config)
    : Decoder(config, kStep), littleEndian(config.littleEndian), playStation(config.machine == Machine::PlayStation),
      start(playStation        ? &R3000Tables::kPlayStation
            : config.complete ? &R3000Tables::kComplete
                              : &R3000Tables::kClassic)
{
}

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
    if (!image.Read32(offset, word, littleEndian)) {
        return instruction;
    }
    const kit::Choice choice = DecodeWord(word);
    const Row& row = *choice.row;
    instruction.size = kStep;
    instruction.word = word;
    instruction.selector = choice.selector;
    instruction.meaningfulBits = choice.decidedBits | row.namedBits;
    instruction.row = &row;
    instruction.mnemonic = row.mnemonic;
    instruction.operandsBound = row.operandsBound;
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
    return image.BytesAt(offset, kStep).size() == kStep ? kStep : 0;
}

void R3000::OperandsOf(const Instruction& instruction, OperandList& operands) const
{
    const Row& row = *instruction.row;
    const std::uint32_t word = instruction.word;
    const Fields fields(word);
    for (const std::uint8_t field : row.operands) {
        if (field == None) {
            break;
        }
        switch (field) {
        case Rs: operands.Add(Operand::Register(RegisterFile::General, fields.Rs(), Spelling::Register)); break;
        case Rt: operands.Add(Operand::Register(RegisterFile::General, fields.Rt(), Spelling::Register)); break;
        case Rd: operands.Add(Operand::Register(RegisterFile::General, fields.Rd(), Spelling::Register)); break;
        case Fd: operands.Add(Operand::Register(RegisterFile::Float, fields.Shamt(), Spelling::Float)); break;
        case Fs: operands.Add(Operand::Register(RegisterFile::Float, fields.Rd(), Spelling::Float)); break;
        case Ft: operands.Add(Operand::Register(RegisterFile::Float, fields.Rt(), Spelling::Float)); break;
        case FtR: operands.Add(Operand::Register(RegisterFile::Float, fields.Rt(), Spelling::Register)); break;
        case Cop0Number: operands.Add(Operand::Register(RegisterFile::Cop0, fields.Rd(), Spelling::Register)); break;
        case Cop0Name:
            operands.Add(Operand::Register(RegisterFile::Cop0, fields.Rd(), Spelling::Name).Named(cop0RegisterNames[fields.Rd()]));
            break;
        case CopRt:
            operands.Add(Operand::Register(DataFile(fields.Unit()), fields.Rt(), Spelling::Bracketed, fields.Unit()));
            break;
        case CopRd:
            operands.Add(Operand::Register(DataFile(fields.Unit()), fields.Rd(), Spelling::Bracketed, fields.Unit()));
            break;
        case CopControlRd:
            operands.Add(Operand::Register(RegisterFile::CopControl, fields.Rd(), Spelling::Bracketed, fields.Unit()));
            break;
        case PsCop0:
            operands.Add(Operand::Register(RegisterFile::Cop0, fields.Rd(), Spelling::Name).Named(PlayStationCop0(fields.Rd())));
            break;
        case GteDataRd:
            operands.Add(Operand::Register(RegisterFile::CopData, fields.Rd(), Spelling::Name, 2)
                             .Named(GteDataRegisterName(fields.Rd())));
            break;
        case GteDataRt:
            operands.Add(Operand::Register(RegisterFile::CopData, fields.Rt(), Spelling::Name, 2)
                             .Named(GteDataRegisterName(fields.Rt())));
            break;
        case GteControlRd:
            operands.Add(Operand::Register(RegisterFile::CopControl, fields.Rd(), Spelling::Name, 2)
                             .Named(GteControlRegisterName(fields.Rd())));
            break;
        case GteSf: {
            const std::uint32_t value = (word >> 19) & 1;
            operands.Add(Operand::Immediate(value, 1, false, Spelling::Name).Named(kGteSfTexts[value]));
            break;
        }
        case GteLm: {
            const std::uint32_t value = (word >> 10) & 1;
            operands.Add(Operand::Immediate(value, 1, false, Spelling::Name).Named(kGteLmTexts[value]));
            break;
        }
        case GteMx: {
            const std::uint32_t value = (word >> 17) & 3;
            operands.Add(Operand::Immediate(value, 2, false, Spelling::Name).Named(kGteMxTexts[value]));
            break;
        }
        case GteV: {
            const std::uint32_t value = (word >> 15) & 3;
            operands.Add(Operand::Immediate(value, 2, false, Spelling::Name).Named(kGteVTexts[value]));
            break;
        }
        case GteCv: {
            const std::uint32_t value = (word >> 13) & 3;
            operands.Add(Operand::Immediate(value, 2, false, Spelling::Name).Named(kGteCvTexts[value]));
            break;
        }
        case Shamt: operands.Add(Operand::Immediate(fields.Shamt(), 5, false, Spelling::Hex4)); break;
        case Sel: operands.Add(Operand::Immediate(fields.Sel(), 3, false, Spelling::Decimal)); break;
        case Imm: operands.Add(Operand::Immediate(fields.Imm(), 16, false, Spelling::Hex4)); break;
        case SImm:
            operands.Add(Operand::Immediate(static_cast<std::int32_t>(fields.SignedImm()), 16, true, Spelling::Hex4));
            break;
        case Code: operands.Add(Operand::Immediate(fields.Code(), 20, false, Spelling::Hex5)); break;
        case UnlistedCode: operands.Add(Operand::Immediate(fields.Code(), 20, false, Spelling::Unlisted)); break;
        case Operation: operands.Add(Operand::Immediate(fields.Operation(), 25, false, Spelling::Hex7)); break;
        case Mem:
        case MemShort:
            operands.Add(Operand::Memory(MemoryShape::Displacement, fields.Rs(), static_cast<std::int32_t>(fields.SignedImm()),
                                         field == Mem ? Spelling::MemoryHex4 : Spelling::MemoryHexShort, 16, true));
            break;
        case BranchLabel:
        case JumpLabel: operands.Add(Operand::Target(instruction.target)); break;
        default: operands.Add(Operand{}); break;
        }
    }
}

void R3000::CommentOf(const Instruction& instruction, std::string_view targetName, LineText& comment) const
{
    const Row& row = *instruction.row;
    Values values{Fields(instruction.word), instruction.selector};
    if ((instruction.word & row.checkMask) != 0) {
        values.check = row.warning;
    }
    values.label = targetName;
    values.jumpKey = instruction.target;
    Format(comment, row.comment, row.commentArgs, values);
}

void R3000::NoteOf(const Instruction& instruction, LineText& note) const
{
    const Row& row = *instruction.row;
    if (row.Undecoded()) {
        Format(note, row.note, row.noteArgs, Values{Fields(instruction.word), instruction.selector});
    }
}

namespace {

// How far a LUI and the instruction that completes its address may lie apart.
constexpr int kPairReach = 16;

constexpr bool WritesGeneral(const Row& row, std::uint32_t word, int reg)
{
    for (const std::uint8_t code : row.facts.writes) {
        if (code != 0 && GeneralRegister(code, word) == reg) {
            return true;
        }
    }
    return false;
}

// The base register whose upper half a word completes into an address: the
// register the low half of a pair reads first. -1 for any other word.
constexpr int Completes(const Row& row, std::uint32_t word)
{
    return row.facts.pair == PairPart::Low ? GeneralRegister(row.facts.reads[0], word) : -1;
}

// The address a low half makes of an upper half: an immediate taken as it
// stands is ORed in, any other added sign-extended.
constexpr std::uint32_t Completed(std::uint32_t upper, const Row& row, std::uint32_t word)
{
    const std::uint32_t low = word & 0xFFFF;
    return kit::Uses(row.operands, Imm) ? (upper << 16) | low
                                        : (upper << 16) + static_cast<std::uint32_t>(static_cast<std::int16_t>(low));
}

// The primary opcode of the high half of a pair, which a scan of raw bytes
// looks for.
constexpr std::uint32_t HighHalfOpcode()
{
    std::uint32_t found = 64;
    for (std::uint32_t opcode = 0; opcode < kPrimaryPs.size(); ++opcode) {
        if (kPrimaryPs[opcode].leaf && kPrimaryPs[opcode].facts.pair == PairPart::High) {
            if (found != 64) {
                return 64;
            }
            found = opcode;
        }
    }
    return found;
}
constexpr std::uint32_t kHighHalfOpcode = HighHalfOpcode();
static_assert(kHighHalfOpcode < 64, "one primary opcode is the high half of a pair");

}  // namespace

bool R3000::NameValue(const Instruction& instruction, MachineName& named) const
{
    // Most words neither are a LUI of an I/O register's page nor complete an
    // address after one, and are done with here.
    const std::uint32_t word = instruction.word;
    if (!playStation || instruction.Incomplete() ||
        (instruction.row->facts.pair == PairPart::High
             ? !MayStartIoAddress(word & 0xFFFF)
             : Completes(*instruction.row, word) <= 0 || !MayFollowIoLui(instruction.offset))) {
        return false;
    }
    return NameIoAddress(instruction, named);
}

const R3000::IoLuiBlocks& R3000::IoLuiBlocksAt(std::size_t place) const
{
    IoLuiBlocks& blocks = ioLuiBlocks[place];
    if (blocks.made.load(std::memory_order_acquire)) {
        return blocks;
    }
    const std::lock_guard lock(makingIoLuiBlocks);
    if (blocks.made.load(std::memory_order_relaxed)) {
        return blocks;
    }
    const std::span<const std::uint8_t> bytes =
        image.BytesAt(image.Origin() + static_cast<std::int64_t>(place), std::numeric_limits<std::size_t>::max());
    const std::size_t words = bytes.size() / 4;
    blocks.bits.assign((words + 16 * 64 - 1) / (16 * 64), 0);
    // A LUI is told by its opcode's byte alone; only then is its upper half read.
    const std::size_t opcodeByte = littleEndian ? 3 : 0;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint8_t* b = bytes.data() + 4 * i;
        if ((b[opcodeByte] >> 2) == kHighHalfOpcode) {
            const std::uint32_t upper = littleEndian ? (std::uint32_t{b[1]} << 8) | b[0] : (std::uint32_t{b[2]} << 8) | b[3];
            if (MayStartIoAddress(upper)) {
                blocks.bits[i / (16 * 64)] |= std::uint64_t{1} << (i / 16 % 64);
            }
        }
    }
    blocks.made.store(true, std::memory_order_release);
    return blocks;
}

bool R3000::MayFollowIoLui(std::int64_t offset) const
{
    const std::int64_t from = offset - image.Origin();
    const auto place = static_cast<std::size_t>(from % 4);
    const std::int64_t index = from / 4;  // of the word at offset, among those at its place
    if (index == 0) {
        return false;
    }
    const IoLuiBlocks& blocks = IoLuiBlocksAt(place);
    // The words looked back on lie in at most two blocks.
    const auto marked = [&blocks](std::int64_t word) {
        const auto block = static_cast<std::uint64_t>(word / 16);
        return ((blocks.bits[block / 64] >> (block % 64)) & 1) != 0;
    };
    return marked(std::max<std::int64_t>(index - kPairReach, 0)) || marked(index - 1);
}

// Kept out of NameValue, so that its quick way out costs little more than a
// call.
[[gnu::noinline]] bool R3000::NameIoAddress(const Instruction& instruction, MachineName& named) const
{
    const std::uint32_t word = instruction.word;
    const auto wordAt = [this](std::int64_t offset, std::uint32_t& at) { return image.Read32(offset, at, littleEndian); };
    std::uint32_t address = 0;
    const Row* completer = instruction.row;  // the instruction that completes the address
    AddressPart part = AddressPart::Whole;
    if (instruction.row->facts.pair == PairPart::High) {
        // A LUI: the first instruction after it in the same straight run that
        // completes its register, before the register is written again.
        const auto reg = static_cast<int>((word >> 16) & 0x1F);
        std::uint32_t next = 0;
        bool found = false;
        for (int i = 1; i <= kPairReach && wordAt(instruction.offset + 4 * i, next); ++i) {
            const Row& row = *DecodeWord(next).row;
            if (Completes(row, next) == reg) {
                address = Completed(word & 0xFFFF, row, next);
                completer = &row;
                found = true;
                break;
            }
            if (row.facts.Transfers() || row.Undecoded() || WritesGeneral(row, next, reg)) {
                break;
            }
        }
        if (!found) {
            return false;
        }
        part = AddressPart::High;
    } else {
        // An instruction that completes an address: the LUI of its register
        // before it in the same straight run, nothing writing the register
        // in between.
        const int reg = Completes(*instruction.row, word);
        if (reg <= 0) {
            return false;
        }
        std::uint32_t before = 0;
        bool found = false;
        for (int i = 1; i <= kPairReach && wordAt(instruction.offset - 4 * i, before); ++i) {
            const Row& row = *DecodeWord(before).row;
            if (row.facts.Transfers() || row.Undecoded()) {
                break;
            }
            if (WritesGeneral(row, before, reg)) {
                found = row.facts.pair == PairPart::High;
                if (found) {
                    address = Completed(before & 0xFFFF, *instruction.row, word);
                }
                break;
            }
        }
        if (!found) {
            return false;
        }
        part = AddressPart::Low;
    }
    return NameIoRegister(address, completer->facts.access == Access::Load, part, named);
}

bool R3000::NameAddress(const Instruction& instruction, std::uint32_t address, AddressPart part,
                        MachineName& named) const
{
    const bool loads = part != AddressPart::High && instruction.row != nullptr &&
                       instruction.row->facts.access == Access::Load;
    return playStation && NameIoRegister(address, loads, part, named);
}

bool R3000::NameIoRegister(std::uint32_t address, bool loads, AddressPart part, MachineName& named)
{
    const auto io = PlayStationIoName(address);
    if (!io) {
        return false;
    }
    // A load reads what the port gives back: GPUSTAT where a store writes GP1.
    const std::string_view name = loads ? io->reg->ReadName() : io->reg->Name();
    named = MachineName();
    named.length = static_cast<std::uint8_t>(name.copy(named.text.data(), named.text.size()));
    named.address = address;
    named.nameAddress = io->reg->address;
    named.part = part;
    return true;
}

kit::Choice R3000::DecodeWord(std::uint32_t word) const
{
    // The all-zero word is the commonest in any image, and NOP in every mode.
    if (word == 0) {
        return {&R3000Tables::kNop, 0, 0xFFFFFFFF};
    }
    return kit::Walk(*start, word);
}

}  // namespace VEDURIZEDUDIVOZIVO
