// ELF files as the MIPS binutils make them, read back and compared with what
// their own tools say of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <tuple>

#include "R3000Toolchain.h"
#include "TestSupport.h"
#include "input/Container.h"

using namespace VEDURIZEDUDIVOZIVO;
using r3000_test::Quoted;

namespace {

// Two code sections, .boot placed below .text, functions, data objects, a
// plain label, and what a symbol table also holds: section and file symbols.
constexpr const char* kSource = R"(
        .file   "sample.s"
        .set    noreorder
        .section .boot,"ax",@progbits
        .globl  reset
        .type   reset,@function
reset:
        j       main
        nop
        .size   reset,.-reset

        .text
        .globl  main
        .type   main,@function
main:
        jal     helper
        nop
        jr      $ra
        nop
        .size   main,.-main
        .type   helper,@function
helper:
        jr      $ra
        addiu   $v0,$zero,1
        .size   helper,.-helper
        .globl  spin
spin:
        b       spin
        nop

        .data
        .globl  table
        .type   table,@object
        .size   table,8
table:
        .word   1, 2
        .type   counter,@object
        .size   counter,4
counter:
        .word   0
)";

using ElfSymbol = std::tuple<std::uint32_t, std::string, std::uint32_t, bool>;

// A multiset, because the comparison with readelf ignores order but keeps duplicates.
std::multiset<ElfSymbol> Symbols(const Container& container)
{
    std::multiset<ElfSymbol> symbols;
    for (const ContainerSymbol& symbol : container.symbols) {
        symbols.emplace(symbol.address, symbol.name, symbol.size, symbol.function);
    }
    return symbols;
}

// readelf's symbol table, kept as the reader keeps it: functions, objects and
// plain labels with a name and a section or an absolute value.
std::multiset<ElfSymbol> ReadelfSymbols(const std::string& listing)
{
    std::multiset<ElfSymbol> symbols;
    std::istringstream lines(listing);
    // Each symbol line of readelf --syms --wide is read as eight fields: number, value, size,
    // type, bind, visibility, section index and name.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, value, size, type, bind, visibility, index, name;
        // Skipped are header and blank lines (fewer than eight fields or no colon after the
        // number), the nameless null entry, undefined and common symbols, and types other than
        // FUNC, OBJECT and NOTYPE such as SECTION and FILE.
        if (!(fields >> number >> value >> size >> type >> bind >> visibility >> index >> name) ||
            number.back() != ':' || index == "UND" || index == "COM" ||
            (type != "FUNC" && type != "OBJECT" && type != "NOTYPE")) {
            continue;
        }
        // The value is hex with no prefix; base 0 for the size takes readelf's decimal and also a
        // 0x-prefixed value.
        symbols.emplace(static_cast<std::uint32_t>(std::stoul(value, nullptr, 16)), name,
                        static_cast<std::uint32_t>(std::stoul(size, nullptr, 0)), type == "FUNC");
    }
    return symbols;
}

}  // namespace

TEST(ElfToolchain, LinkedAndObjectFilesInBothByteOrdersMatchReadelfAndObjcopy)
{
    const auto tools = r3000_test::Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const auto readelf = r3000_test::FindOnPath("mips-linux-gnu-readelf");
    // The assembler and linker are required; a missing readelf skips the test locally but fails it
    // when CI is set.
    if (!readelf) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "mips-linux-gnu-readelf not found on PATH";
        }
        GTEST_SKIP() << "mips-linux-gnu-readelf not found on PATH";
    }
    const auto dir = riduru_test::MakeTempDir();
    const auto log = dir / "tools.log";
    riduru_test::WriteFile(dir / "sample.s", std::string(kSource));

    for (const bool littleEndian : {false, true}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        const std::string endian = littleEndian ? " -EL" : " -EB";
        const auto object = dir / (littleEndian ? "sample-el.o" : "sample-eb.o");
        const auto linked = dir / (littleEndian ? "sample-el.elf" : "sample-eb.elf");
        // Assembles the sample for the R3000 in this pass's byte order.
        ASSERT_TRUE(r3000_test::Run(Quoted(tools.as.string()) + " -march=r3000" + endian + " -o " + Quoted(object.string()) +
                            " " + Quoted((dir / "sample.s").string()),
                        log));
        // Links with the addresses the expectations below use: entry main, .text at 0x80010000,
        // .data at 0x80020000 and .boot at 0x80001000.
        ASSERT_TRUE(r3000_test::Run(Quoted(tools.ld.string()) + endian +
                            " -e main -Ttext 0x80010000 -Tdata 0x80020000 --section-start=.boot=0x80001000 -o " +
                            Quoted(linked.string()) + " " + Quoted(object.string()),
                        log));

        const std::vector<std::uint8_t> file = riduru_test::ReadFileBytes(linked);
        const std::vector<std::uint8_t> before = file;
        const Container elf = ReadElf(file);
        EXPECT_EQ(file, before);  // libelf reads the image in place and leaves it alone
        EXPECT_EQ(elf.littleEndian, littleEndian);
        EXPECT_EQ(elf.entry, 0x80010000u);
        ASSERT_EQ(elf.sections.size(), 2u);
        // .boot is 8 bytes, j and its delay-slot nop; .text is 0x20: main 16, helper 8 and spin 8.
        for (const auto& [section, name, address, size] :
             {std::tuple{&elf.sections[0], ".boot", 0x80001000u, 8}, std::tuple{&elf.sections[1], ".text", 0x80010000u, 0x20}}) {
            EXPECT_EQ(section->name, name);
            EXPECT_EQ(section->address, address);
            EXPECT_EQ(section->size, size);
            const auto raw = dir / "section.bin";
            // objcopy -O binary -j dumps just that section's bytes, which must equal the slice of
            // the file the reader points at.
            ASSERT_TRUE(r3000_test::Run(Quoted(tools.objcopy.string()) + " -O binary -j " + name + " " + Quoted(linked.string()) +
                                " " + Quoted(raw.string()),
                            log));
            const std::vector<std::uint8_t> expected = riduru_test::ReadFileBytes(raw);
            // Keeps the slice below inside the file.
            ASSERT_LE(section->fileOffset + section->size, static_cast<std::int64_t>(file.size()));
            EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + section->fileOffset,
                                                file.begin() + section->fileOffset + section->size),
                      expected)
                << name;
        }

        const auto symbolsOut = dir / "symbols.txt";
        ASSERT_TRUE(r3000_test::Run(Quoted(readelf->string()) + " --syms --wide " + Quoted(linked.string()), log, symbolsOut));
        const std::multiset<ElfSymbol> symbols = Symbols(elf);
        // The reader's set must equal readelf's filtered listing, not merely contain it.
        EXPECT_EQ(symbols, ReadelfSymbols(riduru_test::ReadFile(symbolsOut)));
        // helper and counter are local yet kept; helper follows main's 16 bytes, spin has size 0
        // for want of a .size, and counter follows table's 8 bytes.
        for (const ElfSymbol& expected : {ElfSymbol{0x80001000, "reset", 8, true}, ElfSymbol{0x80010000, "main", 16, true},
                                       ElfSymbol{0x80010010, "helper", 8, true}, ElfSymbol{0x80010018, "spin", 0, false},
                                       ElfSymbol{0x80020000, "table", 8, false}, ElfSymbol{0x80020008, "counter", 4, false}}) {
            EXPECT_EQ(symbols.count(expected), 1u) << std::get<1>(expected);
        }
        // The file symbol and the .text section symbol must not come through.
        EXPECT_EQ(std::count_if(symbols.begin(), symbols.end(),
                                [](const ElfSymbol& s) { return std::get<1>(s) == "sample.s" || std::get<1>(s) == ".text"; }),
                  0);

        // The object file: both code sections at address 0, in the file's
        // order, with symbols counted from their section.
        const Container relocatable = ReadElf(riduru_test::ReadFileBytes(object));
        EXPECT_FALSE(relocatable.entry.has_value());
        ASSERT_EQ(relocatable.sections.size(), 2u);
        EXPECT_EQ(relocatable.sections[0].name, ".text");
        EXPECT_EQ(relocatable.sections[1].name, ".boot");
        EXPECT_EQ(relocatable.sections[1].address, 0u);
        const std::multiset<ElfSymbol> objectSymbols = Symbols(relocatable);
        // helper's value 0x10 is its offset past main in .text, and reset sits at 0 in .boot.
        EXPECT_EQ(objectSymbols.count(ElfSymbol{0x10, "helper", 8, true}), 1u);
        EXPECT_EQ(objectSymbols.count(ElfSymbol{0, "reset", 8, true}), 1u);
    }
    std::filesystem::remove_all(dir);
}
