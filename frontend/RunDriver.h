#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "RunError.h"
#include "api/ListingRun.h"
#include "isa/RunConfig.h"
#include "names/SymbolTable.h"
#include "riduru/Listing.h"
#include "riduru/Names.h"
#include "riduru/Options.h"

namespace riduru {

struct Settings;

// A negative start offset is refused before the file is read.
void CheckStartOffset(const Settings& given);

// The long options that do not fit the run: little-endian Jaguar code,
// regions without a hunt or on a core that has no region finder.
void CheckLongOptions(const Settings& given);

// Whether the run reads the source's bytes at all: a hunt on a core without
// one lists a fixed line and reads nothing.
bool NeedsSourceBytes(const Settings& given);

// The bytes of a file of fileSize bytes that the run needs, [first, second).
// A start offset beyond the file is refused. Throws RunError.
std::pair<std::int64_t, std::int64_t> RangeToLoad(const Settings& given, std::int64_t fileSize);

// The run's configuration for the bytes loaded from imageOffset on: an end
// offset beyond the file stops at its end. Throws RunError.
VEDURIZEDUDIVOZIVO::RunConfig MakeRunConfig(const Settings& given, std::int64_t fileSize,
                                            std::span<const std::uint8_t> bytes, std::int64_t imageOffset = 0);

// What the settings ask of the library: how to read the bytes (the range
// in file offsets; the caller says where its bytes lie in the file) and
// what listing to make of them.
VEDURIZEDUDIVOZIVO::DecodeOptions DecodeOptionsOf(const Settings& given, const VEDURIZEDUDIVOZIVO::Names* names);
VEDURIZEDUDIVOZIVO::ListingOptions ListingOptionsOf(const Settings& given);

// What the settings ask the listing to be.
VEDURIZEDUDIVOZIVO::ListingRequest MakeListingRequest(const Settings& given);

// The listing of a disassembly or a hunt run as text.
std::string RunDisassembly(const VEDURIZEDUDIVOZIVO::RunConfig& config);
std::string RunHunt(const VEDURIZEDUDIVOZIVO::RunConfig& config);

struct SourceInput;

// The listing of an executable's code sections, each of an ELF file after a
// line of its own (JSON lines: the header first, then an object before each
// section, a PS-X EXE's too).
void WriteSections(const Settings& given, const SourceInput& input, const VEDURIZEDUDIVOZIVO::Names* names,
                   VEDURIZEDUDIVOZIVO::OutputSink& output);

// The program: parse, validate, load, run, deliver. Returns the exit status.
int RunProgram(int argc, const char* const* argv);

}  // namespace riduru
