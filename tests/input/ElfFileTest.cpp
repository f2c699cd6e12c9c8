/*
 * Builds small 32-bit ELF images with TestElf, reads them with ReadElf and checks the Container
 * that comes back: executable sections sorted by address, the symbols kept, the header fields, and
 * the exact InputError text for each kind of damaged file. Most cases start from SoundElf and run
 * in both byte orders, so every result is expected to be the same for either. A case shapes its
 * file in two steps: changes to the TestElf before Build, then edits to the built bytes, which can
 * produce files TestElf would not write itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "TestElf.h"
#include "input/Container.h"

using namespace VEDURIZEDUDIVOZIVO;
using input_test::TestElf;
using input_test::TestSection;
using input_test::TestSymbol;

namespace {

// Bytes count up from first and wrap past 0xff, e.g. Filled(3, 0xfe) gives fe ff 00; distinct
// first values let a test tell sections apart by the byte at their file offset.
std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t first)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// Sections 1 .text, 2 .data, 3 .boot (code below .text), 4 .symtab,
// 5 .strtab, 6 .shstrtab; symbols of every kind, of which the first four
// name addresses.
TestElf SoundElf(bool littleEndian)
{
    TestElf elf;
    elf.littleEndian = littleEndian;
    elf.entry = 0x80010000;
    // .data is allocated but not executable, so the reader does not list it as code.
    elf.sections.push_back({".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80010000, Filled(0x20, 0x10)});
    elf.sections.push_back({".data", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, 0x80020000, Filled(8, 0x80)});
    elf.sections.push_back({".boot", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80001000, Filled(8, 0x40)});
    // The first test expects only main, table, spin and reset back: the section, file, undefined,
    // common, nameless and TLS entries are all dropped, and only STT_FUNC sets the function flag.
    elf.AddSymbols({
        {"main", 0x80010000, 16, STT_FUNC, 1},
        {"table", 0x80020000, 8, STT_OBJECT, 2},
        {"spin", 0x80010018, 0, STT_NOTYPE, 1},
        {"reset", 0x80001000, 8, STT_FUNC, 3},
        {".text", 0x80010000, 0, STT_SECTION, 1},
        {"sound.c", 0, 0, STT_FILE, SHN_ABS},
        {"missing", 0, 0, STT_NOTYPE, SHN_UNDEF},
        {"shared", 4, 4, STT_OBJECT, SHN_COMMON},
        {"", 0x80010004, 0, STT_NOTYPE, 1},
        {"tls", 0, 4, STT_TLS, 2},
    });
    return elf;
}

// Returns the reader's message, or a fixed text no expected message matches, so a file read
// without an error shows up as a mismatch beside the expected text.
std::string Message(const std::vector<std::uint8_t>& file)
{
    try {
        ReadElf(file);
    } catch (const InputError& error) {
        return error.what();
    }
    return "(read without an error)";
}

using Symbol = std::tuple<std::uint32_t, std::string, std::uint32_t, bool>;

// Flattens the symbols to tuples in the container's order, so a whole list compares in one
// EXPECT_EQ.
std::vector<Symbol> Symbols(const Container& container)
{
    std::vector<Symbol> symbols;
    for (const ContainerSymbol& symbol : container.symbols) {
        symbols.emplace_back(symbol.address, symbol.name, symbol.size, symbol.function);
    }
    return symbols;
}

}  // namespace

TEST(ElfFile, CodeSectionsInAddressOrderAndNamedSymbolsInEitherByteOrder)
{
    // Each pass builds the same described file in one byte order; every expectation below holds
    // for both.
    for (const bool littleEndian : {false, true}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        const std::vector<std::uint8_t> file = SoundElf(littleEndian).Build();
        const Container elf = ReadElf(file);
        EXPECT_EQ(elf.kind, InputKind::Elf);
        EXPECT_EQ(elf.littleEndian, littleEndian);
        EXPECT_EQ(elf.entry, 0x80010000u);
        // Two, not three: .data has no SHF_EXECINSTR. .boot comes first because its address
        // 0x80001000 is lower, although it is the third section in the file.
        ASSERT_EQ(elf.sections.size(), 2u);
        EXPECT_EQ(elf.sections[0].name, ".boot");
        EXPECT_EQ(elf.sections[0].address, 0x80001000u);
        EXPECT_EQ(elf.sections[0].size, 8);
        EXPECT_EQ(elf.sections[1].name, ".text");
        EXPECT_EQ(elf.sections[1].address, 0x80010000u);
        EXPECT_EQ(elf.sections[1].size, 0x20);
        // 52 is the size of the 32-bit ELF header, so .text's bytes start right after it.
        EXPECT_EQ(elf.sections[1].fileOffset, 52);
        for (const CodeSection& section : elf.sections) {
            // The byte at each fileOffset is the first value Filled gave that section, 0x10 for
            // .text and 0x40 for .boot, which shows the offset points at the section's own bytes.
            EXPECT_EQ(file.at(static_cast<std::size_t>(section.fileOffset)), section.name == ".text" ? 0x10 : 0x40);
        }
        EXPECT_EQ(Symbols(elf), (std::vector<Symbol>{{0x80010000, "main", 16, true},
                                                     {0x80020000, "table", 8, false},
                                                     {0x80010018, "spin", 0, false},
                                                     {0x80001000, "reset", 8, true}}));
        EXPECT_TRUE(elf.warnings.empty());
        // The header comes back as three name-value pairs whose values are already formatted text.
        ASSERT_EQ(elf.header.size(), 3u);
        EXPECT_EQ(elf.header[0].value, "EXEC");
        EXPECT_EQ(elf.header[1].value, "0x80010000");
        EXPECT_EQ(elf.header[2].value, "0x00001001");
    }
}

TEST(ElfFile, TheDynamicSymbolsServeWhenThereIsNoSymbolTable)
{
    TestElf elf;
    elf.sections.push_back({".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x400000, Filled(8, 0)});
    // Only a SHT_DYNSYM table exists here, so its symbols are the ones returned.
    elf.AddSymbols({{"exported", 0x400004, 4, STT_FUNC, 1}}, SHT_DYNSYM);
    EXPECT_EQ(Symbols(ReadElf(elf.Build())), (std::vector<Symbol>{{0x400004, "exported", 4, true}}));

    // Adding a regular symbol table makes it the only source: the dynamic symbol no longer
    // appears, so the two tables are not merged.
    elf.AddSymbols({{"local", 0x400000, 4, STT_FUNC, 1}});
    EXPECT_EQ(Symbols(ReadElf(elf.Build())), (std::vector<Symbol>{{0x400000, "local", 4, true}}));
}

TEST(ElfFile, ARelocatableFileCountsSymbolsFromTheirSection)
{
    TestElf elf;
    elf.type = ET_REL;
    elf.sections.push_back({".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0, Filled(8, 0)});
    elf.sections.push_back({".init", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x100, Filled(8, 0)});
    // Symbol values in a relocatable file are offsets into their section: f in .text at 0 stays 4,
    // g in .init at 0x100 becomes 0x104, and the SHN_ABS value 0x1234 is kept as it is.
    elf.AddSymbols({{"f", 4, 4, STT_FUNC, 1}, {"g", 4, 4, STT_FUNC, 2}, {"limit", 0x1234, 0, STT_NOTYPE, SHN_ABS}});
    const Container container = ReadElf(elf.Build());
    // A relocatable file reports no entry point.
    EXPECT_FALSE(container.entry.has_value());
    EXPECT_EQ(container.header[0].value, "REL");
    EXPECT_EQ(Symbols(container),
              (std::vector<Symbol>{{4, "f", 4, true}, {0x104, "g", 4, true}, {0x1234, "limit", 0, false}}));
}

TEST(ElfFile, TheSectionCountAndNameTableIndexMayStandInTheNullSection)
{
    // The reference: the same file with the section count and name-table index in the ELF header
    // itself.
    const Container plain = ReadElf(SoundElf(false).Build());
    TestElf extended = SoundElf(false);
    // The null section carries the real values: 7 sections counting the null one, and .shstrtab at
    // index 6.
    extended.nullSize = 7;
    extended.nullLink = 6;
    std::vector<std::uint8_t> file = extended.Build();
    // A count of 0 sends the reader to the null section's size, and SHN_XINDEX as the name-table
    // index sends it to the null section's link.
    extended.Patch(file, 48, 0, 2);            // e_shnum
    extended.Patch(file, 50, SHN_XINDEX, 2);  // e_shstrndx
    const Container elf = ReadElf(file);
    // Sections, their offsets and the symbols must match the plain file exactly.
    ASSERT_EQ(elf.sections.size(), plain.sections.size());
    for (std::size_t i = 0; i < elf.sections.size(); ++i) {
        EXPECT_EQ(elf.sections[i].name, plain.sections[i].name);
        EXPECT_EQ(elf.sections[i].fileOffset, plain.sections[i].fileOffset);
    }
    EXPECT_EQ(Symbols(elf), Symbols(plain));
}

TEST(ElfFile, ReadsAHundredThousandSymbolsQuickly)
{
    std::vector<TestSymbol> symbols;
    // Even indices are functions and odd ones data objects, four bytes apart from 0x80010000.
    for (std::uint32_t i = 0; i < 100000; ++i) {
        symbols.push_back({"function_" + std::to_string(i), 0x80010000 + 4 * i, 4, i % 2 == 0 ? unsigned{STT_FUNC} : unsigned{STT_OBJECT}, 1});
    }
    TestElf elf;
    elf.sections.push_back({".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80010000, Filled(0x1000, 0)});
    elf.AddSymbols(symbols);
    const std::vector<std::uint8_t> file = elf.Build();

    // Only ReadElf is timed; building the file lies outside the measurement.
    const auto start = std::chrono::steady_clock::now();
    const Container container = ReadElf(file);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(container.symbols.size(), 100000u);
    // The last symbol shows order and addresses survive: 0x80010000 + 4 * 99999 = 0x80071a7c.
    EXPECT_EQ(container.symbols[99999].name, "function_99999");
    EXPECT_EQ(container.symbols[99999].address, 0x80010000u + 4 * 99999);
    // About 0.02 s in a release build; the bound leaves room for sanitizers
    // and a busy machine.
    EXPECT_LT(seconds.count(), 2.0);
    // Records the measured time as a property in the test's report.
    RecordProperty("seconds", std::to_string(seconds.count()));
}

TEST(ElfFile, BadFilesAreRefusedWithWhatIsWrong)
{
    using Describe = std::function<void(TestElf&)>;
    using Patch = std::function<void(const TestElf&, std::vector<std::uint8_t>&)>;
    // No-op steps for cases that change only the description or only the built bytes.
    const auto nothing = [](TestElf&) {};
    const auto as = [](const TestElf&, std::vector<std::uint8_t>&) {};
    // Writes a header field through the TestElf's Patch, as the extended-numbering test does, so
    // the same case works in either byte order; byte sets a single identification byte, which has
    // no byte order.
    const auto header = [](std::size_t at, std::uint32_t value, std::size_t width) -> Patch {
        return [=](const TestElf& elf, std::vector<std::uint8_t>& file) { elf.Patch(file, at, value, width); };
    };
    const auto byte = [](std::size_t at, std::uint8_t value) -> Patch {
        return [=](const TestElf&, std::vector<std::uint8_t>& file) { file.at(at) = value; };
    };
    // Truncates the built file to size bytes.
    const auto cut = [](std::size_t size) -> Patch {
        return [=](const TestElf&, std::vector<std::uint8_t>& file) { file.resize(size); };
    };
    // The sound file's sections, by file index.
    const auto section = [](std::uint32_t index, std::function<void(TestSection&)> change) -> Describe {
        // The null section at file index 0 is not in elf.sections, so file index n is sections[n -
        // 1].
        return [=](TestElf& elf) { change(elf.sections.at(index - 1)); };
    };
    // Numbers in the messages come from the sound file: 660 bytes, 7 section headers of 40 bytes
    // counting the null one, a 52-byte ELF header, and a .symtab of 0xb0 bytes, one null symbol
    // plus ten. A table at 0x260 needs 0x260 + 7 * 40 = 888 bytes and one at 0xfffffff0 wraps past
    // 32 bits; both are reported as running past the end. 0xa8 is not a multiple of 16.
    const struct {
        const char* name;
        Describe describe;
        Patch patch;
        std::string message;
    } cases[] = {
        {"no identification", nothing, byte(3, 'X'), "not an ELF file: no ELF identification at offset 0"},
        {"identification cut short", nothing, cut(10), "ELF identification cut short: the file has 10 of its 16 bytes"},
        {"header cut short", nothing, cut(40), "ELF header cut short: the file has 40 of its 52 bytes"},
        {"64-bit", nothing, byte(EI_CLASS, ELFCLASS64), "a 64-bit ELF file: only 32-bit MIPS files are read"},
        {"class 0", nothing, byte(EI_CLASS, 0), "an ELF file of unknown class 0: only 32-bit MIPS files are read"},
        {"byte order 3", nothing, byte(EI_DATA, 3), "ELF byte order 3 is neither little- nor big-endian"},
        {"version 0", nothing, byte(EI_VERSION, 0), "ELF version 0 is not 1"},
        {"x86-64", [](TestElf& elf) { elf.machine = EM_X86_64; }, as,
         "an ELF file for x86-64 (machine 62), not MIPS: only 32-bit MIPS files are read"},
        {"unknown machine", [](TestElf& elf) { elf.machine = 0x1234; }, as,
         "an ELF file for machine 4660, not MIPS: only 32-bit MIPS files are read"},
        {"no section table", nothing, header(32, 0, 4), "the ELF file has no section header table"},
        {"section header size", nothing, header(46, 32, 2), "ELF section headers of 32 bytes, not 40"},
        {"section table over the ELF header", nothing, header(32, 16, 4),
         "the section header table at 0x00000010 overlaps the ELF header"},
        {"section table past the end", nothing, header(32, 0x260, 4),
         "the section header table at 0x00000260 with 7 entries runs past the end of the file (660 bytes)"},
        {"extended section count past the end",
         [](TestElf& elf) { elf.nullSize = 0x10000000; }, header(48, 0, 2),
         "the ELF file's extended section count is 0 or more than the file holds"},
        {"extended section count 0", nothing, header(48, 0, 2),
         "the ELF file's extended section count is 0 or more than the file holds"},
        {"extended name table index past the end",
         [](TestElf& elf) { elf.nullLink = 500; }, header(50, SHN_XINDEX, 2),
         "the section name table is section 500, which is not in the file's 7 sections"},
        {"section table at the top", nothing, header(32, 0xfffffff0, 4),
         "the section header table at 0xfffffff0 with 7 entries runs past the end of the file (660 bytes)"},
        {"section past the end", section(1, [](TestSection& s) { s.size = 0x10000; }), as,
         "section 1 (.text): its 0x00010000 bytes at offset 0x00000034 run past the end of the file (660 bytes)"},
        {"offset and size overflow", section(2, [](TestSection& s) { s.offset = 0xfffffff0; s.size = 0x20; }), as,
         "section 2 (.data): its 0x00000020 bytes at offset 0xfffffff0 run past the end of the file (660 bytes)"},
        {"sections overlap", section(2, [](TestSection& s) { s.offset = 0x50; }), as,
         "section 1 (.text) and section 2 (.data) overlap in the file at offset 0x00000050"},
        {"section over the ELF header", section(3, [](TestSection& s) { s.offset = 0x30; }), as,
         "the ELF header and section 3 (.boot) overlap in the file at offset 0x00000030"},
        {"section over the section table", section(5, [](TestSection& s) { s.offset = 0x1e0; }), as,
         "the section header table and section 5 (.strtab) overlap in the file at offset 0x000001e0"},
        {"name table past the end", nothing, header(50, 9, 2),
         "the section name table is section 9, which is not in the file's 7 sections"},
        {"name table not strings", nothing, header(50, 2, 2),
         "the section name table is section 2, which is not a string table"},
        {"section name past its table", section(1, [](TestSection& s) { s.nameOffset = 0x500; }), as,
         "section 1: its name at offset 0x00000500 lies past the end of section 6 (0x0000002d bytes)"},
        {"code beyond the address space", section(1, [](TestSection& s) { s.address = 0xfffffff0; }), as,
         "section 1 (.text): its 0x00000020 bytes at address 0xfffffff0 run past the 32-bit address space"},
        {"code without file bytes",
         section(3, [](TestSection& s) { s.type = SHT_NOBITS; s.size = 0x100; }), as,
         "section 3 (.boot) holds code but has no bytes in the file (SHT_NOBITS)"},
        {"no code",
         [](TestElf& elf) {
             // Clearing SHF_EXECINSTR on .text and .boot leaves no executable section, since .data
             // never had it.
             elf.sections[0].flags = SHF_ALLOC;
             elf.sections[2].flags = SHF_ALLOC;
         },
         as, "the ELF file has no code: no SHT_PROGBITS section with SHF_EXECINSTR and bytes"},
        {"symbol entry size", section(4, [](TestSection& s) { s.entrySize = 12; }), as,
         "section 4 (.symtab): entries of 12 bytes in 0x000000b0, not of 16"},
        {"symbol table size", section(4, [](TestSection& s) { s.size = 0xa8; }), as,
         "section 4 (.symtab): entries of 16 bytes in 0x000000a8, not of 16"},
        {"symbol strings missing", section(4, [](TestSection& s) { s.link = 0; }), as,
         "the string table of section 4 (.symtab) is section 0, which is not in the file's 7 sections"},
        {"symbol strings not strings", section(4, [](TestSection& s) { s.link = 1; }), as,
         "the string table of section 4 (.symtab) is section 1 (.text), which is not a string table"},
        {"symbol name past its table",
         [](TestElf& elf) {
             // Keeps only the three code and data sections so AddSymbols can add fresh symbol and
             // string tables for one symbol, leaving .strtab as section 5 with 6 bytes.
             elf.sections.resize(3);
             // The sixth field puts main's name at string offset 0x400, far past those 6 bytes.
             elf.AddSymbols({{"main", 0x80010000, 16, STT_FUNC, 1, 0x400}});
         },
         as,
         "section 4 (.symtab) symbol 1: its name at offset 0x00000400 lies past the end of section 5 (.strtab) "
         "(0x00000006 bytes)"},
        {"symbol name runs past its table",
         [](TestElf& elf) {
             elf.sections.resize(3);
             // Offset 6 is exactly the string table's size, so the name starts only on the byte
             // appended next, which has no terminator after it.
             elf.AddSymbols({{"main", 0x80010000, 16, STT_FUNC, 1, 6}});
             elf.sections[4].bytes.push_back('x');  // after "\0main\0", no NUL behind it
         },
         as, "section 4 (.symtab) symbol 1: its name at offset 0x00000006 runs past the end of section 5 (.strtab)"},
        {"relocatable symbol in no section",
         [](TestElf& elf) {
             elf.type = ET_REL;
             elf.sections.resize(3);
             // A relocatable symbol's address is counted from its section, so an index that names
             // no section is refused.
             elf.AddSymbols({{"main", 0, 16, STT_FUNC, 40}});
         },
         as, "section 4 (.symtab) symbol 1 (main): its section 40 is not in the file"},
    };
    // Every case starts from a fresh SoundElf, and the same message is expected in both byte
    // orders.
    for (const bool littleEndian : {false, true}) {
        for (const auto& [name, describe, patch, message] : cases) {
            TestElf elf = SoundElf(littleEndian);
            // Describe runs before Build and patch after it, so a patch sees the final layout.
            describe(elf);
            std::vector<std::uint8_t> file = elf.Build();
            patch(elf, file);
            EXPECT_EQ(Message(file), message) << name << (littleEndian ? ", little-endian" : ", big-endian");
        }
    }
}
