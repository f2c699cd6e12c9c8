#pragma once

// Small 32-bit ELF files written by the tests, in either byte order, with
// any section or symbol table they need, sound or broken.

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace input_test {

struct TestSection {
    std::string name{};
    std::uint32_t type = SHT_PROGBITS;
    std::uint32_t flags = SHF_ALLOC | SHF_EXECINSTR;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes{};  // the section's contents (none for SHT_NOBITS)
    std::uint32_t link = 0;
    std::uint32_t entrySize = 0;
    std::optional<std::uint32_t> offset{};  // where the header says the bytes are; else where they are
    std::optional<std::uint32_t> size{};    // what the header says their size is; else theirs
    std::optional<std::uint32_t> nameOffset{};
};

struct TestSymbol {
    std::string name{};  // "" for none
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    unsigned type = STT_FUNC;
    std::uint16_t section = 1;
    std::optional<std::uint32_t> nameOffset{};
};

struct TestElf {
    bool littleEndian = false;
    std::uint16_t type = ET_EXEC;
    std::uint16_t machine = EM_MIPS;
    std::uint32_t entry = 0;
    std::uint32_t flags = 0x1001;
    std::vector<TestSection> sections;  // behind the null section; .shstrtab is added last
    // The null section's size and link, where a file with too many sections
    // for the ELF header keeps its section count and name table index.
    std::uint32_t nullSize = 0;
    std::uint32_t nullLink = 0;

    // Index (in the file) of the section named name, 0 if none.
    std::uint32_t IndexOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (sections[i].name == name) {
                return static_cast<std::uint32_t>(i + 1);
            }
        }
        return 0;
    }

    // Adds a symbol table of the given type and its string table; symbols
    // name their section by file index.
    void AddSymbols(const std::vector<TestSymbol>& symbols, std::uint32_t tableType = SHT_SYMTAB)
    {
        const bool dynamic = tableType == SHT_DYNSYM;
        TestSection strings{dynamic ? ".dynstr" : ".strtab", SHT_STRTAB, 0};
        strings.bytes.push_back(0);
        TestSection table{dynamic ? ".dynsym" : ".symtab", tableType, 0};
        table.entrySize = sizeof(Elf32_Sym);
        table.bytes.resize(sizeof(Elf32_Sym));  // entry 0, the null symbol
        for (const TestSymbol& symbol : symbols) {
            std::uint32_t name = 0;
            if (!symbol.name.empty()) {
                name = static_cast<std::uint32_t>(strings.bytes.size());
                strings.bytes.insert(strings.bytes.end(), symbol.name.begin(), symbol.name.end());
                strings.bytes.push_back(0);
            }
            Put32(table.bytes, symbol.nameOffset.value_or(name));
            Put32(table.bytes, symbol.value);
            Put32(table.bytes, symbol.size);
            table.bytes.push_back(static_cast<std::uint8_t>(ELF32_ST_INFO(STB_GLOBAL, symbol.type)));
            table.bytes.push_back(0);
            Put16(table.bytes, symbol.section);
        }
        sections.push_back(std::move(table));
        sections.push_back(std::move(strings));
        sections[sections.size() - 2].link = static_cast<std::uint32_t>(sections.size());
    }

    // The file: ELF header, each section's bytes on a 4-byte boundary, the
    // section name table, then the section header table.
    std::vector<std::uint8_t> Build() const
    {
        std::vector<TestSection> all = sections;
        TestSection names{".shstrtab", SHT_STRTAB, 0};
        names.bytes.push_back(0);
        all.push_back(names);
        std::vector<std::uint32_t> nameOffsets;
        for (const TestSection& section : all) {
            nameOffsets.push_back(static_cast<std::uint32_t>(all.back().bytes.size()));
            all.back().bytes.insert(all.back().bytes.end(), section.name.begin(), section.name.end());
            all.back().bytes.push_back(0);
        }

        std::vector<std::uint8_t> file(sizeof(Elf32_Ehdr));
        std::vector<std::uint32_t> offsets;
        for (const TestSection& section : all) {
            file.resize((file.size() + 3) & ~std::size_t{3});
            offsets.push_back(static_cast<std::uint32_t>(file.size()));
            if (section.type != SHT_NOBITS) {
                file.insert(file.end(), section.bytes.begin(), section.bytes.end());
            }
        }
        file.resize((file.size() + 3) & ~std::size_t{3});
        const auto tableOffset = static_cast<std::uint32_t>(file.size());

        std::vector<std::uint8_t> table(sizeof(Elf32_Shdr));
        Patch(table, 20, nullSize, 4);
        Patch(table, 24, nullLink, 4);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const TestSection& section = all[i];
            Put32(table, section.nameOffset.value_or(nameOffsets[i]));
            Put32(table, section.type);
            Put32(table, section.flags);
            Put32(table, section.address);
            Put32(table, section.offset.value_or(offsets[i]));
            Put32(table, section.size.value_or(static_cast<std::uint32_t>(section.bytes.size())));
            Put32(table, section.link);
            Put32(table, 0);
            Put32(table, 4);
            Put32(table, section.entrySize);
        }
        file.insert(file.end(), table.begin(), table.end());

        std::vector<std::uint8_t> header = {0x7f, 'E', 'L', 'F', ELFCLASS32,
                                            static_cast<std::uint8_t>(littleEndian ? ELFDATA2LSB : ELFDATA2MSB),
                                            EV_CURRENT};
        header.resize(EI_NIDENT);
        Put16(header, type);
        Put16(header, machine);
        Put32(header, EV_CURRENT);
        Put32(header, entry);
        Put32(header, 0);  // no program headers
        Put32(header, tableOffset);
        Put32(header, flags);
        Put16(header, sizeof(Elf32_Ehdr));
        Put16(header, sizeof(Elf32_Phdr));
        Put16(header, 0);
        Put16(header, sizeof(Elf32_Shdr));
        Put16(header, static_cast<std::uint16_t>(all.size() + 1));
        Put16(header, static_cast<std::uint16_t>(all.size()));
        std::copy(header.begin(), header.end(), file.begin());
        return file;
    }

    // Overwrites a field of the ELF header (at its offset in Elf32_Ehdr) in
    // the file's byte order.
    void Patch(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value, std::size_t width) const
    {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (littleEndian ? i : width - 1 - i);
            file.at(at + i) = static_cast<std::uint8_t>(value >> shift);
        }
    }

private:
    void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) const
    {
        const std::size_t at = out.size();
        out.resize(at + 2);
        Patch(out, at, value, 2);
    }
    void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) const
    {
        const std::size_t at = out.size();
        out.resize(at + 4);
        Patch(out, at, value, 4);
    }
};

}  // namespace input_test
