#include "Settings.h"

#include <cstdio>
#include <string>

#include "CoreTable.h"

namespace riduru {

Settings settings;

void ResetSettings()
{
    settings = Settings{};
}

namespace {

void SetSource(const char* argument) { settings.sourceFileName = argument; }
void SetOutput(const char* argument) { settings.outputFileName = argument; }
void SetBase(const char* argument) { settings.baseAddress = ParseAddress(argument); }
void SetStart(const char* argument) { settings.startOffset = ParseNumber(argument); }
void SetEnd(const char* argument) { settings.endOffset = ParseNumber(argument); }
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
std::int64_t ReadDigits(const char* text, int base)
{
    std::int64_t value = 0;
    for (; DigitValue(*text, base) >= 0; ++text) {
        value = value * base + DigitValue(*text, base);
        if (value > kSaturation) {
            value = kSaturation;
        }
    }
    return value;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The conversion of the C library's strtol: white space, a sign, for base 16
// an optional 0x or 0X before a hexadecimal digit, then digits.
std::int64_t ConvertLikeStrtol(const char* text, int base)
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
    const std::int64_t value = ReadDigits(text, base);
    return negative ? -value : value;
}

std::int64_t ParseWide(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    if (text[0] == 'x') {
        // "x1000": the hexadecimal digits directly after the x.
        return ReadDigits(text + 1, 16);
    }
    return ConvertLikeStrtol(text, text[1] == 'x' ? 16 : 10);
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

std::int32_t ParseNumber(const char* text)
{
    const std::int64_t value = ParseWide(text);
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
    const std::int64_t value = ParseWide(text);
    if (value < 0) {
        return 0;
    }
    if (value > UINT32_MAX) {
        return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(value);
}

void ParseArguments(int argc, const char* const* argv)
{
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        const OptionEntry* option = nullptr;
        for (const OptionEntry& entry : kOptions) {
            if (argument[0] != '\0' && entry.letter[0] == argument[0]) {
                option = &entry;
                break;
            }
        }
        if (option == nullptr) {
            std::printf("ERROR: Unrecognised command: %s", argument);
            return;
        }
        if (option->placeholder[0] == '\0') {
            option->flagHandler();
            continue;
        }
        if (index + 1 >= argc) {
            std::printf("ERROR: Missing option data for %s\n", argument);
            return;
        }
        option->valueHandler(argv[++index]);
    }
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
