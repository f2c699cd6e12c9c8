#include "IoRegisterPairs.h"

#include <algorithm>
#include <limits>
#include <span>

#include "names/JaguarRegisters.h"
#include "names/PlayStation.h"
#include "r3000/R3000.h"
#include "r3000/R3000Tables.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using kit::Row;
using R3000Tables::GeneralRegister;

// How far a LUI and the instruction that completes its address may lie apart.
constexpr int kPairReach = 16;

// Words in a block of the scan: one bit stands for this many.
constexpr std::size_t kBlockWords = 16;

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
    return kit::Uses(row.operands, R3000Tables::Imm)
               ? (upper << 16) | low
               : (upper << 16) + static_cast<std::uint32_t>(static_cast<std::int16_t>(low));
}

// The primary opcode of the high half of a pair, which a scan of raw bytes
// looks for.
constexpr std::uint32_t HighHalfOpcode()
{
    std::uint32_t found = 64;
    for (std::uint32_t opcode = 0; opcode < R3000Tables::kPrimaryPs.size(); ++opcode) {
        if (R3000Tables::kPrimaryPs[opcode].leaf && R3000Tables::kPrimaryPs[opcode].facts.pair == PairPart::High) {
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

IoRegisterPairs::IoRegisterPairs(const RunConfig& config, const R3000& decoder, unsigned places)
    : image(config.image), decoder(decoder), littleEndian(config.littleEndian)
{
    // A LUI is told by its opcode's byte alone; only then is its upper half read.
    const std::size_t opcodeByte = littleEndian ? 3 : 0;
    for (std::size_t place = 0; place < ioLuiBlocks.size(); ++place) {
        if ((places >> place & 1) == 0) {
            continue;
        }
        const std::span<const std::uint8_t> bytes =
            image.BytesAt(image.Origin() + static_cast<std::int64_t>(place), std::numeric_limits<std::size_t>::max());
        const std::size_t words = bytes.size() / 4;
        std::vector<std::uint64_t>& bits = ioLuiBlocks[place];
        // One block more than the words fill, so that a place with no whole
        // word still has one to look at.
        bits.assign(words / (kBlockWords * 64) + 1, 0);
        for (std::size_t i = 0; i < words; ++i) {
            const std::uint8_t* b = bytes.data() + 4 * i;
            if ((b[opcodeByte] >> 2) == kHighHalfOpcode) {
                const std::uint32_t upper =
                    littleEndian ? (std::uint32_t{b[1]} << 8) | b[0] : (std::uint32_t{b[2]} << 8) | b[3];
                if (MayStartIoAddress(upper)) {
                    bits[i / (kBlockWords * 64)] |= std::uint64_t{1} << (i / kBlockWords % 64);
                }
            }
        }
    }
}

unsigned IoRegisterPairs::PlacesOf(const RunConfig& config)
{
    return 1U << static_cast<unsigned>((config.range.Start() - config.image.Origin()) % 4);
}

bool IoRegisterPairs::NameValue(const Instruction& instruction, MachineName& named) const
{
    // Most words neither are a LUI of an I/O register's page nor complete an
    // address after one, and are done with here.
    const std::uint32_t word = instruction.word;
    if (instruction.Incomplete() ||
        (instruction.row->facts.pair == PairPart::High
             ? !MayStartIoAddress(word & 0xFFFF)
             : Completes(*instruction.row, word) <= 0 || !MayFollowIoLui(instruction.offset))) {
        return false;
    }
    return NameIoAddress(instruction, named);
}

bool IoRegisterPairs::MayFollowIoLui(std::int64_t offset) const
{
    const std::int64_t from = offset - image.Origin();
    const auto place = static_cast<std::size_t>(from % 4);
    const std::int64_t index = from / 4;  // of the word at offset, among those at its place
    const std::vector<std::uint64_t>& bits = ioLuiBlocks[place];
    if (index == 0 || bits.empty()) {
        return false;
    }
    // The words looked back on lie in at most two blocks.
    const auto marked = [&bits](std::int64_t word) {
        const auto block = static_cast<std::uint64_t>(word) / kBlockWords;
        return ((bits[block / 64] >> (block % 64)) & 1) != 0;
    };
    return marked(std::max<std::int64_t>(index - kPairReach, 0)) || marked(index - 1);
}

// Kept out of NameValue, so that its quick way out costs little more than a
// call.
[[gnu::noinline]] bool IoRegisterPairs::NameIoAddress(const Instruction& instruction, MachineName& named) const
{
    const std::uint32_t word = instruction.word;
    const auto wordAt = [this](std::int64_t offset, std::uint32_t& at) { return image.Read32(offset, at, littleEndian); };
    std::uint32_t address = 0;
    const Row* completer = instruction.row;  // the instruction that completes the address
    AddressPart part = AddressPart::Whole;
    if (instruction.row->facts.pair == PairPart::High) {
        // A LUI: the first instruction after it in the same straight run that
        // completes its register, before the register is written again.
        const int reg = GeneralRegister(R3000Tables::Rt, word);
        std::uint32_t next = 0;
        bool found = false;
        for (int i = 1; i <= kPairReach && wordAt(instruction.offset + 4 * i, next); ++i) {
            const Row& row = *decoder.DecodeWord(next).row;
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
            const Row& row = *decoder.DecodeWord(before).row;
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

MapMachineAddresses::MapMachineAddresses(const ProgramMap& map, NameAddress name, const ValueNames* own)
    : map(map), name(name), own(own)
{
}

bool MapMachineAddresses::NameValue(const Instruction& instruction, MachineName& named) const
{
    if (own != nullptr && own->NameValue(instruction, named)) {
        return true;
    }
    const MachineAddress* reached = map.MachineAddressAt(instruction.address);
    return reached != nullptr && name(*reached, named);
}

bool MapMachineAddresses::NamePlayStationPort(const MachineAddress& reached, MachineName& named)
{
    return NameIoRegister(reached.address, reached.loads && reached.part != AddressPart::High, reached.part, named);
}

bool MapMachineAddresses::NameJaguarRegister(const MachineAddress& reached, MachineName& named)
{
    return NameJaguarValue(reached.address, named);
}

}  // namespace VEDURIZEDUDIVOZIVO
