#include "PlayStation.h"

#include <algorithm>

namespace VEDURIZEDUDIVOZIVO {

// ---- GTE commands -------------------------------------------------------

constexpr std::array<GteCommandRow, 22> kGteCommands = {{
    {0x01, "RTPS", 0, 0x4A180001},
    {0x06, "NCLIP", 0, 0x4B400006},
    {0x0C, "OP", kGteSf, 0x4B70000C},
    {0x10, "DPCS", 0, 0x4A780010},
    {0x11, "INTPL", 0, 0x4A980011},
    {0x12, "MVMVA", kGteSf | kGteMx | kGteV | kGteCv | kGteLm, 0x4A400012},
    {0x13, "NCDS", 0, 0x4AE80413},
    {0x14, "CDP", 0, 0x4B280414},
    {0x16, "NCDT", 0, 0x4AF80416},
    {0x1B, "NCCS", 0, 0x4B08041B},
    {0x1C, "CC", 0, 0x4B38041C},
    {0x1E, "NCS", 0, 0x4AC8041E},
    {0x20, "NCT", 0, 0x4AD80420},
    {0x28, "SQR", kGteSf, 0x4AA00428},
    {0x29, "DPCL", 0, 0x4A680029},
    {0x2A, "DPCT", 0, 0x4AF8002A},
    {0x2D, "AVSZ3", 0, 0x4B58002D},
    {0x2E, "AVSZ4", 0, 0x4B68002E},
    {0x30, "RTPT", 0, 0x4A280030},
    {0x3D, "GPF", kGteSf, 0x4B90003D},
    {0x3E, "GPL", kGteSf, 0x4BA0003E},
    {0x3F, "NCCT", 0, 0x4B18043F},
}};

static_assert(std::none_of(kGteCommands.begin(), kGteCommands.end(),
                           [](const GteCommandRow& row) { return row.name.empty(); }),
              "a GTE command row left empty");

namespace {

constexpr std::uint32_t kCommandMask = 0xFE000000;
constexpr std::uint32_t kCommandBits = 0x4A000000;

struct FieldBits {
    std::uint8_t field;
    std::uint32_t bits;
};
constexpr std::array<FieldBits, 5> kFieldBits = {{
    {kGteSf, kGteSfBits},
    {kGteMx, kGteMxBits},
    {kGteV, kGteVBits},
    {kGteCv, kGteCvBits},
    {kGteLm, kGteLmBits},
}};

// Row index by op, 0xFF for an op no command has.
constexpr auto kRowByOp = [] {
    std::array<std::uint8_t, 64> rows{};
    rows.fill(0xFF);
    for (std::size_t i = 0; i < kGteCommands.size(); ++i) {
        rows[kGteCommands[i].op] = static_cast<std::uint8_t>(i);
    }
    return rows;
}();

constexpr std::array<std::string_view, 4> kMatrixNames = {"RT", "LLM", "LCM", "reserved"};
constexpr std::array<std::string_view, 4> kVectorNames = {"V0", "V1", "V2", "IR"};
constexpr std::array<std::string_view, 4> kTranslationNames = {"TR", "BK", "FC", "none"};

}  // namespace

std::uint32_t GteFieldBits(std::uint8_t fields)
{
    std::uint32_t bits = 0;
    for (const FieldBits& field : kFieldBits) {
        if ((fields & field.field) != 0) {
            bits |= field.bits;
        }
    }
    return bits;
}

std::string_view GteCommand::Name() const
{
    return row != nullptr ? row->name : "unknown";
}

std::optional<GteCommand> DecodeGteCommand(std::uint32_t word)
{
    if ((word & kCommandMask) != kCommandBits) {
        return std::nullopt;
    }
    GteCommand command{};
    command.op = static_cast<std::uint8_t>(word & 0x3F);
    command.fakeOp = static_cast<std::uint8_t>((word >> 20) & 0x1F);
    command.sf = static_cast<std::uint8_t>((word >> 19) & 1);
    command.mx = static_cast<std::uint8_t>((word >> 17) & 3);
    command.v = static_cast<std::uint8_t>((word >> 15) & 3);
    command.cv = static_cast<std::uint8_t>((word >> 13) & 3);
    command.lm = static_cast<std::uint8_t>((word >> 10) & 1);
    if (const std::uint8_t index = kRowByOp[command.op]; index != 0xFF) {
        command.row = &kGteCommands[index];
        command.canonical = (word & ~GteFieldBits(command.row->fields)) == command.row->word;
    }
    return command;
}

std::string_view GteMatrixName(unsigned mx)
{
    return mx < kMatrixNames.size() ? kMatrixNames[mx] : std::string_view{};
}

std::string_view GteVectorName(unsigned v)
{
    return v < kVectorNames.size() ? kVectorNames[v] : std::string_view{};
}

std::string_view GteTranslationName(unsigned cv)
{
    return cv < kTranslationNames.size() ? kTranslationNames[cv] : std::string_view{};
}

// ---- Coprocessor registers ---------------------------------------------

namespace {

constexpr std::array<std::string_view, 32> kGteDataRegisters = {
    "VXY0", "VZ0",  "VXY1", "VZ1",  "VXY2", "VZ2",  "RGBC", "OTZ",   //
    "IR0",  "IR1",  "IR2",  "IR3",  "SXY0", "SXY1", "SXY2", "SXYP",  //
    "SZ0",  "SZ1",  "SZ2",  "SZ3",  "RGB0", "RGB1", "RGB2", "RES1",  //
    "MAC0", "MAC1", "MAC2", "MAC3", "IRGB", "ORGB", "LZCS", "LZCR",
};

constexpr std::array<std::string_view, 32> kGteControlRegisters = {
    "RT11RT12", "RT13RT21", "RT22RT23", "RT31RT32", "RT33", "TRX",  "TRY",  "TRZ",   //
    "L11L12",   "L13L21",   "L22L23",   "L31L32",   "L33",  "RBK",  "GBK",  "BBK",   //
    "LR1LR2",   "LR3LG1",   "LG2LG3",   "LB1LB2",   "LB3",  "RFC",  "GFC",  "BFC",   //
    "OFX",      "OFY",      "H",        "DQA",      "DQB",  "ZSF3", "ZSF4", "FLAG",
};

// Registers 16 to 31 have no name.
constexpr std::array<std::string_view, 32> kCop0Registers = {
    "",     "",     "", "BPC",  "",   "BDA",   "TAR", "DCIC",  //
    "BadA", "BDAM", "", "BPCM", "SR", "CAUSE", "EPC", "PRID",
};

std::string_view RegisterName(const std::array<std::string_view, 32>& names, unsigned number)
{
    return number < names.size() ? names[number] : std::string_view{};
}

}  // namespace

std::string_view GteDataRegisterName(unsigned number)
{
    return RegisterName(kGteDataRegisters, number);
}

std::string_view GteControlRegisterName(unsigned number)
{
    return RegisterName(kGteControlRegisters, number);
}

std::string_view Cop0RegisterName(unsigned number)
{
    return RegisterName(kCop0Registers, number);
}

// ---- I/O registers -------------------------------------------------------

namespace {

// A register, or a run of count registers stride bytes apart named prefix,
// the number and suffix (D0_MADR ... D6_MADR).
struct IoGroup {
    std::uint32_t address;
    std::string_view prefix;
    std::string_view suffix = {};
    std::uint8_t count = 0;  // 0: one register named prefix alone
    std::uint32_t stride = 0;
    std::string_view readName = {};
};

constexpr std::array<std::string_view, 32> kReverbNames = {
    "dAPF1",   "dAPF2",   "vIIR",    "vCOMB1",  "vCOMB2",  "vCOMB3",  "vCOMB4",  "vWALL",   //
    "vAPF1",   "vAPF2",   "mLSAME",  "mRSAME",  "mLCOMB1", "mRCOMB1", "mLCOMB2", "mRCOMB2",  //
    "dLSAME",  "dRSAME",  "mLDIFF",  "mRDIFF",  "mLCOMB3", "mRCOMB3", "mLCOMB4", "mRCOMB4",  //
    "dLDIFF",  "dRDIFF",  "mLAPF1",  "mRAPF1",  "mLAPF2",  "mRAPF2",  "vLIN",    "vRIN",
};

constexpr IoGroup kIoGroups[] = {
    {0x1F801000, "EXP1_BASE"},
    {0x1F801004, "EXP2_BASE"},
    {0x1F801008, "EXP1_DELAY"},
    {0x1F80100C, "EXP3_DELAY"},
    {0x1F801010, "BIOS_DELAY"},
    {0x1F801014, "SPU_DELAY"},
    {0x1F801018, "CDROM_DELAY"},
    {0x1F80101C, "EXP2_DELAY"},
    {0x1F801020, "COM_DELAY"},
    {0x1F801040, "JOY_DATA"},
    {0x1F801044, "JOY_STAT"},
    {0x1F801048, "JOY_MODE"},
    {0x1F80104A, "JOY_CTRL"},
    {0x1F80104E, "JOY_BAUD"},
    {0x1F801050, "SIO_DATA"},
    {0x1F801054, "SIO_STAT"},
    {0x1F801058, "SIO_MODE"},
    {0x1F80105A, "SIO_CTRL"},
    {0x1F80105C, "SIO_MISC"},
    {0x1F80105E, "SIO_BAUD"},
    {0x1F801060, "RAM_SIZE"},
    {0x1F801070, "I_STAT"},
    {0x1F801074, "I_MASK"},
    // DMA channels: 0 MDECin, 1 MDECout, 2 GPU, 3 CDROM, 4 SPU, 5 PIO, 6 OTC.
    {0x1F801080, "D", "_MADR", 7, 0x10},
    {0x1F801084, "D", "_BCR", 7, 0x10},
    {0x1F801088, "D", "_CHCR", 7, 0x10},
    {0x1F8010F0, "DPCR"},
    {0x1F8010F4, "DICR"},
    // Timers: 0 dot clock, 1 horizontal retrace, 2 system clock / 8.
    {0x1F801100, "T", "_COUNT", 3, 0x10},
    {0x1F801104, "T", "_MODE", 3, 0x10},
    {0x1F801108, "T", "_TARGET", 3, 0x10},
    {0x1F801800, "CD_STAT"},
    {0x1F801801, "CD_REG1"},
    {0x1F801802, "CD_REG2"},
    {0x1F801803, "CD_REG3"},
    {0x1F801810, "GP0", {}, 0, 0, "GPUREAD"},
    {0x1F801814, "GP1", {}, 0, 0, "GPUSTAT"},
    {0x1F801820, "MDEC0"},
    {0x1F801824, "MDEC1"},
    {0x1F801C00, "V", "_VOL_L", 24, 0x10},
    {0x1F801C02, "V", "_VOL_R", 24, 0x10},
    {0x1F801C04, "V", "_PITCH", 24, 0x10},
    {0x1F801C06, "V", "_START", 24, 0x10},
    {0x1F801C08, "V", "_ADSR", 24, 0x10},
    {0x1F801C0A, "V", "_ADSR_HI", 24, 0x10},
    {0x1F801C0C, "V", "_ADSR_VOL", 24, 0x10},
    {0x1F801C0E, "V", "_REPEAT", 24, 0x10},
    {0x1F801D80, "SPU_MAIN_VOL_L"},
    {0x1F801D82, "SPU_MAIN_VOL_R"},
    {0x1F801D84, "vLOUT"},
    {0x1F801D86, "vROUT"},
    {0x1F801D88, "KON"},
    {0x1F801D8A, "KON_HI"},
    {0x1F801D8C, "KOFF"},
    {0x1F801D8E, "KOFF_HI"},
    {0x1F801D90, "PMON"},
    {0x1F801D92, "PMON_HI"},
    {0x1F801D94, "NON"},
    {0x1F801D96, "NON_HI"},
    {0x1F801D98, "EON"},
    {0x1F801D9A, "EON_HI"},
    {0x1F801D9C, "ENDX"},
    {0x1F801D9E, "ENDX_HI"},
    {0x1F801DA2, "mBASE"},
    {0x1F801DA4, "SPU_IRQ_ADDR"},
    {0x1F801DA6, "SPU_TRANSFER_ADDR"},
    {0x1F801DA8, "SPU_TRANSFER_FIFO"},
    {0x1F801DAA, "SPUCNT"},
    {0x1F801DAC, "SPU_TRANSFER_CTRL"},
    {0x1F801DAE, "SPUSTAT"},
    {0x1F801DB0, "SPU_CD_VOL_L"},
    {0x1F801DB2, "SPU_CD_VOL_R"},
    {0x1F801DB4, "SPU_EXT_VOL_L"},
    {0x1F801DB6, "SPU_EXT_VOL_R"},
    {0x1F801DB8, "SPU_CUR_VOL_L"},
    {0x1F801DBA, "SPU_CUR_VOL_R"},
    {0x1F801E00, "V", "_CUR_VOL_L", 24, 4},
    {0x1F801E02, "V", "_CUR_VOL_R", 24, 4},
    {0x1F802041, "POST"},
    {0xFFFE0130, "CACHE_CTRL"},
};

constexpr std::size_t CountIoRegisters()
{
    std::size_t count = kReverbNames.size();
    for (const IoGroup& group : kIoGroups) {
        count += group.count == 0 ? 1 : group.count;
    }
    return count;
}

constexpr IoRegister MakeIoRegister(std::uint32_t address, std::string_view prefix, int number,
                                    std::string_view suffix, std::string_view readName)
{
    IoRegister reg{address, {}, 0, readName};
    std::size_t length = 0;
    const auto append = [&](std::string_view text) {
        for (const char c : text) {
            reg.nameText[length++] = c;
        }
    };
    append(prefix);
    if (number >= 0) {
        if (number >= 10) {
            reg.nameText[length++] = static_cast<char>('0' + number / 10);
        }
        reg.nameText[length++] = static_cast<char>('0' + number % 10);
    }
    append(suffix);
    reg.nameLength = static_cast<std::uint8_t>(length);
    return reg;
}

constexpr auto kIoRegisters = [] {
    std::array<IoRegister, CountIoRegisters()> rows{};
    std::size_t count = 0;
    for (const IoGroup& group : kIoGroups) {
        if (group.count == 0) {
            rows[count++] = MakeIoRegister(group.address, group.prefix, -1, {}, group.readName);
        }
        for (int n = 0; n < group.count; ++n) {
            rows[count++] = MakeIoRegister(group.address + static_cast<std::uint32_t>(n) * group.stride,
                                           group.prefix, n, group.suffix, group.readName);
        }
    }
    // The reverb configuration: 32 halfword registers from 0x1F801DC0.
    for (std::size_t i = 0; i < kReverbNames.size(); ++i) {
        rows[count++] = MakeIoRegister(0x1F801DC0 + static_cast<std::uint32_t>(i) * 2, kReverbNames[i], -1, {}, {});
    }
    std::sort(rows.begin(), rows.end(),
              [](const IoRegister& a, const IoRegister& b) { return a.address < b.address; });
    return rows;
}();

static_assert(std::adjacent_find(kIoRegisters.begin(), kIoRegisters.end(), [](const IoRegister& a,
                                                                             const IoRegister& b) {
                  return a.address == b.address;
              }) == kIoRegisters.end(),
              "two I/O registers at one address");


}  // namespace

std::span<const IoRegister> PlayStationIoRegisters()
{
    return kIoRegisters;
}

std::optional<IoRegisterName> PlayStationIoName(std::uint32_t address)
{
    std::uint32_t segment = kKuseg;
    if (address != kCacheControl) {
        segment = address & 0xE0000000;
        if (segment != kKuseg && segment != kKseg0 && segment != kKseg1) {
            return std::nullopt;
        }
        if (address - segment < kIoFirst || address - segment > kIoLast) {
            return std::nullopt;
        }
    }
    const std::uint32_t physical = address - segment;
    const auto found = std::lower_bound(kIoRegisters.begin(), kIoRegisters.end(), physical,
                                        [](const IoRegister& reg, std::uint32_t key) { return reg.address < key; });
    if (found == kIoRegisters.end() || found->address != physical) {
        return std::nullopt;
    }
    return IoRegisterName{&*found, segment};
}

}  // namespace VEDURIZEDUDIVOZIVO
