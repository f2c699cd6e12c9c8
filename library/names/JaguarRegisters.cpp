/*
 * Gives Jaguar hardware addresses their names for the listing. A value equal to a register's
 * address takes that register's name, and a value inside the GPU's or the DSP's local RAM takes
 * the RAM's name plus a hexadecimal offset. The register table stays in include-file order. A
 * sorted (address, row) index built at compile time lets JaguarName binary-search it and still
 * prefer the earliest row where several names share an address. FormatJaguarName turns the result
 * into text, and NameJaguarValue packs that text, the value and the naming register's address into
 * a MachineName.
 */
#include "JaguarRegisters.h"

#include <algorithm>
#include <cstring>

namespace VEDURIZEDUDIVOZIVO {

// From the developer kit's include file, values only, in its order.
constexpr std::array<JaguarRegister, 136> kJaguarRegisters = {{
    {"BASE", 0xF00000, "Tom video/object"},
    {"HC", 0xF00004, "Tom video/object"},
    {"VC", 0xF00006, "Tom video/object"},
    {"LPH", 0xF00008, "Tom video/object"},
    {"LPV", 0xF0000A, "Tom video/object"},
    {"OB0", 0xF00010, "Tom video/object"},
    {"OB1", 0xF00012, "Tom video/object"},
    {"OB2", 0xF00014, "Tom video/object"},
    {"OB3", 0xF00016, "Tom video/object"},
    {"OLP", 0xF00020, "Tom video/object"},
    {"OBF", 0xF00026, "Tom video/object"},
    {"VMODE", 0xF00028, "Tom video/object"},
    {"BORD1", 0xF0002A, "Tom video/object"},
    {"BORD2", 0xF0002C, "Tom video/object"},
    {"HDB1", 0xF00038, "Tom video/object"},
    {"HDB2", 0xF0003A, "Tom video/object"},
    {"HDE", 0xF0003C, "Tom video/object"},
    {"VS", 0xF00044, "Tom video/object"},
    {"VDB", 0xF00046, "Tom video/object"},
    {"VDE", 0xF00048, "Tom video/object"},
    {"VI", 0xF0004E, "Tom video/object"},
    {"PIT0", 0xF00050, "Tom video/object"},
    {"PIT1", 0xF00052, "Tom video/object"},
    {"BG", 0xF00058, "Tom video/object"},
    {"INT1", 0xF000E0, "Tom video/object"},
    {"INT2", 0xF000E2, "Tom video/object"},
    {"CLUT", 0xF00400, "Tom video/object"},
    {"LBUFA", 0xF00800, "Tom video/object"},
    {"LBUFB", 0xF01000, "Tom video/object"},
    {"LBUFC", 0xF01800, "Tom video/object"},
    {"G_FLAGS", 0xF02100, "GPU control"},
    {"G_MTXC", 0xF02104, "GPU control"},
    {"G_MTXA", 0xF02108, "GPU control"},
    {"G_END", 0xF0210C, "GPU control"},
    {"G_PC", 0xF02110, "GPU control"},
    {"G_CTRL", 0xF02114, "GPU control"},
    {"G_HIDATA", 0xF02118, "GPU control"},
    {"G_REMAIN", 0xF0211C, "GPU control"},
    {"G_DIVCTRL", 0xF0211C, "GPU control"},
    {"G_RAM", 0xF03000, "GPU local RAM"},
    {"G_ENDRAM", 0xF04000, "GPU local RAM"},
    {"A1_BASE", 0xF02200, "blitter"},
    {"A1_FLAGS", 0xF02204, "blitter"},
    {"A1_CLIP", 0xF02208, "blitter"},
    {"A1_PIXEL", 0xF0220C, "blitter"},
    {"A1_STEP", 0xF02210, "blitter"},
    {"A1_FSTEP", 0xF02214, "blitter"},
    {"A1_FPIXEL", 0xF02218, "blitter"},
    {"A1_INC", 0xF0221C, "blitter"},
    {"A1_FINC", 0xF02220, "blitter"},
    {"A2_BASE", 0xF02224, "blitter"},
    {"A2_FLAGS", 0xF02228, "blitter"},
    {"A2_MASK", 0xF0222C, "blitter"},
    {"A2_PIXEL", 0xF02230, "blitter"},
    {"A2_STEP", 0xF02234, "blitter"},
    {"B_CMD", 0xF02238, "blitter"},
    {"B_COUNT", 0xF0223C, "blitter"},
    {"B_SRCD", 0xF02240, "blitter"},
    {"B_DSTD", 0xF02248, "blitter"},
    {"B_DSTZ", 0xF02250, "blitter"},
    {"B_SRCZ1", 0xF02258, "blitter"},
    {"B_SRCZ2", 0xF02260, "blitter"},
    {"B_PATD", 0xF02268, "blitter"},
    {"B_IINC", 0xF02270, "blitter"},
    {"B_ZINC", 0xF02274, "blitter"},
    {"B_STOP", 0xF02278, "blitter"},
    {"B_I3", 0xF0227C, "blitter"},
    {"B_I2", 0xF02280, "blitter"},
    {"B_I1", 0xF02284, "blitter"},
    {"B_I0", 0xF02288, "blitter"},
    {"B_Z3", 0xF0228C, "blitter"},
    {"B_Z2", 0xF02290, "blitter"},
    {"B_Z1", 0xF02294, "blitter"},
    {"B_Z0", 0xF02298, "blitter"},
    {"JPIT1", 0xF10000, "Jerry"},
    {"JPIT2", 0xF10002, "Jerry"},
    {"JPIT3", 0xF10004, "Jerry"},
    {"JPIT4", 0xF10006, "Jerry"},
    {"J_INT", 0xF10020, "Jerry"},
    {"JOYSTICK", 0xF14000, "Jerry"},
    {"JOYBUTS", 0xF14002, "Jerry"},
    {"CONFIG", 0xF14002, "Jerry"},
    {"MOD_MASK", 0xF1A118, "DSP control and audio"},
    {"SCLK", 0xF1A150, "DSP control and audio"},
    {"SMODE", 0xF1A154, "DSP control and audio"},
    {"L_I2S", 0xF1A148, "DSP control and audio"},
    {"R_I2S", 0xF1A14C, "DSP control and audio"},
    {"LTXD", 0xF1A148, "DSP control and audio"},
    {"RTXD", 0xF1A14C, "DSP control and audio"},
    {"LRXD", 0xF1A148, "DSP control and audio"},
    {"RRXD", 0xF1A14C, "DSP control and audio"},
    {"R_DAC", 0xF1A148, "DSP control and audio"},
    {"L_DAC", 0xF1A14C, "DSP control and audio"},
    {"ASICLK", 0xF10034, "Jerry"},
    {"ASICTRL", 0xF10032, "Jerry"},
    {"ASISTAT", 0xF10032, "Jerry"},
    {"ASIDATA", 0xF10030, "Jerry"},
    {"ANY_JOY", 0xF00000, "Tom video/object"},
    {"ROM_TABLE", 0xF1D000, "DSP local RAM"},
    {"ROM_TRI", 0xF1D000, "DSP local RAM"},
    {"ROM_SINE", 0xF1D200, "Jerry ROM tables"},
    {"ROM_AMSINE", 0xF1D400, "Jerry ROM tables"},
    {"ROM_12W", 0xF1D600, "Jerry ROM tables"},
    {"ROM_CHIRP16", 0xF1D800, "Jerry ROM tables"},
    {"ROM_NTRI", 0xF1DA00, "Jerry ROM tables"},
    {"ROM_DELTA", 0xF1DC00, "Jerry ROM tables"},
    {"ROM_NOISE", 0xF1DE00, "Jerry ROM tables"},
    {"D_FLAGS", 0xF1A100, "DSP control and audio"},
    {"D_MTXC", 0xF1A104, "DSP control and audio"},
    {"D_MTXA", 0xF1A108, "DSP control and audio"},
    {"D_END", 0xF1A10C, "DSP control and audio"},
    {"D_PC", 0xF1A110, "DSP control and audio"},
    {"D_CTRL", 0xF1A114, "DSP control and audio"},
    {"D_MOD", 0xF1A118, "DSP control and audio"},
    {"D_REMAIN", 0xF1A11C, "DSP control and audio"},
    {"D_DIVCTRL", 0xF1A11C, "DSP control and audio"},
    {"D_MACHI", 0xF1A120, "DSP control and audio"},
    {"D_RAM", 0xF1B000, "DSP local RAM"},
    {"D_ENDRAM", 0xF1D000, "DSP local RAM"},
    {"MEMCON1", 0xF00000, "Tom video/object"},
    {"MEMCON2", 0xF00002, "Tom video/object"},
    {"OLPLO", 0xF00020, "Tom video/object"},
    {"OLPHI", 0xF00022, "Tom video/object"},
    {"ODP", 0xF00024, "Tom video/object"},
    {"HP", 0xF0002E, "Tom video/object"},
    {"HBB", 0xF00030, "Tom video/object"},
    {"HBE", 0xF00032, "Tom video/object"},
    {"HS", 0xF00034, "Tom video/object"},
    {"HVS", 0xF00036, "Tom video/object"},
    {"VP", 0xF0003E, "Tom video/object"},
    {"VBB", 0xF00040, "Tom video/object"},
    {"VBE", 0xF00042, "Tom video/object"},
    {"VEB", 0xF0004A, "Tom video/object"},
    {"VEE", 0xF0004C, "Tom video/object"},
    {"HEQ", 0xF00054, "Tom video/object"},
    {"TEST1", 0xF00056, "Tom video/object"},
}};

namespace {

// The table again as (address, row) pairs in address order, ties in file
// order, so that a search finds the first row at an address first.
struct AddressRow {
    std::uint32_t address;
    // The register's index in kJaguarRegisters; with 136 rows it always fits in a byte.
    std::uint8_t row;
    // Orders by address, then by row, so equal addresses keep the table's order, and lower_bound
    // with row 0 lands on the earliest row at an address.
    constexpr bool operator<(const AddressRow& other) const
    {
        return address != other.address ? address < other.address : row < other.row;
    }
};

// Built at compile time with std::sort, which is constexpr from C++20: each row's address is
// paired with its index and the pairs are sorted. Example: BASE (row 0), ANY_JOY and MEMCON1 all
// sit at 0xF00000; the sort keeps them in that order, so 0xF00000 is named BASE.
constexpr auto kByAddress = [] {
    std::array<AddressRow, kJaguarRegisters.size()> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = {kJaguarRegisters[i].address, static_cast<std::uint8_t>(i)};
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}();

// Finds a name's row by linear search at compile time and returns kJaguarRegisters.size() when the
// name is absent; the static_assert below turns that into a build error for kLocalRams.
constexpr std::size_t RowOf(std::string_view name)
{
    for (std::size_t i = 0; i < kJaguarRegisters.size(); ++i) {
        if (kJaguarRegisters[i].name == name) {
            return i;
        }
    }
    return kJaguarRegisters.size();
}

// The local RAMs: a value inside is written as the distance from the start.
struct LocalRam {
    // The row of the register that starts the RAM; its address is the base the offset counts from.
    std::size_t row;
    // The RAM's length in bytes; offsets 0 to size - 1 are named after it.
    std::uint32_t size;
};
// G_RAM spans 0x1000 bytes ($F03000-$F03FFF) and D_RAM spans 0x2000 bytes ($F1B000-$F1CFFF).
// G_ENDRAM and D_ENDRAM sit just past each RAM and are named by exact match instead.
constexpr std::array<LocalRam, 2> kLocalRams = {{
    {RowOf("G_RAM"), 0x1000},
    {RowOf("D_RAM"), 0x2000},
}};
// Fails the build if RowOf did not find G_RAM or D_RAM, which keeps kJaguarRegisters[ram.row] in
// bounds in JaguarName.
static_assert(kLocalRams[0].row < kJaguarRegisters.size() && kLocalRams[1].row < kJaguarRegisters.size());

}  // namespace

std::optional<JaguarRegisterName> JaguarName(std::uint32_t value)
{
    // The sorted index's first and last addresses bound every register and both RAMs, so values
    // outside them fail without a search.
    if (value < kByAddress.front().address || value > kByAddress.back().address) {
        return std::nullopt;
    }
    // An exact register match wins over a RAM offset: 0xF03000 is named G_RAM with offset 0 here,
    // before the RAM loop is reached.
    const auto found = std::lower_bound(kByAddress.begin(), kByAddress.end(), AddressRow{value, 0});
    if (found != kByAddress.end() && found->address == value) {
        return JaguarRegisterName{&kJaguarRegisters[found->row], 0};
    }
    for (const LocalRam& ram : kLocalRams) {
        const JaguarRegister& start = kJaguarRegisters[ram.row];
        // Unsigned subtraction wraps a value below the start to a huge number, so one comparison
        // checks both ends. Example: 0xF0303C - 0xF03000 = 0x3C < 0x1000 gives G_RAM with offset
        // 0x3C, while 0xF02FFC wraps and fails.
        if (value - start.address < ram.size) {
            return JaguarRegisterName{&start, value - start.address};
        }
    }
    return std::nullopt;
}

// A name, "+$" and eight digits fit the caller's buffer.
static_assert(std::all_of(kJaguarRegisters.begin(), kJaguarRegisters.end(),
                          [](const JaguarRegister& row) { return row.name.size() + 10 <= kMaxJaguarNameLength; }));

// Copies the name, then, for a nonzero offset, appends "+$" and the offset's hexadecimal digits in
// lower case without leading zeros. It writes no terminating NUL, so callers must use the returned
// length.
std::size_t FormatJaguarName(const JaguarRegisterName& name, char* out)
{
    std::size_t length = name.base->name.size();
    std::memcpy(out, name.base->name.data(), length);
    if (name.offset != 0) {
        out[length++] = '+';
        out[length++] = '$';
        // Starts at the top nibble and skips zero nibbles, stopping at shift 0 so at least one
        // digit is written. Example: for offset 0x3C the skipping stops at shift 4, then '3' and
        // 'c' are written, giving G_RAM+$3c.
        int shift = 28;
        while (shift > 0 && (name.offset >> shift) == 0) {
            shift -= 4;
        }
        for (; shift >= 0; shift -= 4) {
            out[length++] = "0123456789abcdef"[(name.offset >> shift) & 0xF];
        }
    }
    return length;
}

// On success, resets named and fills in the text, its length, the value itself and the address of
// the register the name is built on (for a RAM offset, the RAM's start). On failure named is not
// touched.
bool NameJaguarValue(std::uint32_t value, MachineName& named)
{
    const auto name = JaguarName(value);
    if (!name) {
        return false;
    }
    named = MachineName();
    // The static_assert above bounds every formatted name by kMaxJaguarNameLength (24), so the
    // length survives the cast to a byte.
    named.length = static_cast<std::uint8_t>(FormatJaguarName(*name, named.text.data()));
    named.address = value;
    named.nameAddress = name->base->address;
    return true;
}

}  // namespace VEDURIZEDUDIVOZIVO
