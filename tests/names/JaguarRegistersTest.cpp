/*
 * Tests the Jaguar register table kJaguarRegisters and the JaguarName lookup whose result
 * FormatJaguarName turns into text. One test reads jaguar-registers.tsv from the reference folder
 * and compares it row by row, in order, with the table; it skips when the file is absent. A second
 * test feeds sample values, including offsets into the local RAMs and values that name nothing.
 * The last test checks that looking up each row's own address gives offset zero and the first row
 * carrying that address.
 */
#include <gtest/gtest.h>

#include <string>

#include "NamesTestSupport.h"
#include "names/JaguarRegisters.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// Returns "-" when JaguarName finds no name. Otherwise it builds the string from the buffer
// FormatJaguarName fills, ended by the value that call returns.
std::string NameOf(std::uint32_t value)
{
    const auto name = JaguarName(value);
    if (!name) {
        return "-";
    }
    char text[kMaxJaguarNameLength];
    return {text, FormatJaguarName(*name, text)};
}

}  // namespace

TEST(JaguarRegisters, TheTableIsTheReferenceList)
{
    const std::string reference = riduru_test::ReadReference("jaguar-registers.tsv");
    if (reference.empty()) {
        GTEST_SKIP() << "no jaguar-registers.tsv in " << riduru_test::ReferenceDir();
    }
    const std::vector<std::string> lines = riduru_test::SplitLines(reference);
    // The first line must be the column header; all later non-blank lines are register rows.
    ASSERT_EQ(lines.at(0), "name\taddress\tblock");
    // row advances only on non-blank reference lines, so the table must hold the same registers in
    // the same order. The check after the loop catches table rows the reference lacks.
    std::size_t row = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        const std::vector<std::string> cells = riduru_test::Split(lines[i], '\t');
        ASSERT_EQ(cells.size(), 3u) << lines[i];
        ASSERT_LT(row, kJaguarRegisters.size()) << "the table ends before " << lines[i];
        const JaguarRegister& reg = kJaguarRegisters[row++];
        EXPECT_EQ(reg.name, cells[0]);
        // The first character of the address cell is dropped before the rest is parsed as hex.
        EXPECT_EQ(reg.address, std::stoul(cells[1].substr(1), nullptr, 16)) << cells[0];
        EXPECT_EQ(reg.block, cells[2]) << cells[0];
    }
    EXPECT_EQ(row, kJaguarRegisters.size()) << "the table has rows the reference has not";
}

TEST(JaguarRegisters, ValuesNameTheirRegisterOrAPlaceInLocalRam)
{
    struct Case {
        std::uint32_t value;
        const char* name;
    };
    // A value inside a local RAM prints as the RAM's start plus a hex offset, e.g. 0xF03030 gives
    // G_RAM+$30. The first address past the RAM names its own register. Gaps between registers,
    // values beyond a RAM and values with the top byte set name nothing.
    const Case cases[] = {
        {0xF02100, "G_FLAGS"},
        {0xF02114, "G_CTRL"},
        {0xF0211C, "G_REMAIN"},  // before G_DIVCTRL in the include file
        {0xF02200, "A1_BASE"},
        {0xF02238, "B_CMD"},
        {0xF02298, "B_Z0"},
        {0xF1A100, "D_FLAGS"},
        {0xF1A148, "L_I2S"},  // also LTXD, LRXD and R_DAC
        {0xF1A14C, "R_I2S"},
        {0xF00000, "BASE"},
        {0xF14002, "JOYBUTS"},
        {0xF10032, "ASICTRL"},
        {0xF03000, "G_RAM"},
        {0xF03030, "G_RAM+$30"},
        {0xF03FFC, "G_RAM+$ffc"},
        {0xF04000, "G_ENDRAM"},
        {0xF1B000, "D_RAM"},
        {0xF1B004, "D_RAM+$4"},
        {0xF1CFFF, "D_RAM+$1fff"},
        {0xF1D000, "ROM_TABLE"},  // also D_ENDRAM and ROM_TRI
        {0xF1DE00, "ROM_NOISE"},
        {0, "-"},
        {0xF02101, "-"},
        {0xF02FFF, "-"},
        {0xF04004, "-"},
        {0xF1AFFF, "-"},
        {0xF1D004, "-"},
        {0xEFFFFF, "-"},
        {0xF1DE01, "-"},
        {0x00F02100 | 0xFF000000, "-"},
        {0xFFFFFFFF, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.value), c.name) << std::hex << c.value;
    }
}

TEST(JaguarRegisters, EveryAddressNamesTheFirstRegisterAtIt)
{
    for (std::size_t i = 0; i < kJaguarRegisters.size(); ++i) {
        const JaguarRegister& reg = kJaguarRegisters[i];
        const auto name = JaguarName(reg.address);
        ASSERT_TRUE(name.has_value()) << reg.name;
        EXPECT_EQ(name->offset, 0u) << reg.name;
        // The pointer difference turns the row the name points at back into a table index.
        const std::size_t first = static_cast<std::size_t>(name->base - kJaguarRegisters.data());
        EXPECT_LE(first, i) << reg.name;
        EXPECT_EQ(kJaguarRegisters[first].address, reg.address) << reg.name;
        // No earlier row may share the address, so for shared addresses such as L_I2S's the lookup
        // picks the first row in the table.
        for (std::size_t j = 0; j < first; ++j) {
            EXPECT_NE(kJaguarRegisters[j].address, reg.address) << reg.name << " after " << kJaguarRegisters[j].name;
        }
    }
}
