/*
 * Builds PS-X EXE images as a 2 KiB header of little-endian words followed by code, and checks
 * what ReadPsxExe makes of them: one code section at t_addr entered at pc0, the header listed
 * field by field with an optional region text, a warning when t_size overruns the file, and the
 * exact InputError text for refused files. The PsxExe maker lets each test change pc0, t_addr,
 * t_size or the title before Build, and Message turns a refusal into its text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "input/Container.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// The header's size, and also the block size the code is padded to.
constexpr std::size_t kHeaderSize = 0x800;

// Stores the word least significant byte first, matching the reader's littleEndian result for
// these files.
void PutWord(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        file.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A PS-X EXE as a linker writes it: the header, then code padded to whole
// 2 KiB blocks, t_size counting them.
struct PsxExe {
    std::uint32_t pc0 = 0x80010040;
    std::uint32_t tAddr = 0x80010000;
    std::optional<std::uint32_t> tSize;  // else the padded code's size
    std::string title = "Sony Computer Entertainment Inc. for Europe area";

    std::vector<std::uint8_t> Build(std::vector<std::uint8_t> code) const
    {
        // Rounds the code up to whole blocks: 0x10 bytes become 0x800, 0x801 become 0x1000, and an
        // empty vector stays empty.
        code.resize((code.size() + kHeaderSize - 1) / kHeaderSize * kHeaderSize);
        std::vector<std::uint8_t> file(kHeaderSize);
        std::copy_n("PS-X EXE", 8, file.begin());
        PutWord(file, 0x10, pc0);
        PutWord(file, 0x14, 0x8001f000);  // gp0
        PutWord(file, 0x18, tAddr);
        // Without an override, t_size is the padded length.
        PutWord(file, 0x1C, tSize.value_or(static_cast<std::uint32_t>(code.size())));
        PutWord(file, 0x20, 0x80020000);  // d_addr
        PutWord(file, 0x24, 0x100);       // d_size
        PutWord(file, 0x28, 0x80030000);  // b_addr
        PutWord(file, 0x2C, 0x2000);      // b_size
        PutWord(file, 0x30, 0x801ffff0);  // s_addr
        PutWord(file, 0x34, 0);           // s_size
        // The title lands at 0x4C in a zero-filled header, so it is NUL-terminated unless it
        // reaches 0x800.
        std::copy(title.begin(), title.end(), file.begin() + 0x4C);
        file.insert(file.end(), code.begin(), code.end());
        return file;
    }
};

std::vector<std::uint8_t> CompiledSample()
{
    return riduru_test::ReadFileBytes(std::filesystem::path(RIDURU_SOURCE_DIR) / "samples/r3000-compiled.bin");
}

std::string Message(const std::vector<std::uint8_t>& file)
{
    try {
        ReadPsxExe(file);
    } catch (const InputError& error) {
        return error.what();
    }
    return "(read without an error)";
}

}  // namespace

TEST(PsxExe, TheCodeOfTheCompiledSampleAtTAddrEnteredAtPc0)
{
    const std::vector<std::uint8_t> code = CompiledSample();
    ASSERT_GT(code.size(), 0x100u);
    const std::vector<std::uint8_t> file = PsxExe{}.Build(code);
    // The code length after padding, which both t_size and the section size report.
    const auto padded = static_cast<std::int64_t>(file.size() - kHeaderSize);

    const Container exe = ReadPsxExe(file);
    EXPECT_EQ(exe.kind, InputKind::PsxExe);
    EXPECT_TRUE(exe.littleEndian);
    EXPECT_EQ(exe.entry, 0x80010040u);
    ASSERT_EQ(exe.sections.size(), 1u);
    const CodeSection& text = exe.sections[0];
    EXPECT_EQ(text.name, "text");
    EXPECT_EQ(text.fileOffset, 0x800);
    // The section covers the padding too, not just the sample's own bytes.
    EXPECT_EQ(text.size, padded);
    EXPECT_EQ(text.address, 0x80010000u);
    EXPECT_TRUE(std::equal(code.begin(), code.end(), file.begin() + text.fileOffset));
    EXPECT_TRUE(exe.symbols.empty());
    EXPECT_TRUE(exe.warnings.empty());

    // Header fields in file order, each word through HexWord, with the region text last.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"pc0", "0x80010040"},    {"gp0", "0x8001f000"},
        {"t_addr", "0x80010000"}, {"t_size", HexWord(static_cast<std::uint32_t>(padded))},
        {"d_addr", "0x80020000"}, {"d_size", "0x00000100"},
        {"b_addr", "0x80030000"}, {"b_size", "0x00002000"},
        {"s_addr", "0x801ffff0"}, {"s_size", "0x00000000"},
        {"region", "Sony Computer Entertainment Inc. for Europe area"},
    };
    std::vector<std::pair<std::string, std::string>> header;
    for (const HeaderField& field : exe.header) {
        header.emplace_back(field.name, field.value);
    }
    EXPECT_EQ(header, expected);
}

TEST(PsxExe, TheRegionTextIsShownOnlyWhenItIsPrintableAndEnded)
{
    const std::vector<std::uint8_t> code(16, 0);
    // Empty text, a non-ASCII byte (0xe9), a tab, and a title that fills the header to its end are
    // all hidden.
    const struct {
        std::string title;
        bool shown;
    } cases[] = {
        {"Sony Computer Entertainment Inc. for North America area", true},
        {"", false},
        {"Caf\xe9", false},
        {"tab\there", false},
        {std::string(0x800 - 0x4C, 'A'), false},  // no NUL inside the header
    };
    for (const auto& [title, shown] : cases) {
        PsxExe maker;
        maker.title = title;
        const Container exe = ReadPsxExe(maker.Build(code));
        // Only the last field is checked: when the region is hidden the list ends at s_size.
        EXPECT_EQ(exe.header.back().name == "region", shown) << title;
        if (shown) {
            EXPECT_EQ(exe.header.back().value, title);
        }
    }
}

TEST(PsxExe, TSizePastTheEndIsListedUpToTheEndWithAWarning)
{
    PsxExe maker;
    // t_size claims three blocks, but Build pads the 0x10 bytes of code to one, 0x800.
    maker.tSize = 0x1800;
    const std::vector<std::uint8_t> file = maker.Build(std::vector<std::uint8_t>(0x10, 0));
    const Container exe = ReadPsxExe(file);
    ASSERT_EQ(exe.sections.size(), 1u);
    EXPECT_EQ(exe.sections[0].size, 0x800);
    EXPECT_EQ(exe.sections[0].fileOffset + exe.sections[0].size, static_cast<std::int64_t>(file.size()));
    ASSERT_EQ(exe.warnings.size(), 1u);
    EXPECT_EQ(exe.warnings[0],
              "PS-X EXE t_size 0x00001800 runs past the end of the file: 0x00000800 bytes of code are listed, up to "
              "the end");
    // One byte of code is enough.
    std::vector<std::uint8_t> tiny = maker.Build({});
    // Build({}) writes only the header; one appended byte makes a one-byte section, clipped from
    // t_size 0x1800 as above.
    tiny.push_back(0x42);
    EXPECT_EQ(ReadPsxExe(tiny).sections[0].size, 1);
}

TEST(PsxExe, TheCodeMayEndAtTheTopOfTheAddressSpace)
{
    PsxExe maker;
    // 0xfffff800 + 0x800 is exactly 2^32, so the code ends at the very top and is still accepted,
    // unlike the overflowing cases below.
    maker.tAddr = 0xfffff800;
    const Container exe = ReadPsxExe(maker.Build(std::vector<std::uint8_t>(0x800, 0)));
    EXPECT_EQ(exe.sections[0].address, 0xfffff800u);
    EXPECT_EQ(exe.sections[0].size, 0x800);
}

TEST(PsxExe, BadFilesAreRefusedWithWhatIsWrong)
{
    const std::vector<std::uint8_t> code(0x40, 0);
    const std::vector<std::uint8_t> sound = PsxExe{}.Build(code);
    // Takes the maker by value, applies the change and returns the copy, so each case has its own
    // header.
    auto with = [](PsxExe maker, auto change) {
        change(maker);
        return maker;
    };
    std::vector<std::uint8_t> notExe = sound;
    // Turns the magic into "PS-X EXR".
    notExe[7] = 'R';
    // In both address-space cases the file holds only 0x800 bytes of code, yet the overflow is
    // what gets reported: 0xfffff000 + 0x1800 = 0x100000800, and 0x10 + 0xffffffff wraps as well.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::string message;
    } cases[] = {
        {"no magic", notExe, "not a PS-X EXE: no \"PS-X EXE\" at offset 0"},
        {"magic alone", {sound.begin(), sound.begin() + 8}, "PS-X EXE header cut short: the file has 8 of its 2048 bytes"},
        {"header cut short", {sound.begin(), sound.begin() + 0x7FF},
         "PS-X EXE header cut short: the file has 2047 of its 2048 bytes"},
        {"header without code", {sound.begin(), sound.begin() + 0x800},
         "PS-X EXE t_size is 0x00000800 but the file ends with its header: no code to list"},
        {"t_size 0", with(PsxExe{}, [](PsxExe& m) { m.tSize = 0; }).Build(code), "PS-X EXE t_size is 0: no code to list"},
        {"t_addr + t_size overflows",
         with(PsxExe{}, [](PsxExe& m) { m.tAddr = 0xfffff000; m.tSize = 0x1800; }).Build(code),
         "PS-X EXE t_addr 0xfffff000 + t_size 0x00001800 runs past the 32-bit address space"},
        {"t_size of 4 GiB less one",
         with(PsxExe{}, [](PsxExe& m) { m.tAddr = 0x10; m.tSize = 0xffffffff; }).Build(code),
         "PS-X EXE t_addr 0x00000010 + t_size 0xffffffff runs past the 32-bit address space"},
    };
    for (const auto& [name, file, message] : cases) {
        EXPECT_EQ(Message(file), message) << name;
    }
}
