#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SourceFile.h"
#include "input/Container.h"
#include "input/InputFile.h"
#include "riduru/Names.h"

namespace riduru {

struct Settings;

// A stretch of the source the run lists, in file offsets, and the address
// of its first byte.
struct ListedSection {
    std::string name;  // empty for a raw image
    std::int64_t start = 0;
    std::int64_t end = 0;  // 0 or less with a raw image: the end of the file
    std::uint32_t base = 0;
};

// The source as the run lists it: a raw image as the settings say, or the
// code sections of an executable with the addresses, byte order and names its
// header gives.
struct SourceInput {
    VEDURIZEDUDIVOZIVO::InputKind kind = VEDURIZEDUDIVOZIVO::InputKind::Raw;
    bool littleEndian = false;
    std::vector<ListedSection> sections;
    std::optional<SourceBytes> bytes;  // a container: the whole file
    VEDURIZEDUDIVOZIVO::Container container;
    std::vector<std::string> notes;  // said on standard error, each with the program's name
};

// Reads what the run needs of the source: a raw image's range, or a whole
// executable, which it checks. Throws RunError.
SourceInput ReadSourceInput(const Settings& given, const SourceFile& source);

// The settings with --start-address and --stop-address turned into the file
// offsets S and E (and, for a raw image, b moved to the new start): through
// the base address of a raw image of fileSize bytes, or through the code
// sections of an executable's container. Throws RunError for an address
// outside the code, or where nothing gives addresses.
Settings WithAddressWindow(const Settings& given, const VEDURIZEDUDIVOZIVO::Container* container,
                           std::int64_t fileSize);

// The symbol files the settings name, open, in order: any that cannot be
// read as one is refused before the output is opened. Throws RunError.
std::vector<VEDURIZEDUDIVOZIVO::InputFile> OpenSymbolFiles(const Settings& given);

// The names of the run: the symbol files in order, then what the source's
// executable names (yielding to the files; its functions before its other
// symbols), and a PS-X EXE's entry point.
// Null when nothing names anything. Throws RunError for a file that cannot be
// read, Error with FILE:LINE where a file says something wrong.
std::unique_ptr<VEDURIZEDUDIVOZIVO::Names> LoadNames(const Settings& given, const SourceInput& input,
                                                     const std::vector<VEDURIZEDUDIVOZIVO::InputFile>& symbolFiles);

}  // namespace riduru
