/*
 * Turns the settings and the source file into what a run lists. ReadSourceInput decides whether
 * the source is a raw image, a PS-X EXE or an ELF file, refuses options the kind cannot honour,
 * reads a whole executable into a container and picks the code sections to list. WithAddressWindow
 * turns --start-address and --stop-address into the offsets S and E before ListedSections cuts
 * each section to that window. OpenSymbolFiles and LoadNames then build the name table: symbol
 * files first, then the executable's own symbols, which yield to them. Every refusal reaches the
 * caller as a RunError carrying a message for the user.
 */
#include "SourceInput.h"

#include <algorithm>
#include <cstdio>

#include "RunDriver.h"
#include "RunError.h"
#include "Settings.h"
#include "base/Escaped.h"
#include "cores/CoreTable.h"

namespace riduru {

using VEDURIZEDUDIVOZIVO::Container;
using VEDURIZEDUDIVOZIVO::InputKind;

namespace {

// Gives the kind with its article, so messages read "is not a PS-X EXE" or "is an ELF file"; any
// kind other than these two reads as a raw image.
std::string KindName(InputKind kind)
{
    return kind == InputKind::PsxExe ? "a PS-X EXE" : kind == InputKind::Elf ? "an ELF file" : "a raw image";
}

// The sections of an executable the settings ask for, each cut to the
// window of file offsets S and E give.
std::vector<ListedSection> ListedSections(const Settings& given, const Container& container)
{
    std::vector<ListedSection> listed;
    std::string names;
    for (const auto& section : container.sections) {
        // Every section's name goes into the list both errors below quote, including sections that
        // --section or the window skip.
        names += (names.empty() ? "" : ", ") + VEDURIZEDUDIVOZIVO::Escaped(section.name);
        if (given.section != nullptr && section.name != given.section) {
            continue;
        }
        const std::int64_t sectionEnd = section.fileOffset + section.size;
        const std::int64_t start = std::max<std::int64_t>(given.startOffset, section.fileOffset);
        // An E of zero or less leaves a section open to its own end; otherwise the window and the
        // section are intersected. Example: a section at offsets 0x800 to 0x1800 with S 0x1000 and
        // E 0 lists 0x1000 to 0x1800.
        const std::int64_t end = given.endOffset > 0 ? std::min<std::int64_t>(given.endOffset, sectionEnd) : sectionEnd;
        // A section wholly outside the window drops out quietly; only an empty result is an error.
        if (start >= end) {
            continue;
        }
        // The base moves on by as many bytes as the window cut off the section's front: in the
        // example above, with the section at 0x80010000, the base is 0x80010800.
        listed.push_back({section.name, start, end,
                          section.address + static_cast<std::uint32_t>(start - section.fileOffset)});
    }
    // Checked after the loop so that the message can name every section the file has, and so that
    // an unknown name is reported apart from an empty window.
    if (given.section != nullptr &&
        std::none_of(container.sections.begin(), container.sections.end(),
                     [&given](const auto& section) { return section.name == given.section; })) {
        throw RunError("--section: the file has no code section " + Quoted(given.section) + "; it has " + names);
    }
    if (listed.empty()) {
        throw RunError("the offsets " + std::to_string(given.startOffset) + " to " +
                       (given.endOffset > 0 ? std::to_string(given.endOffset) : std::string("the end")) +
                       " hold no code of the file's sections (" + names + ")");
    }
    return listed;
}

// Prints at least eight hex digits after 0x; 24 bytes hold any 64-bit value this way.
std::string Hex8(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

Settings WithAddressWindow(const Settings& given, const Container* container, std::int64_t fileSize)
{
    // With neither address option the settings come back unchanged, so every run can pass through
    // here.
    if (!given.startAddress && !given.stopAddress) {
        return given;
    }
    // One option is named in the messages that concern either; when both are given, the start
    // address is named.
    const char* const option = given.startAddress ? "--start-address" : "--stop-address";
    // An address option and the offset for the same end exclude each other; E only counts when
    // above zero, as in ListedSections.
    if (given.startAddress && given.startOffset != 0) {
        throw RunError("--start-address and S both say where the listing starts; give one of them");
    }
    if (given.stopAddress && given.endOffset > 0) {
        throw RunError("--stop-address and E both say where the listing stops; give one of them");
    }
    // Equal addresses are refused too, since they would list nothing.
    if (given.startAddress && given.stopAddress && *given.stopAddress <= *given.startAddress) {
        throw RunError("--stop-address " + Hex8(*given.stopAddress) + " is not past --start-address " +
                       Hex8(*given.startAddress));
    }
    // Each code stretch: its first file offset, its size and its first address.
    struct Stretch {
        std::int64_t offset;
        std::int64_t size;
        std::int64_t address;
    };
    std::vector<Stretch> code;
    if (container != nullptr) {
        // An executable's addresses come from its header, so b is refused alongside an address
        // option; ReadSourceInput applies b only after the sections are chosen.
        if (given.baseAddress != 0) {
            throw RunError(std::string(option) + " takes the addresses the file's header gives, and b moves them; " +
                           "leave b out");
        }
        for (const auto& section : container->sections) {
            // With --section only that section can hold the addresses; a name that matches nothing
            // leaves no stretch, and the lookup below reports "no code".
            if (given.section == nullptr || section.name == given.section) {
                code.push_back({section.fileOffset, section.size, section.address});
            }
        }
    } else {
        if (given.baseAddress == 0) {
            throw RunError(std::string(option) + " needs addresses, and a raw image has none without a base " +
                           "address: give b (the address of the start offset), or list an executable");
        }
        // A raw image is one stretch over the whole file, and b names the address of offset S, so
        // offset 0 lies at b minus S. Example: b 0x80010000 with S 0x100 puts offset 0 at
        // 0x8000FF00.
        code.push_back({0, fileSize, std::int64_t{given.baseAddress} - given.startOffset});
    }
    std::string held;
    for (const Stretch& stretch : code) {
        // The message for a missed address lists each stretch by its first and last address, both
        // inclusive.
        held += (held.empty() ? "" : ", ") + Hex8(static_cast<std::uint64_t>(stretch.address)) + " to " +
                Hex8(static_cast<std::uint64_t>(stretch.address + stretch.size - 1));
    }
    // The file offset of an address in the code; at the end of a stretch too
    // for the stop address, which no instruction reaches.
    const auto offsetOf = [&](const char* name, std::uint32_t address, bool stop) {
        for (const Stretch& stretch : code) {
            // Worked in 64 bits so that an address below the stretch gives a negative distance
            // instead of wrapping round.
            const std::int64_t into = std::int64_t{address} - stretch.address;
            // A start address must hit a byte of a stretch; a stop address may also sit just past
            // a stretch's end, so a listing can run to its last byte. The first stretch that
            // matches wins.
            if (into >= 0 && (into < stretch.size || (stop && into == stretch.size))) {
                return stretch.offset + into;
            }
        }
        throw RunError(std::string(name) + " " + Hex8(address) + " lies outside the code of " +
                       Quoted(given.sourceFileName) + ", which holds " + (held.empty() ? "no code" : held));
    };
    Settings windowed = given;
    if (given.startAddress) {
        windowed.startOffset = static_cast<std::int32_t>(offsetOf("--start-address", *given.startAddress, false));
        // For a raw image b must follow the start, because b names the address of the start
        // offset.
        if (container == nullptr) {
            windowed.baseAddress = *given.startAddress;
        }
    }
    if (given.stopAddress) {
        const std::int64_t stop = offsetOf("--stop-address", *given.stopAddress, true);
        // Compared with the start the listing will really use, which is the given S when only
        // --stop-address is set.
        if (stop <= windowed.startOffset) {
            throw RunError("--stop-address " + Hex8(*given.stopAddress) + " lies before the start of the listing");
        }
        windowed.endOffset = static_cast<std::int32_t>(stop);
    }
    return windowed;
}

SourceInput ReadSourceInput(const Settings& given, const SourceFile& source)
{
    SourceInput input;
    input.kind = given.input;
    // The settings' byte order stands for a raw image; an executable's header replaces it further
    // down.
    input.littleEndian = ReadsLittleEndian(given);
    if (given.detectInput) {
        // Detection reads at most the first 64 bytes, fewer for a shorter file.
        const SourceBytes head = source.Read(0, std::min<std::int64_t>(source.Size(), 64));
        input.kind = VEDURIZEDUDIVOZIVO::DetectInput(head.View());
        // Only detection notes the fallback; a raw input chosen in the settings says nothing.
        if (input.kind == InputKind::Raw) {
            input.notes.push_back("note: " + Quoted(given.sourceFileName) +
                                  " is neither a PS-X EXE nor an ELF file: it is read as a raw image");
        }
    }
    // A raw image comes back with only its kind, byte order and notes set: no bytes, no container,
    // no sections.
    if (input.kind == InputKind::Raw) {
        if (given.section != nullptr) {
            throw RunError("--section names a section of an ELF file, and " + Quoted(given.sourceFileName) +
                           " is read as a raw image");
        }
        return input;
    }
    // An ELF file is refused when the ELF reader is not built in, before any check of core or
    // offsets.
    if (input.kind == InputKind::Elf && !VEDURIZEDUDIVOZIVO::ElfInputBuilt()) {
        throw RunError(Quoted(given.sourceFileName) + " is an ELF file, and " + VEDURIZEDUDIVOZIVO::kElfInputMissing);
    }
    const auto* core = VEDURIZEDUDIVOZIVO::CoreById(given.coreId);
    // An unknown core id passes here; a known core outside the MIPS family is refused, because
    // both executable kinds hold MIPS code.
    if (core != nullptr && core->family != VEDURIZEDUDIVOZIVO::Family::Mips) {
        throw RunError("core " + std::string(core->name) + " lists Jaguar RISC code, and " + KindName(input.kind) +
                       " holds MIPS code; use core R3000");
    }
    CheckStartOffset(given);
    // The whole file is read, because section offsets can lie anywhere in it.
    input.bytes.emplace(source.Read(0, source.Size()));
    try {
        input.container = input.kind == InputKind::PsxExe ? VEDURIZEDUDIVOZIVO::ReadPsxExe(input.bytes->View())
                                                          : VEDURIZEDUDIVOZIVO::ReadElf(input.bytes->View());
    } catch (const VEDURIZEDUDIVOZIVO::InputError& error) {
        throw RunError(Quoted(given.sourceFileName) + " is not " + KindName(input.kind) + " this run can read: " +
                       error.what());
    }
    // Checked after parsing, so a PS-X EXE that does not parse reports that fault first.
    if (given.section != nullptr && input.kind != InputKind::Elf) {
        throw RunError("--section names a section of an ELF file, and " + Quoted(given.sourceFileName) + " is " +
                       KindName(input.kind));
    }
    for (const std::string& warning : input.container.warnings) {
        input.notes.push_back("warning: " + warning);
    }
    // The container's byte order replaces whatever the settings or detection gave.
    input.littleEndian = input.container.littleEndian;
    // The address options are resolved against this container before the sections are cut to the
    // window; only a raw image uses the file size.
    input.sections = ListedSections(WithAddressWindow(given, &input.container, source.Size()), input.container);
    if (given.baseAddress != 0) {
        // The base address given puts the first byte listed there, and the
        // rest of the file as raw offsets say.
        input.notes.push_back("warning: b " + VEDURIZEDUDIVOZIVO::HexWord(given.baseAddress) +
                              " is used in place of the address the file's header gives, " +
                              VEDURIZEDUDIVOZIVO::HexWord(input.sections.front().base));
        // The warning above reads the header's base before this loop overwrites it. Sections keep
        // their spacing in the file: b 0x1000 with sections starting at offsets 0x800 and 0x2000
        // gives bases 0x1000 and 0x2800.
        const std::int64_t first = input.sections.front().start;
        for (ListedSection& section : input.sections) {
            section.base = given.baseAddress + static_cast<std::uint32_t>(section.start - first);
        }
    }
    return input;
}

// Every file is opened before any output, so a bad file ends the run early; the first one that
// fails stops the loop, and its FileError message becomes the RunError.
std::vector<VEDURIZEDUDIVOZIVO::InputFile> OpenSymbolFiles(const Settings& given)
{
    std::vector<VEDURIZEDUDIVOZIVO::InputFile> files;
    files.reserve(given.symbolFiles.size());
    try {
        for (const char* fileName : given.symbolFiles) {
            files.emplace_back(fileName, VEDURIZEDUDIVOZIVO::FileRole::SymbolFile);
        }
    } catch (const VEDURIZEDUDIVOZIVO::FileError& error) {
        throw RunError(error.what());
    }
    return files;
}

std::unique_ptr<VEDURIZEDUDIVOZIVO::Names> LoadNames(const Settings& given, const SourceInput& input,
                                                     const std::vector<VEDURIZEDUDIVOZIVO::InputFile>& symbolFiles)
{
    using VEDURIZEDUDIVOZIVO::NamedAddress;
    // An executable names something when it has symbols or an entry point; a raw image's container
    // stays empty.
    const bool named = !input.container.symbols.empty() || input.container.entry.has_value();
    // Null comes back when no symbol file is given and the source can give no names, so callers
    // must cope with no table.
    if (symbolFiles.empty() && (input.kind == InputKind::Raw || !named)) {
        return nullptr;
    }
    auto names = std::make_unique<VEDURIZEDUDIVOZIVO::Names>();
    for (const VEDURIZEDUDIVOZIVO::InputFile& file : symbolFiles) {
        try {
            // The files are read in the order given, all of them before the executable's names.
            names->ReadSymbolFile(file);
        } catch (const VEDURIZEDUDIVOZIVO::FileError& error) {
            throw RunError(error.what());
        }
    }
    if (input.kind != InputKind::Raw) {
        std::vector<NamedAddress> symbols;
        // The one extra slot makes room for the entry point.
        symbols.reserve(input.container.symbols.size() + 1);
        for (const auto& symbol : input.container.symbols) {
            symbols.push_back({symbol.address, symbol.name, symbol.size, symbol.function});
        }
        // Where a function shares its address with a label of the linker's
        // (_ftext at the first function), the function's name is the one kept.
        std::stable_partition(symbols.begin(), symbols.end(), [](const NamedAddress& symbol) { return symbol.function; });
        // A PS-X EXE's entry point has no name of its own.
        if (input.kind == InputKind::PsxExe && input.container.entry) {
            // The entry is added after the partition, so it follows every container symbol and
            // counts as a function.
            symbols.push_back({*input.container.entry, "entry", 0, true});
        }
        // Added after the symbol files so that these names yield to theirs.
        names->AddYielding(given.sourceFileName, symbols);
    }
    return names;
}

}  // namespace riduru
