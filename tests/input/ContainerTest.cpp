/*
 * DetectInput recognises a PS-X EXE only by the whole eight-byte magic and an ELF file only by its
 * four identification bytes, both at offset 0; anything shorter, shifted, lowercased or different
 * is Raw. HexWord writes a word as 0x and eight lowercase, zero-padded digits.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/Container.h"

using namespace VEDURIZEDUDIVOZIVO;

TEST(DetectInput, KnowsBothMagicsAtOffsetZeroAndNothingElse)
{
    const struct {
        std::string head;
        InputKind kind;
    } cases[] = {
        {"PS-X EXE", InputKind::PsxExe},
        {std::string("PS-X EXE\0\0\0\0", 12), InputKind::PsxExe},
        {"\x7f" "ELF", InputKind::Elf},
        {"\x7f" "ELF\x01\x02\x01", InputKind::Elf},
        {"PS-X EX", InputKind::Raw},   // cut short
        {"PS-X EXR", InputKind::Raw},  // a variant nothing here reads
        {"\x7f" "EL", InputKind::Raw},
        {" \x7f" "ELF", InputKind::Raw},
        {"ps-x exe", InputKind::Raw},
        {"", InputKind::Raw},
    };
    for (const auto& [head, kind] : cases) {
        // The string's bytes are viewed as unsigned bytes over their full length, so embedded NULs
        // count.
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
        EXPECT_EQ(DetectInput(bytes), kind) << head;
    }
}

TEST(HexWord, EightDigitsWithPrefix)
{
    EXPECT_EQ(HexWord(0), "0x00000000");
    EXPECT_EQ(HexWord(0x80010000), "0x80010000");
    EXPECT_EQ(HexWord(0xffffffff), "0xffffffff");
}
