// A 32-bit MIPS ELF file, read with elfutils' libelf over the caller's bytes.
// libelf turns the file's byte order into the host's and keeps its reads
// inside the image; what it leaves to its caller (sizes, offsets, links,
// overlaps) is checked here before any of it is used.
#include <libelf.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Container.h"
#include "base/Escaped.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

constexpr std::int64_t kHeaderSize = sizeof(Elf32_Ehdr);
constexpr std::int64_t kSectionHeaderSize = sizeof(Elf32_Shdr);
constexpr std::int64_t kSymbolSize = sizeof(Elf32_Sym);
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

struct MachineName {
    unsigned machine;
    std::string_view name;
};

// Machines a refusal names, so that a user sees what the file is for.
constexpr MachineName kMachineNames[] = {
    {EM_386, "x86"},       {EM_X86_64, "x86-64"}, {EM_ARM, "ARM"},     {EM_AARCH64, "AArch64"},
    {EM_68K, "m68k"},      {EM_PPC, "PowerPC"},   {EM_SH, "SuperH"},   {EM_SPARC, "SPARC"},
    {EM_RISCV, "RISC-V"},  {EM_MIPS_RS3_LE, "MIPS RS3000 (obsolete)"},
};

struct TypeName {
    unsigned type;
    std::string_view name;
};

constexpr TypeName kTypeNames[] = {
    {ET_REL, "REL"}, {ET_EXEC, "EXEC"}, {ET_DYN, "DYN"}, {ET_CORE, "CORE"},
};

// Section indices whose symbols name no address of the file: undefined and
// common symbols.
constexpr unsigned kNoAddressIndices[] = {SHN_UNDEF, SHN_COMMON, SHN_MIPS_SCOMMON, SHN_MIPS_SUNDEFINED};

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

[[noreturn]] void Refuse(const std::string& what)
{
    throw InputError(what);
}

[[noreturn]] void RefuseWithLibelf(const std::string& what)
{
    Refuse(what + ": " + elf_errmsg(-1));
}

void CheckIdentification(std::span<const std::uint8_t> file)
{
    if (DetectInput(file) != InputKind::Elf) {
        Refuse("not an ELF file: no ELF identification at offset 0");
    }
    if (file.size() < EI_NIDENT) {
        Refuse("ELF identification cut short: the file has " + std::to_string(file.size()) + " of its " +
               std::to_string(EI_NIDENT) + " bytes");
    }
    if (file[EI_CLASS] != ELFCLASS32) {
        Refuse(std::string(file[EI_CLASS] == ELFCLASS64 ? "a 64-bit ELF file" : "an ELF file of unknown class " +
                                                                                   std::to_string(file[EI_CLASS])) +
               ": only 32-bit MIPS files are read");
    }
    if (file[EI_DATA] != ELFDATA2LSB && file[EI_DATA] != ELFDATA2MSB) {
        Refuse("ELF byte order " + std::to_string(file[EI_DATA]) + " is neither little- nor big-endian");
    }
    if (file[EI_VERSION] != EV_CURRENT) {
        Refuse("ELF version " + std::to_string(file[EI_VERSION]) + " is not 1");
    }
    if (static_cast<std::int64_t>(file.size()) < kHeaderSize) {
        Refuse("ELF header cut short: the file has " + std::to_string(file.size()) + " of its " +
               std::to_string(kHeaderSize) + " bytes");
    }
}

// The ELF header in the host's byte order, translated by libelf before the
// file is handed to it whole: its section table is checked first, so that a
// bad one is refused with a message that says what is wrong.
Elf32_Ehdr TranslateHeader(std::span<const std::uint8_t> file)
{
    Elf32_Ehdr header{};
    Elf_Data to{};
    to.d_buf = &header;
    to.d_type = ELF_T_EHDR;
    to.d_size = sizeof header;
    to.d_version = EV_CURRENT;
    Elf_Data from = to;
    from.d_buf = const_cast<std::uint8_t*>(file.data());
    if (elf32_xlatetom(&to, &from, file[EI_DATA]) == nullptr) {
        RefuseWithLibelf("ELF header unreadable");
    }
    return header;
}

void CheckMachine(const Elf32_Ehdr& header)
{
    if (header.e_machine == EM_MIPS) {
        return;
    }
    std::string name = "machine " + std::to_string(header.e_machine);
    for (const MachineName& known : kMachineNames) {
        if (known.machine == header.e_machine) {
            name = std::string(known.name) + " (" + name + ")";
        }
    }
    Refuse("an ELF file for " + name + ", not MIPS: only 32-bit MIPS files are read");
}

// The section header table of count entries lies inside the file, behind
// the ELF header.
void CheckSectionTable(const Elf32_Ehdr& header, std::uint64_t count, std::int64_t fileSize)
{
    if (header.e_shoff == 0) {
        Refuse("the ELF file has no section header table");
    }
    if (header.e_shentsize != kSectionHeaderSize) {
        Refuse("ELF section headers of " + std::to_string(header.e_shentsize) + " bytes, not " +
               std::to_string(kSectionHeaderSize));
    }
    if (header.e_shoff < kHeaderSize) {
        Refuse("the section header table at " + HexWord(header.e_shoff) + " overlaps the ELF header");
    }
    const std::uint64_t end = header.e_shoff + count * kSectionHeaderSize;
    if (count > static_cast<std::uint64_t>(fileSize) || end > static_cast<std::uint64_t>(fileSize)) {
        Refuse("the section header table at " + HexWord(header.e_shoff) + " with " + std::to_string(count) +
               " entries runs past the end of the file (" + std::to_string(fileSize) + " bytes)");
    }
}

struct Section {
    Elf32_Shdr header;
    Elf_Scn* scn;
    std::string name;  // "section 3 (.text)", for messages
    std::string shortName;
};

bool HasFileBytes(const Elf32_Shdr& header)
{
    return header.sh_type != SHT_NOBITS && header.sh_type != SHT_NULL && header.sh_size != 0;
}

// A string of a string table by libelf, which refuses one that is not ended
// inside its table. what() names the string's user, for a message.
template <typename What>
std::string StringAt(Elf* elf, const std::vector<Section>& sections, std::size_t table, std::uint32_t offset,
                     const What& what)
{
    const Section& strings = sections[table];
    if (offset >= strings.header.sh_size) {
        Refuse(what() + ": its name at offset " + HexWord(offset) + " lies past the end of " + strings.name + " (" +
               HexWord(strings.header.sh_size) + " bytes)");
    }
    const char* text = elf_strptr(elf, table, offset);
    if (text == nullptr) {
        Refuse(what() + ": its name at offset " + HexWord(offset) + " runs past the end of " + strings.name);
    }
    return text;
}

// A string table that names point into: a section of the file, of its type.
void CheckStringTable(const std::vector<Section>& sections, std::size_t table, const std::string& what)
{
    if (table == 0 || table >= sections.size()) {
        Refuse(what + " is section " + std::to_string(table) + ", which is not in the file's " +
               std::to_string(sections.size()) + " sections");
    }
    const Section& strings = sections[table];
    if (strings.header.sh_type != SHT_STRTAB) {
        Refuse(what + " is " + strings.name + ", which is not a string table");
    }
    if ((strings.header.sh_flags & SHF_COMPRESSED) != 0) {
        Refuse(strings.name + " is compressed");
    }
}

void CheckInFile(const Section& section, std::int64_t fileSize)
{
    if (HasFileBytes(section.header) &&
        std::uint64_t{section.header.sh_offset} + section.header.sh_size > static_cast<std::uint64_t>(fileSize)) {
        Refuse(section.name + ": its " + HexWord(section.header.sh_size) + " bytes at offset " +
               HexWord(section.header.sh_offset) + " run past the end of the file (" + std::to_string(fileSize) +
               " bytes)");
    }
}

std::vector<Section> ReadSections(Elf* elf, const Elf32_Ehdr& header, std::int64_t fileSize)
{
    std::size_t count = 0;
    if (elf_getshdrnum(elf, &count) != 0) {
        RefuseWithLibelf("ELF section count unreadable");
    }
    CheckSectionTable(header, count, fileSize);
    if (count == 0) {
        // libelf gives 0 for an extended count that the file cannot hold.
        Refuse(header.e_shnum == 0 ? "the ELF file's extended section count is 0 or more than the file holds"
                                   : "the ELF file has no sections");
    }
    std::vector<Section> sections(count);
    for (std::size_t index = 0; index < count; ++index) {
        Section& section = sections[index];
        section.scn = elf_getscn(elf, index);
        const Elf32_Shdr* found = section.scn == nullptr ? nullptr : elf32_getshdr(section.scn);
        if (found == nullptr) {
            RefuseWithLibelf("ELF section header " + std::to_string(index) + " unreadable");
        }
        section.header = *found;
        section.name = "section " + std::to_string(index);
    }

    // Names first, so that every later message can give them.
    std::size_t namesIndex = 0;
    if (elf_getshdrstrndx(elf, &namesIndex) != 0) {
        RefuseWithLibelf("ELF section name table index unreadable");
    }
    if (namesIndex != SHN_UNDEF) {
        CheckStringTable(sections, namesIndex, "the section name table");
        CheckInFile(sections[namesIndex], fileSize);
        for (Section& section : sections) {
            section.shortName =
                StringAt(elf, sections, namesIndex, section.header.sh_name, [&section] { return section.name; });
            if (!section.shortName.empty()) {
                section.name += " (" + Escaped(section.shortName) + ")";
            }
        }
    }

    // Each section's file bytes lie inside the file and clear of the headers
    // and of each other.
    struct Span {
        std::uint64_t from;
        std::uint64_t to;
        const std::string* what;
    };
    const std::string elfHeader = "the ELF header";
    const std::string sectionTable = "the section header table";
    std::vector<Span> spans{{0, kHeaderSize, &elfHeader},
                            {header.e_shoff, header.e_shoff + count * kSectionHeaderSize, &sectionTable}};
    for (const Section& section : sections) {
        if (HasFileBytes(section.header)) {
            CheckInFile(section, fileSize);
            spans.push_back({section.header.sh_offset, std::uint64_t{section.header.sh_offset} + section.header.sh_size,
                             &section.name});
        }
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].from < spans[i - 1].to) {
            Refuse(*spans[i - 1].what + " and " + *spans[i].what + " overlap in the file at offset " +
                   HexWord(static_cast<std::uint32_t>(spans[i].from)));
        }
    }
    return sections;
}

std::vector<CodeSection> CodeSections(const std::vector<Section>& sections)
{
    std::vector<CodeSection> code;
    for (const Section& section : sections) {
        const Elf32_Shdr& header = section.header;
        if ((header.sh_flags & SHF_EXECINSTR) == 0 || header.sh_size == 0) {
            continue;
        }
        if (header.sh_type == SHT_NOBITS) {
            Refuse(section.name + " holds code but has no bytes in the file (SHT_NOBITS)");
        }
        if (header.sh_type != SHT_PROGBITS) {
            continue;
        }
        if ((header.sh_flags & SHF_COMPRESSED) != 0) {
            Refuse(section.name + " is compressed");
        }
        if (std::uint64_t{header.sh_addr} + header.sh_size > kAddressSpace) {
            Refuse(section.name + ": its " + HexWord(header.sh_size) + " bytes at address " + HexWord(header.sh_addr) +
                   " run past the 32-bit address space");
        }
        code.push_back({section.shortName.empty() ? section.name : section.shortName, header.sh_offset,
                        header.sh_size, header.sh_addr});
    }
    if (code.empty()) {
        Refuse("the ELF file has no code: no SHT_PROGBITS section with SHF_EXECINSTR and bytes");
    }
    std::stable_sort(code.begin(), code.end(),
                     [](const CodeSection& a, const CodeSection& b) { return a.address < b.address; });
    return code;
}

// The symbol table, or the dynamic one when the file has none; -1 if neither.
std::ptrdiff_t FindSymbolTable(const std::vector<Section>& sections)
{
    for (const unsigned type : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (std::size_t index = 0; index < sections.size(); ++index) {
            if (sections[index].header.sh_type == type) {
                return static_cast<std::ptrdiff_t>(index);
            }
        }
    }
    return -1;
}

// Functions, objects and plain labels with a name and an address in the
// file; sections, files, undefined and common symbols are left out. In a
// relocatable file a symbol's value counts from its section's address.
std::vector<ContainerSymbol> ReadSymbols(Elf* elf, const std::vector<Section>& sections, bool relocatable)
{
    const std::ptrdiff_t found = FindSymbolTable(sections);
    if (found < 0) {
        return {};
    }
    const Section& table = sections[static_cast<std::size_t>(found)];
    if (table.header.sh_entsize != kSymbolSize || table.header.sh_size % kSymbolSize != 0) {
        Refuse(table.name + ": entries of " + std::to_string(table.header.sh_entsize) + " bytes in " +
               HexWord(table.header.sh_size) + ", not of " + std::to_string(kSymbolSize));
    }
    if ((table.header.sh_flags & SHF_COMPRESSED) != 0) {
        Refuse(table.name + " is compressed");
    }
    CheckStringTable(sections, table.header.sh_link, "the string table of " + table.name);
    if (table.header.sh_size == 0) {
        return {};
    }
    const Elf_Data* data = elf_getdata(table.scn, nullptr);
    if (data == nullptr) {
        RefuseWithLibelf(table.name + " unreadable");
    }
    if (data->d_type != ELF_T_SYM || data->d_size != table.header.sh_size || data->d_buf == nullptr) {
        Refuse(table.name + " unreadable as a symbol table");
    }

    const std::span symbols(static_cast<const Elf32_Sym*>(data->d_buf), data->d_size / kSymbolSize);
    std::vector<ContainerSymbol> named;
    named.reserve(symbols.size());
    for (std::size_t index = 1; index < symbols.size(); ++index) {
        const Elf32_Sym& symbol = symbols[index];
        const unsigned type = ELF32_ST_TYPE(symbol.st_info);
        if ((type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE) || symbol.st_name == 0 ||
            std::find(std::begin(kNoAddressIndices), std::end(kNoAddressIndices), symbol.st_shndx) !=
                std::end(kNoAddressIndices)) {
            continue;
        }
        std::string name = StringAt(elf, sections, table.header.sh_link, symbol.st_name,
                                    [&] { return table.name + " symbol " + std::to_string(index); });
        if (name.empty()) {
            continue;
        }
        std::uint32_t address = symbol.st_value;
        if (relocatable && symbol.st_shndx < SHN_LORESERVE) {
            if (symbol.st_shndx >= sections.size()) {
                Refuse(table.name + " symbol " + std::to_string(index) + " (" + Escaped(name) + "): its section " +
                       std::to_string(symbol.st_shndx) + " is not in the file");
            }
            address += sections[symbol.st_shndx].header.sh_addr;
        }
        named.push_back({address, std::move(name), symbol.st_size, type == STT_FUNC});
    }
    return named;
}

std::string TypeText(unsigned type)
{
    for (const TypeName& known : kTypeNames) {
        if (known.type == type) {
            return std::string(known.name);
        }
    }
    return std::to_string(type);
}

}  // namespace

Container ReadElf(std::span<const std::uint8_t> file)
{
    static const bool libelfReady = elf_version(EV_CURRENT) != EV_NONE;
    if (!libelfReady) {
        RefuseWithLibelf("libelf does not support this ELF version");
    }
    CheckIdentification(file);
    const Elf32_Ehdr header = TranslateHeader(file);
    CheckMachine(header);
    const auto fileSize = static_cast<std::int64_t>(file.size());
    // An e_shnum of 0 with a table present means the count is in the first
    // entry, which must then lie in the file.
    CheckSectionTable(header, std::max<std::uint64_t>(header.e_shnum, 1), fileSize);

    // Opened for reading only: libelf copies what it converts and never
    // writes to the image.
    const ElfHandle elf(elf_memory(const_cast<char*>(reinterpret_cast<const char*>(file.data())), file.size()));
    if (elf == nullptr || elf_kind(elf.get()) != ELF_K_ELF) {
        RefuseWithLibelf("ELF file unreadable");
    }
    const std::vector<Section> sections = ReadSections(elf.get(), header, fileSize);

    Container container;
    container.kind = InputKind::Elf;
    container.littleEndian = file[EI_DATA] == ELFDATA2LSB;
    container.sections = CodeSections(sections);
    const bool relocatable = header.e_type == ET_REL;
    if (!relocatable) {
        container.entry = header.e_entry;
    }
    container.symbols = ReadSymbols(elf.get(), sections, relocatable);
    container.header = {
        {"type", TypeText(header.e_type)},
        {"entry", HexWord(header.e_entry)},
        {"flags", HexWord(header.e_flags)},
    };
    return container;
}

bool ElfInputBuilt()
{
    return true;
}

}  // namespace VEDURIZEDUDIVOZIVO
