#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <string_view>
#include <vector>

#include "input/Container.h"
#include "output/Syntax.h"

namespace riduru {

// What the command line asked for, filled while the arguments are parsed and
// read by the run driver afterwards.
struct Settings {
    const char* sourceFileName = nullptr;  // the argument text itself
    const char* outputFileName = nullptr;  // the argument text itself
    std::int32_t coreId = -1;
    std::uint32_t baseAddress = 0;  // any 32-bit address: code often sits at 0x80000000 and above
    std::int32_t startOffset = 0;
    std::int32_t endOffset = 0;
    bool huntMode = false;
    bool offsetInComment = true;

    // Long options: what goes beyond the classic command line.
    bool complete = false;      // --complete
    bool littleEndian = false;  // --endian=little
    bool endianGiven = false;   // --endian, either way
    VEDURIZEDUDIVOZIVO::ListingFormat format = VEDURIZEDUDIVOZIVO::ListingFormat::Text;  // --format
    bool regions = false;       // --regions
    bool originFound = false;   // --origin=found
    bool registersGiven = false;    // --registers
    bool numericRegisters = false;  // --registers=numeric
    std::vector<const char*> symbolFiles;  // --symbols, each the argument text itself
    VEDURIZEDUDIVOZIVO::Machine machine = VEDURIZEDUDIVOZIVO::Machine::None;  // --machine
    bool detectInput = false;       // --input=auto
    VEDURIZEDUDIVOZIVO::InputKind input = VEDURIZEDUDIVOZIVO::InputKind::Raw;  // --input
    const char* section = nullptr;  // --section, the argument text itself
    bool analyze = false;                // --analyze
    std::vector<std::uint32_t> entries;  // --entry, each address in the order given
    std::optional<std::uint32_t> startAddress;  // --start-address: the window by address
    std::optional<std::uint32_t> stopAddress;   // --stop-address

    bool operator==(const Settings&) const = default;
};

// The byte order raw words are read in: the one --endian gives, else the
// machine's (a PlayStation is little-endian), else big.
bool ReadsLittleEndian(const Settings& settings);

// Whether a format is read by programs: in a run that asks for one,
// standard output carries nothing else.
bool IsMachineFormat(VEDURIZEDUDIVOZIVO::ListingFormat format);

// Where the command line's messages go; a null stream takes nothing.
struct MessageStreams {
    std::FILE* classic = stdout;   // banner, help, core list and the classic error messages
    std::FILE* warnings = stderr;  // numbers misread, long options refused
    bool endLines = false;         // end the classic messages that have no line feed with one

    static MessageStreams Classic() { return {}; }
    // A run in a machine format: standard output keeps to the listing.
    static MessageStreams Machine() { return {stderr, stderr, true}; }
    // A parse that only looks at what the arguments ask for.
    static MessageStreams Silent() { return {nullptr, nullptr, false}; }
};

// One command-line option: a single letter, written without a dash. An option
// takes a value exactly when its placeholder is not empty. A value handler
// returns false when it printed one of the classic error messages.
struct OptionEntry {
    const char* letter;
    const char* placeholder;
    const char* description;
    void (*flagHandler)(Settings& settings, const MessageStreams& messages);
    bool (*valueHandler)(Settings& settings, const MessageStreams& messages, const char* argument);
};

extern const std::array<OptionEntry, 10> kOptions;

// What parsing leaves the run driver to do.
enum class ParseOutcome {
    Run,      // validate the settings and run if they hold
    Finished, // --help or --version has said everything: exit status 0
    Failed,   // a long option was wrong; its message is on standard error: exit status 1
};

struct ParseResult {
    Settings settings;
    ParseOutcome outcome = ParseOutcome::Run;
    // One of the classic error messages was printed: an unrecognised command,
    // an option without its data, an unknown core.
    bool complained = false;
};

// Walks argv[1] .. argv[argc - 1], filling the settings; banner, help and core
// list are printed at the moment h or L is met. Where an option is expected,
// an argument that begins with "--" is a long option: --name, --name=value or
// --name value.
ParseResult ParseArguments(int argc, const char* const* argv, const MessageStreams& messages = {});

// Whether any argument, read as ParseArguments reads it but on past the places
// where parsing stops, asks for a machine format. Prints nothing.
bool AsksForMachineFormat(int argc, const char* const* argv);

// True when a run may go ahead; prints its own message otherwise.
bool ValidateSettings(const Settings& settings, const MessageStreams& messages = {});

// A number as typed: decimal, or hexadecimal when the first or second
// character is a lower-case x. Trailing characters are ignored, no digits
// give 0, values beyond the signed 32-bit range are clamped.
std::int32_t ParseNumber(const char* text);

// An address, read like ParseNumber but kept in 0 .. 0xFFFFFFFF.
std::uint32_t ParseAddress(const char* text);

// How ParseNumber reads a text, in full: the value before clamping and what
// it left out, so that the command line can say when a text was not read as
// the user may have meant it.
struct NumberReading {
    std::int64_t value = 0;  // far beyond any 32-bit value when the digits run on
    bool hasDigits = false;
    std::string_view rest;   // what follows the number, ignored
};
NumberReading ReadNumber(const char* text);

// Each prints to out, and nothing when out is null.
void PrintBanner(std::FILE* out = stdout);
void PrintHelp(std::FILE* out = stdout);
void PrintCoreList(std::FILE* out = stdout);

}  // namespace riduru
