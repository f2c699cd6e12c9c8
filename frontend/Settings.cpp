#include "Settings.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/CoreTable.h"

namespace riduru {

Settings settings;

void ResetSettings()
{
    settings = Settings{};
}

namespace {

void SetSource(const char* argument) { settings.sourceFileName = argument; }
void SetOutput(const char* argument) { settings.outputFileName = argument; }
void SetHunt() { settings.huntMode = true; }
void SetOffsetFirst() { settings.offsetInComment = false; }

void SetCore(const char* argument)
{
    settings.coreId = VEDURIZEDUDIVOZIVO::FindCore(argument);
    if (settings.coreId < 0) {
        std::printf("ERROR: Unknown core '%s'\n", argument);
    }
}

constexpr std::int64_t kSaturation = std::int64_t{1} << 40;

int DigitValue(char c, int base)
{
    int value = 36;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// Reads digits from text on, saturating far beyond the 32-bit range.
NumberReading ReadDigits(const char* text, int base)
{
    NumberReading reading;
    for (; DigitValue(*text, base) >= 0; ++text) {
        reading.hasDigits = true;
        reading.value = reading.value * base + DigitValue(*text, base);
        if (reading.value > kSaturation) {
            reading.value = kSaturation;
        }
    }
    reading.rest = text;
    return reading;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The conversion of the C library's strtol: white space, a sign, for base 16
// an optional 0x or 0X before a hexadecimal digit, then digits.
NumberReading ConvertLikeStrtol(const char* text, int base)
{
    while (IsSpace(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0) {
        text += 2;
    }
    NumberReading reading = ReadDigits(text, base);
    if (negative) {
        reading.value = -reading.value;
    }
    return reading;
}

// Says on standard error when the text of b, S or E was read in a way the
// user may not mean: no digits, characters ignored, a value clamped. The
// value itself stays as the classic rules give it.
void WarnIfMisread(char option, const char* text, std::int64_t used, bool asAddress)
{
    const NumberReading reading = ReadNumber(text);
    char value[24];
    std::snprintf(value, sizeof value, asAddress ? "0x%llx" : "%lld",
                  asAddress ? static_cast<unsigned long long>(used) : static_cast<long long>(used));
    if (text[0] != '\0' && !reading.hasDigits) {
        std::fprintf(stderr, "riduru: warning: option %c: '%s' has no digits; %s is used\n", option, text, value);
        return;
    }
    if (!reading.rest.empty()) {
        const std::string rest(reading.rest);
        std::fprintf(stderr, "riduru: warning: option %c: '%s' is ignored after the number in '%s'; %s is used\n",
                     option, rest.c_str(), text, value);
    }
    if (reading.value != used) {
        std::fprintf(stderr, "riduru: warning: option %c: '%s' is out of range; %s is used\n", option, text, value);
    }
}

void SetBase(const char* argument)
{
    settings.baseAddress = ParseAddress(argument);
    WarnIfMisread('b', argument, settings.baseAddress, true);
}

void SetStart(const char* argument)
{
    settings.startOffset = ParseNumber(argument);
    WarnIfMisread('S', argument, settings.startOffset, false);
}

void SetEnd(const char* argument)
{
    settings.endOffset = ParseNumber(argument);
    WarnIfMisread('E', argument, settings.endOffset, false);
}

}  // namespace

const std::array<OptionEntry, 10> kOptions{{
    {"s", "<filename>", "Source binary file to process", nullptr, SetSource},
    {"o", "<filename>", "File to write output to (optional)", nullptr, SetOutput},
    {"c", "<core>", "Core to use", nullptr, SetCore},
    {"b", "<baseAddress>", "Set base address 0x for hex (optional)", nullptr, SetBase},
    {"S", "<offset>", "Set start offset in file (optional)", nullptr, SetStart},
    {"E", "<offset>", "Set end offset in file (optional)", nullptr, SetEnd},
    {"L", "", "List cores available", PrintCoreList, nullptr},
    {"H", "", "Hunt for possible code offsets", SetHunt, nullptr},
    {"O", "", "Offset at start of line", SetOffsetFirst, nullptr},
    {"h", "", "Show this help", PrintHelp, nullptr},
}};

NumberReading ReadNumber(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return {};
    }
    if (text[0] == 'x') {
        // "x1000": the hexadecimal digits directly after the x.
        return ReadDigits(text + 1, 16);
    }
    return ConvertLikeStrtol(text, text[1] == 'x' ? 16 : 10);
}

std::int32_t ParseNumber(const char* text)
{
    const std::int64_t value = ReadNumber(text).value;
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

std::uint32_t ParseAddress(const char* text)
{
    const std::int64_t value = ReadNumber(text).value;
    if (value < 0) {
        return 0;
    }
    if (value > UINT32_MAX) {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(value);
}

namespace {

// A long option: --name, --name=value or --name value. A flag has no
// placeholder; an option with one takes exactly one of its values.
struct LongOptionEntry {
    std::string_view name;
    std::string_view placeholder;  // the values it knows, such as "big|little"
    std::string_view description;
    // The value given (empty for a flag); false when it is not one it knows.
    bool (*handler)(std::string_view value);
};

bool ShowLongHelp(std::string_view);
bool ShowVersion(std::string_view);

bool SetComplete(std::string_view)
{
    settings.complete = true;
    return true;
}

bool SetEndian(std::string_view value)
{
    if (value != "big" && value != "little") {
        return false;
    }
    settings.littleEndian = value == "little";
    return true;
}

bool SetFormat(std::string_view value)
{
    if (value != "text" && value != "jsonl") {
        return false;
    }
    settings.jsonLines = value == "jsonl";
    return true;
}

bool SetRegions(std::string_view)
{
    settings.regions = true;
    return true;
}

constexpr std::array<LongOptionEntry, 6> kLongOptions{{
    {"help", "", "Show this help and stop", ShowLongHelp},
    {"version", "", "Show the version and stop", ShowVersion},
    {"complete", "", "R3000: decode every MIPS I instruction", SetComplete},
    {"endian", "big|little", "R3000: byte order of the words (default big)", SetEndian},
    {"format", "text|jsonl", "The listing as text (default) or as one JSON object a line", SetFormat},
    {"regions", "", "With H on a Jaguar core: list the regions of code", SetRegions},
}};

bool finished = false;  // --help or --version was met

bool ShowLongHelp(std::string_view)
{
    PrintHelp();
    std::printf("Long options:\n");
    for (const LongOptionEntry& option : kLongOptions) {
        const std::string name(option.name);
        const std::string placeholder(option.placeholder);
        const std::string description(option.description);
        std::printf("\t--%s%s%s\t\t\t%s\n", name.c_str(), placeholder.empty() ? "" : "=", placeholder.c_str(),
                    description.c_str());
    }
    finished = true;
    return true;
}

bool ShowVersion(std::string_view)
{
    std::printf("Riduru Disassembler V%02d.%02d.%02d  Lib V%s\n", 0, 0, 4,
                VEDURIZEDUDIVOZIVO::LibraryVersion().c_str());
    finished = true;
    return true;
}

// Handles the long option at argv[index]; index moves past a value taken
// from the next argument. Returns how parsing ends, or nothing when it goes
// on with the next argument.
std::optional<ParseOutcome> ParseLongOption(int argc, const char* const* argv, int& index)
{
    const std::string_view argument(argv[index] + 2);
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const LongOptionEntry* option = nullptr;
    for (const LongOptionEntry& entry : kLongOptions) {
        if (entry.name == name) {
            option = &entry;
        }
    }
    if (option == nullptr) {
        std::printf("ERROR: Unrecognised command: %s", argv[index]);
        return ParseOutcome::Run;
    }
    const std::string optionName(name);
    const std::string values(option->placeholder);
    std::string_view value;
    if (option->placeholder.empty()) {
        if (equals != std::string_view::npos) {
            std::fprintf(stderr, "riduru: option --%s takes no value\n", optionName.c_str());
            return ParseOutcome::Failed;
        }
    } else if (equals != std::string_view::npos) {
        value = argument.substr(equals + 1);
    } else if (index + 1 < argc) {
        value = argv[++index];
    } else {
        std::fprintf(stderr, "riduru: option --%s needs a value: %s\n", optionName.c_str(), values.c_str());
        return ParseOutcome::Failed;
    }
    if (!option->handler(value)) {
        const std::string given(value);
        std::fprintf(stderr, "riduru: option --%s does not know the value '%s': %s\n", optionName.c_str(),
                     given.c_str(), values.c_str());
        return ParseOutcome::Failed;
    }
    if (finished) {
        return ParseOutcome::Finished;
    }
    return std::nullopt;
}

}  // namespace

ParseOutcome ParseArguments(int argc, const char* const* argv)
{
    finished = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (argument[0] == '-' && argument[1] == '-') {
            if (const auto outcome = ParseLongOption(argc, argv, index)) {
                return *outcome;
            }
            continue;
        }
        const OptionEntry* option = nullptr;
        for (const OptionEntry& entry : kOptions) {
            if (argument[0] != '\0' && entry.letter[0] == argument[0]) {
                option = &entry;
                break;
            }
        }
        if (option == nullptr) {
            std::printf("ERROR: Unrecognised command: %s", argument);
            return ParseOutcome::Run;
        }
        if (option->placeholder[0] == '\0') {
            option->flagHandler();
            continue;
        }
        if (index + 1 >= argc) {
            std::printf("ERROR: Missing option data for %s\n", argument);
            return ParseOutcome::Run;
        }
        option->valueHandler(argv[++index]);
    }
    return ParseOutcome::Run;
}

bool ValidateSettings()
{
    if (settings.sourceFileName == nullptr || settings.coreId < 0) {
        std::printf("INVALID CONFIGURATION\n");
        std::printf("Must provide source file and select core\n\n");
        return false;
    }
    if (settings.endOffset != 0 &&
        static_cast<std::uint32_t>(settings.endOffset) <= static_cast<std::uint32_t>(settings.startOffset)) {
        std::printf("INVALID OFFSETS\n");
        std::printf("End offset must be greater than start offset");
        return false;
    }
    return true;
}

void PrintBanner()
{
    std::printf("Riduru Disassembler\n");
    std::printf("Copyright (C) 2026 The Riduru Disassembler developers\n");
    std::printf("Distributed under the MIT License\n");
    std::printf("V%02d.%02d.%02d  Lib V%s\n\n", 0, 0, 4, VEDURIZEDUDIVOZIVO::LibraryVersion().c_str());
}

void PrintHelp()
{
    PrintBanner();
    std::printf("Options:\n");
    for (const OptionEntry& option : kOptions) {
        std::printf("\t%s %s\t\t\t%s\n", option.letter, option.placeholder, option.description);
    }
}

void PrintCoreList()
{
    PrintBanner();
    std::printf("Available Cores:\n");
    std::printf("\tName\tDescription\n");
    std::printf("\t----\t-----------\n");
    for (const auto& core : VEDURIZEDUDIVOZIVO::kCores) {
        const std::string name(core.name);
        const std::string description(core.description);
        std::printf("\t%s\t%s\n", name.c_str(), description.c_str());
    }
}

}  // namespace riduru
