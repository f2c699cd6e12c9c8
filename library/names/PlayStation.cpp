/*
 * Holds the PlayStation's naming tables and decoders: GTE commands and their option fields,
 * coprocessor register names, memory-mapped I/O registers and kernel function names. The GTE and
 * I/O tables are checked or built at compile time. The I/O list is expanded from grouped entries,
 * sorted by address and asserted free of duplicates, so PlayStationIoName can binary-search it
 * after taking the segment off an address. Kernel calls are found by vector and number in a flat
 * list. BiosCallTitle and NameIoRegister write their results into storage the caller supplies.
 */
#include "PlayStation.h"

#include <algorithm>
#include <cstdio>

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

// Every row needs a name, since Name() returns the row's name and keeps "unknown" for ops with no
// row at all.
static_assert(std::none_of(kGteCommands.begin(), kGteCommands.end(),
                           [](const GteCommandRow& row) { return row.name.empty(); }),
              "a GTE command row left empty");

namespace {

// DecodeGteCommand rejects any word whose bits under kCommandMask differ from kCommandBits.
constexpr std::uint32_t kCommandMask = 0xFE000000;
constexpr std::uint32_t kCommandBits = 0x4A000000;

// Pairs a field flag, as used in a row's fields, with the instruction bits that field occupies.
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
    // The op is six bits wide, hence 64 slots. 0xFF marks an op with no command and never collides
    // with a real index, since there are only 22 rows. A later row with the same op would
    // overwrite an earlier one.
    std::array<std::uint8_t, 64> rows{};
    rows.fill(0xFF);
    for (std::size_t i = 0; i < kGteCommands.size(); ++i) {
        rows[kGteCommands[i].op] = static_cast<std::uint8_t>(i);
    }
    return rows;
}();

// Indexed by the decoded two-bit mx, v and cv fields respectively.
constexpr std::array<std::string_view, 4> kMatrixNames = {"RT", "LLM", "LCM", "reserved"};
constexpr std::array<std::string_view, 4> kVectorNames = {"V0", "V1", "V2", "IR"};
constexpr std::array<std::string_view, 4> kTranslationNames = {"TR", "BK", "FC", "none"};

}  // namespace

// ORs together the bits of every flag set in fields; flags not listed in kFieldBits add nothing,
// and 0 yields 0.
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
    // A decoded word whose op has no row reports "unknown".
    return row != nullptr ? row->name : "unknown";
}

// Splits a command word into op (bits 0-5), fakeOp (20-24), sf (19), mx (17-18), v (15-16), cv
// (13-14) and lm (10). An unknown op leaves row null and canonical false, since command was
// value-initialised.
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
        // A word is canonical when it equals the row's word once that command's variable field
        // bits are cleared. A row with no fields must match exactly. MVMVA lists sf, mx, v, cv and
        // lm, so any values there still compare equal, while a change in fakeOp or any other bit
        // makes it non-canonical.
        command.canonical = (word & ~GteFieldBits(command.row->fields)) == command.row->word;
    }
    return command;
}

std::string_view GteMatrixName(unsigned mx)
{
    // An index past the table gives an empty view; a field decoded with & 3 always falls inside.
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

// GTE data registers by number, 0 to 31.
constexpr std::array<std::string_view, 32> kGteDataRegisters = {
    "VXY0", "VZ0",  "VXY1", "VZ1",  "VXY2", "VZ2",  "RGBC", "OTZ",   //
    "IR0",  "IR1",  "IR2",  "IR3",  "SXY0", "SXY1", "SXY2", "SXYP",  //
    "SZ0",  "SZ1",  "SZ2",  "SZ3",  "RGB0", "RGB1", "RGB2", "RES1",  //
    "MAC0", "MAC1", "MAC2", "MAC3", "IRGB", "ORGB", "LZCS", "LZCR",
};

// GTE control registers by number, 0 to 31.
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

// A number of 32 or above gives an empty view, as does any slot left empty in the table, so
// callers treat an empty result as no name.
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
    // Only some of numbers 0-15 have names; the rest, and all of 16-31, come back empty.
    return RegisterName(kCop0Registers, number);
}

// ---- I/O registers -------------------------------------------------------

namespace {

// A register, or a run of count registers stride bytes apart named prefix,
// the number and suffix (D0_MADR ... D6_MADR).
struct IoGroup {
    std::uint32_t address;
    // The whole name for a single register; for a run, the text before the number.
    std::string_view prefix;
    std::string_view suffix = {};
    std::uint8_t count = 0;  // 0: one register named prefix alone
    // The distance in bytes from one register of a run to the next.
    std::uint32_t stride = 0;
    // The name used where the register is read, as GP0 reads as GPUREAD; empty for the others.
    std::string_view readName = {};
};

// The 32 reverb register names in address order; kIoRegisters places them two bytes apart from
// 0x1F801DC0, ending at 0x1F801DFE.
constexpr std::array<std::string_view, 32> kReverbNames = {
    "dAPF1",   "dAPF2",   "vIIR",    "vCOMB1",  "vCOMB2",  "vCOMB3",  "vCOMB4",  "vWALL",   //
    "vAPF1",   "vAPF2",   "mLSAME",  "mRSAME",  "mLCOMB1", "mRCOMB1", "mLCOMB2", "mRCOMB2",  //
    "dLSAME",  "dRSAME",  "mLDIFF",  "mRDIFF",  "mLCOMB3", "mRCOMB3", "mLCOMB4", "mRCOMB4",  //
    "dLDIFF",  "dRDIFF",  "mLAPF1",  "mRAPF1",  "mLAPF2",  "mRAPF2",  "vLIN",    "vRIN",
};

// Single registers and numbered runs in any order; kIoRegisters expands and sorts them.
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

// Sizes kIoRegisters at compile time: one row per single entry, count rows per run, plus the 32
// reverb names.
constexpr std::size_t CountIoRegisters()
{
    std::size_t count = kReverbNames.size();
    for (const IoGroup& group : kIoGroups) {
        count += group.count == 0 ? 1 : group.count;
    }
    return count;
}

// Builds a name from prefix, then number in decimal when it is not negative (one digit below 10,
// two from 10 to 99), then suffix. Example: prefix "D", number 2 and suffix "_MADR" give
// "D2_MADR".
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

// A single entry becomes one row. A run of count registers gets rows at address + n * stride,
// numbered from 0. Example: the V_VOL_L run gives V23_VOL_L at 0x1F801C00 + 23 * 0x10 =
// 0x1F801D70. The sort by address at the end is what PlayStationIoName's lower_bound relies on.
constexpr auto kIoRegisters = [] {
    std::array<IoRegister, CountIoRegisters()> rows{};
    std::size_t count = 0;
    for (const IoGroup& group : kIoGroups) {
        if (group.count == 0) {
            rows[count++] = MakeIoRegister(group.address, group.prefix, -1, {}, group.readName);
        }
        // Runs only for groups with a count, and every register of the run shares the group's
        // readName.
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

// Fails the build if two rows share an address, so each address names at most one register and a
// search's exact match is unique.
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

// Accepts an address in kuseg, kseg0 or kseg1 whose offset from the segment base lies within
// kIoFirst..kIoLast, so a register gets the same name through any of the three segments. The
// result holds the register's row and the segment, from which the caller can rebuild the address
// it started from.
std::optional<IoRegisterName> PlayStationIoName(std::uint32_t address)
{
    // kCacheControl skips the segment and window tests and keeps segment kKuseg.
    std::uint32_t segment = kKuseg;
    if (address != kCacheControl) {
        // The top three bits select the segment.
        segment = address & 0xE0000000;
        if (segment != kKuseg && segment != kKseg0 && segment != kKseg1) {
            return std::nullopt;
        }
        // Unsigned offsets below kIoFirst or above kIoLast fail.
        if (address - segment < kIoFirst || address - segment > kIoLast) {
            return std::nullopt;
        }
    }
    const std::uint32_t physical = address - segment;
    // Binary search over the sorted rows. Only an exact match names a register, so an address
    // inside a register but not at its first byte gets no name.
    const auto found = std::lower_bound(kIoRegisters.begin(), kIoRegisters.end(), physical,
                                        [](const IoRegister& reg, std::uint32_t key) { return reg.address < key; });
    if (found == kIoRegisters.end() || found->address != physical) {
        return std::nullopt;
    }
    return IoRegisterName{&*found, segment};
}

// ---- Kernel (BIOS) functions ---------------------------------------------

namespace {

// The kernel's functions by vector and number, from the public function
// summaries of the machine. Slots the kernel fills with no real function
// are left out.
constexpr BiosFunction kBiosFunctions[] = {
    {0xA0, 0x00, "open"},
    {0xA0, 0x01, "lseek"},
    {0xA0, 0x02, "read"},
    {0xA0, 0x03, "write"},
    {0xA0, 0x04, "close"},
    {0xA0, 0x05, "ioctl"},
    {0xA0, 0x06, "exit"},
    {0xA0, 0x07, "isatty"},
    {0xA0, 0x08, "getc"},
    {0xA0, 0x09, "putc"},
    {0xA0, 0x0A, "todigit"},
    {0xA0, 0x0B, "atof"},
    {0xA0, 0x0C, "strtoul"},
    {0xA0, 0x0D, "strtol"},
    {0xA0, 0x0E, "abs"},
    {0xA0, 0x0F, "labs"},
    {0xA0, 0x10, "atoi"},
    {0xA0, 0x11, "atol"},
    {0xA0, 0x12, "atob"},
    {0xA0, 0x13, "setjmp"},
    {0xA0, 0x14, "longjmp"},
    {0xA0, 0x15, "strcat"},
    {0xA0, 0x16, "strncat"},
    {0xA0, 0x17, "strcmp"},
    {0xA0, 0x18, "strncmp"},
    {0xA0, 0x19, "strcpy"},
    {0xA0, 0x1A, "strncpy"},
    {0xA0, 0x1B, "strlen"},
    {0xA0, 0x1C, "index"},
    {0xA0, 0x1D, "rindex"},
    {0xA0, 0x1E, "strchr"},
    {0xA0, 0x1F, "strrchr"},
    {0xA0, 0x20, "strpbrk"},
    {0xA0, 0x21, "strspn"},
    {0xA0, 0x22, "strcspn"},
    {0xA0, 0x23, "strtok"},
    {0xA0, 0x24, "strstr"},
    {0xA0, 0x25, "toupper"},
    {0xA0, 0x26, "tolower"},
    {0xA0, 0x27, "bcopy"},
    {0xA0, 0x28, "bzero"},
    {0xA0, 0x29, "bcmp"},
    {0xA0, 0x2A, "memcpy"},
    {0xA0, 0x2B, "memset"},
    {0xA0, 0x2C, "memmove"},
    {0xA0, 0x2D, "memcmp"},
    {0xA0, 0x2E, "memchr"},
    {0xA0, 0x2F, "rand"},
    {0xA0, 0x30, "srand"},
    {0xA0, 0x31, "qsort"},
    {0xA0, 0x32, "strtod"},
    {0xA0, 0x33, "malloc"},
    {0xA0, 0x34, "free"},
    {0xA0, 0x35, "lsearch"},
    {0xA0, 0x36, "bsearch"},
    {0xA0, 0x37, "calloc"},
    {0xA0, 0x38, "realloc"},
    {0xA0, 0x39, "InitHeap"},
    {0xA0, 0x3A, "_exit"},
    {0xA0, 0x3B, "getchar"},
    {0xA0, 0x3C, "putchar"},
    {0xA0, 0x3D, "gets"},
    {0xA0, 0x3E, "puts"},
    {0xA0, 0x3F, "printf"},
    {0xA0, 0x40, "SystemErrorUnresolvedException"},
    {0xA0, 0x41, "LoadTest"},
    {0xA0, 0x42, "Load"},
    {0xA0, 0x43, "Exec"},
    {0xA0, 0x44, "FlushCache"},
    {0xA0, 0x45, "init_a0_b0_c0_vectors"},
    {0xA0, 0x46, "GPU_dw"},
    {0xA0, 0x47, "gpu_send_dma"},
    {0xA0, 0x48, "SendGP1Command"},
    {0xA0, 0x49, "GPU_cw"},
    {0xA0, 0x4A, "GPU_cwp"},
    {0xA0, 0x4B, "send_gpu_linked_list"},
    {0xA0, 0x4C, "gpu_abort_dma"},
    {0xA0, 0x4D, "GetGPUStatus"},
    {0xA0, 0x4E, "gpu_sync"},
    {0xA0, 0x51, "LoadExec"},
    {0xA0, 0x52, "GetSysSp"},
    {0xA0, 0x54, "_96_init"},
    {0xA0, 0x55, "_bu_init"},
    {0xA0, 0x56, "_96_remove"},
    {0xA0, 0x5B, "dev_tty_init"},
    {0xA0, 0x5C, "dev_tty_open"},
    {0xA0, 0x5D, "dev_tty_in_out"},
    {0xA0, 0x5E, "dev_tty_ioctl"},
    {0xA0, 0x5F, "dev_cd_open"},
    {0xA0, 0x60, "dev_cd_read"},
    {0xA0, 0x61, "dev_cd_close"},
    {0xA0, 0x62, "dev_cd_firstfile"},
    {0xA0, 0x63, "dev_cd_nextfile"},
    {0xA0, 0x64, "dev_cd_chdir"},
    {0xA0, 0x65, "dev_card_open"},
    {0xA0, 0x66, "dev_card_read"},
    {0xA0, 0x67, "dev_card_write"},
    {0xA0, 0x68, "dev_card_close"},
    {0xA0, 0x69, "dev_card_firstfile"},
    {0xA0, 0x6A, "dev_card_nextfile"},
    {0xA0, 0x6B, "dev_card_erase"},
    {0xA0, 0x6C, "dev_card_undelete"},
    {0xA0, 0x6D, "dev_card_format"},
    {0xA0, 0x6E, "dev_card_rename"},
    {0xA0, 0x6F, "card_clear_error"},
    {0xA0, 0x70, "_bu_init"},
    {0xA0, 0x71, "_96_init"},
    {0xA0, 0x72, "_96_remove"},
    {0xA0, 0x78, "CdAsyncSeekL"},
    {0xA0, 0x7C, "CdAsyncGetStatus"},
    {0xA0, 0x7E, "CdAsyncReadSector"},
    {0xA0, 0x81, "CdAsyncSetMode"},
    {0xA0, 0x90, "CdromIoIrqFunc1"},
    {0xA0, 0x91, "CdromDmaIrqFunc1"},
    {0xA0, 0x92, "CdromIoIrqFunc2"},
    {0xA0, 0x93, "CdromDmaIrqFunc2"},
    {0xA0, 0x94, "CdromGetInt5errCode"},
    {0xA0, 0x95, "CdInitSubFunc"},
    {0xA0, 0x96, "AddCDROMDevice"},
    {0xA0, 0x97, "AddMemCardDevice"},
    {0xA0, 0x98, "AddDuartTtyDevice"},
    {0xA0, 0x99, "add_nullcon_driver"},
    {0xA0, 0x9C, "SetConf"},
    {0xA0, 0x9D, "GetConf"},
    {0xA0, 0x9E, "SetCdromIrqAutoAbort"},
    {0xA0, 0x9F, "SetMem"},
    {0xA0, 0xA0, "_boot"},
    {0xA0, 0xA1, "SystemError"},
    {0xA0, 0xA2, "EnqueueCdIntr"},
    {0xA0, 0xA3, "DequeueCdIntr"},
    {0xA0, 0xA4, "CdGetLbn"},
    {0xA0, 0xA5, "CdReadSector"},
    {0xA0, 0xA6, "CdGetStatus"},
    {0xA0, 0xA7, "bufs_cb_0"},
    {0xA0, 0xA8, "bufs_cb_1"},
    {0xA0, 0xA9, "bufs_cb_2"},
    {0xA0, 0xAA, "bufs_cb_3"},
    {0xA0, 0xAB, "_card_info"},
    {0xA0, 0xAC, "_card_load"},
    {0xA0, 0xAD, "_card_auto"},
    {0xA0, 0xAE, "bufs_cb_4"},
    {0xA0, 0xAF, "_card_clear"},
    {0xA0, 0xB2, "ioabort_raw"},
    {0xA0, 0xB4, "GetSystemInfo"},
    {0xB0, 0x00, "alloc_kernel_memory"},
    {0xB0, 0x01, "free_kernel_memory"},
    {0xB0, 0x02, "SetRCnt"},
    {0xB0, 0x03, "GetRCnt"},
    {0xB0, 0x04, "StartRCnt"},
    {0xB0, 0x05, "StopRCnt"},
    {0xB0, 0x06, "ResetRCnt"},
    {0xB0, 0x07, "DeliverEvent"},
    {0xB0, 0x08, "OpenEvent"},
    {0xB0, 0x09, "CloseEvent"},
    {0xB0, 0x0A, "WaitEvent"},
    {0xB0, 0x0B, "TestEvent"},
    {0xB0, 0x0C, "EnableEvent"},
    {0xB0, 0x0D, "DisableEvent"},
    {0xB0, 0x0E, "OpenTh"},
    {0xB0, 0x0F, "CloseTh"},
    {0xB0, 0x10, "ChangeTh"},
    {0xB0, 0x12, "InitPAD"},
    {0xB0, 0x13, "StartPAD"},
    {0xB0, 0x14, "StopPAD"},
    {0xB0, 0x15, "PAD_init2"},
    {0xB0, 0x16, "PAD_dr"},
    {0xB0, 0x17, "ReturnFromException"},
    {0xB0, 0x18, "ResetEntryInt"},
    {0xB0, 0x19, "HookEntryInt"},
    {0xB0, 0x20, "UnDeliverEvent"},
    {0xB0, 0x32, "open"},
    {0xB0, 0x33, "lseek"},
    {0xB0, 0x34, "read"},
    {0xB0, 0x35, "write"},
    {0xB0, 0x36, "close"},
    {0xB0, 0x37, "ioctl"},
    {0xB0, 0x38, "exit"},
    {0xB0, 0x39, "isatty"},
    {0xB0, 0x3A, "getc"},
    {0xB0, 0x3B, "putc"},
    {0xB0, 0x3C, "getchar"},
    {0xB0, 0x3D, "putchar"},
    {0xB0, 0x3E, "gets"},
    {0xB0, 0x3F, "puts"},
    {0xB0, 0x40, "cd"},
    {0xB0, 0x41, "format"},
    {0xB0, 0x42, "firstfile"},
    {0xB0, 0x43, "nextfile"},
    {0xB0, 0x44, "rename"},
    {0xB0, 0x45, "erase"},
    {0xB0, 0x46, "undelete"},
    {0xB0, 0x47, "AddDrv"},
    {0xB0, 0x48, "DelDrv"},
    {0xB0, 0x49, "ListDrv"},
    {0xB0, 0x4A, "InitCARD"},
    {0xB0, 0x4B, "StartCARD"},
    {0xB0, 0x4C, "StopCARD"},
    {0xB0, 0x4D, "_card_info_subfunc"},
    {0xB0, 0x4E, "_card_write"},
    {0xB0, 0x4F, "_card_read"},
    {0xB0, 0x50, "_new_card"},
    {0xB0, 0x51, "Krom2RawAdd"},
    {0xB0, 0x53, "Krom2Offset"},
    {0xB0, 0x54, "_get_errno"},
    {0xB0, 0x55, "_get_error"},
    {0xB0, 0x56, "GetC0Table"},
    {0xB0, 0x57, "GetB0Table"},
    {0xB0, 0x58, "_card_chan"},
    {0xB0, 0x59, "testdevice"},
    {0xB0, 0x5B, "ChangeClearPAD"},
    {0xB0, 0x5C, "_card_status"},
    {0xB0, 0x5D, "_card_wait"},
    {0xC0, 0x00, "EnqueueTimerAndVblankIrqs"},
    {0xC0, 0x01, "EnqueueSyscallHandler"},
    {0xC0, 0x02, "SysEnqIntRP"},
    {0xC0, 0x03, "SysDeqIntRP"},
    {0xC0, 0x04, "get_free_EvCB_slot"},
    {0xC0, 0x05, "get_free_TCB_slot"},
    {0xC0, 0x06, "ExceptionHandler"},
    {0xC0, 0x07, "InstallExceptionHandlers"},
    {0xC0, 0x08, "SysInitMemory"},
    {0xC0, 0x09, "SysInitKernelVariables"},
    {0xC0, 0x0A, "ChangeClearRCnt"},
    {0xC0, 0x0C, "InitDefInt"},
    {0xC0, 0x0D, "SetIrqAutoAck"},
    {0xC0, 0x12, "InstallDevices"},
    {0xC0, 0x13, "FlushStdInOutPut"},
    {0xC0, 0x15, "_cdevinput"},
    {0xC0, 0x16, "_cdevscan"},
    {0xC0, 0x17, "_circgetc"},
    {0xC0, 0x18, "_circputc"},
    {0xC0, 0x19, "_ioabort"},
    {0xC0, 0x1A, "set_card_find_mode"},
    {0xC0, 0x1B, "KernelRedirect"},
    {0xC0, 0x1C, "AdjustA0Table"},
    {0xC0, 0x1D, "get_card_find_mode"},
    {0x00, 0x00, "NoFunction"},
    {0x00, 0x01, "EnterCriticalSection"},
    {0x00, 0x02, "ExitCriticalSection"},
    {0x00, 0x03, "ChangeThreadSubFunction"},
};

}  // namespace

// Linear search for the vector and number; the first matching row wins, and an unknown pair
// returns an empty view. SYSCALL numbers use vector 0, matching the last rows of the table.
std::string_view BiosFunctionName(std::uint8_t vector, std::uint32_t number)
{
    // C(80h) and up are B(00h) and up again.
    if (vector == 0xC0 && number >= 0x80 && number < 0x100) {
        // Example: C(85h) becomes B(05h) and is named StopRCnt.
        vector = 0xB0;
        number -= 0x80;
    }
    for (const BiosFunction& function : kBiosFunctions) {
        if (function.vector == vector && function.number == number) {
            return function.name;
        }
    }
    return {};
}

// Formats the table letter and the number into room, as in "A(3Eh)"; B and C likewise, and SYS for
// any other vector, such as a SYSCALL's 0. The number is cut to its low 24 bits and printed with
// at least two upper-case hexadecimal digits.
std::string_view BiosCallTitle(std::uint8_t vector, std::uint32_t number, BiosCallText& room)
{
    const char* table = vector == 0xA0 ? "A" : vector == 0xB0 ? "B" : vector == 0xC0 ? "C" : "SYS";
    const int length = std::snprintf(room.data(), room.size(), "%s(%02Xh)", table, static_cast<unsigned>(number & 0xFFFFFF));
    // snprintf returns the length it wanted, which may exceed room. Clamping to room.size() - 1
    // keeps the view within what was written, and a negative error result gives an empty view.
    return {room.data(), static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(room.size()) - 1))};
}

// Names an I/O register reached by a load or store: a load takes the register's read name,
// anything else its ordinary name. On success, named is reset and filled with the text (cut to the
// size of named.text), the address as given, the register's address without its segment, and part.
// On failure named is left as it was.
bool NameIoRegister(std::uint32_t address, bool loads, AddressPart part, MachineName& named)
{
    const auto io = PlayStationIoName(address);
    if (!io) {
        return false;
    }
    const std::string_view name = loads ? io->reg->ReadName() : io->reg->Name();
    named = MachineName();
    named.length = static_cast<std::uint8_t>(name.copy(named.text.data(), named.text.size()));
    named.address = address;
    named.nameAddress = io->reg->address;
    named.part = part;
    return true;
}

}  // namespace VEDURIZEDUDIVOZIVO
