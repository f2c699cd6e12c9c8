#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace riduru {

// What the command line asked for. One process-wide record, filled while the
// arguments are parsed and read by the run driver afterwards.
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
    bool jsonLines = false;     // --format=jsonl
    bool regions = false;       // --regions
};

extern Settings settings;

// Back to the values a process starts with.
void ResetSettings();

// One command-line option: a single letter, written without a dash. An option
// takes a value exactly when its placeholder is not empty.
struct OptionEntry {
    const char* letter;
    const char* placeholder;
    const char* description;
    void (*flagHandler)();
    void (*valueHandler)(const char* argument);
};

extern const std::array<OptionEntry, 10> kOptions;

// What parsing leaves the run driver to do.
enum class ParseOutcome {
    Run,      // validate the settings and run if they hold
    Finished, // --help or --version has said everything: exit status 0
    Failed,   // a long option was wrong; its message is on standard error: exit status 1
};

// Walks argv[1] .. argv[argc - 1], filling settings; banner, help and core
// list are printed at the moment h or L is met. Classic messages go to
// standard output. Where an option is expected, an argument that begins
// with "--" is a long option: --name, --name=value or --name value.
ParseOutcome ParseArguments(int argc, const char* const* argv);

// True when a run may go ahead; prints its own message otherwise.
bool ValidateSettings();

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

void PrintBanner();
void PrintHelp();
void PrintCoreList();

}  // namespace riduru
