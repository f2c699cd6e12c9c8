#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Settings.h"
#include "TestSupport.h"

using namespace riduru;
using riduru_test::Visible;

TEST(ParseNumber, DecimalHexadecimalAndClamping)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"4096", 4096}, {"0x1000", 4096}, {"0X1000", 0}, {"12ab", 12}, {"0x1g", 1},
        {"", 0}, {"abc", 0}, {"-16", -16}, {"  42", 42}, {"+7", 7},
        {"1x", 1}, {"0x", 0}, {"0xg", 0}, {"x1000", 4096}, {"x-10", 0}, {"xg", 0},
        {"0x80010000", 0x7FFFFFFF}, {"2147483648", 0x7FFFFFFF}, {"-2147483649", INT32_MIN},
        {"99999999999999999999999", 0x7FFFFFFF}, {"-0x10", 0}, {"0x-10", 0}, {" x10", 0}, {"0xFF", 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ParseAddress, KeepsTheWholeThirtyTwoBitRange)
{
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"0x80010000", 0x80010000u}, {"0xBFC00000", 0xBFC00000u}, {"0xbfc00000", 0xBFC00000u},
        {"0xFFFFFFFF", 0xFFFFFFFFu}, {"0x100000000", 0xFFFFFFFFu}, {"-5", 0}, {"4096", 4096},
        {"0X1000", 0}, {"x1000", 4096}, {"3221225472", 0xC0000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseAddress(c.text), c.value) << '"' << c.text << '"';
    }
}

namespace {

struct Parsed {
    std::string printed;
    bool valid = false;
};

Parsed Parse(std::vector<const char*> args)
{
    ResetSettings();
    args.insert(args.begin(), "riduru");
    testing::internal::CaptureStdout();
    ParseArguments(static_cast<int>(args.size()), args.data());
    Parsed parsed;
    parsed.valid = ValidateSettings();
    parsed.printed = testing::internal::GetCapturedStdout();
    return parsed;
}

constexpr const char* kInvalidConfiguration = "INVALID CONFIGURATION\nMust provide source file and select core\n\n";
constexpr const char* kInvalidOffsets = "INVALID OFFSETS\nEnd offset must be greater than start offset";

}  // namespace

TEST(ParseArguments, FillsSettingsFromEveryOption)
{
    const Parsed parsed =
        Parse({"s", "in.bin", "o", "out.txt", "c", "JRISCD", "b", "0x200", "S", "16", "E", "0x40", "H", "O"});
    EXPECT_TRUE(parsed.valid);
    EXPECT_EQ(parsed.printed, "");
    EXPECT_STREQ(settings.sourceFileName, "in.bin");
    EXPECT_STREQ(settings.outputFileName, "out.txt");
    EXPECT_EQ(settings.coreId, 2);
    EXPECT_EQ(settings.baseAddress, 0x200u);
    EXPECT_EQ(settings.startOffset, 16);
    EXPECT_EQ(settings.endOffset, 0x40);
    EXPECT_TRUE(settings.huntMode);
    EXPECT_FALSE(settings.offsetInComment);
}

TEST(ParseArguments, OnlyTheFirstCharacterSelectsAndLaterValuesWin)
{
    const Parsed parsed = Parse({"source", "a.bin", "core", "R3000", "s", "b.bin"});
    EXPECT_TRUE(parsed.valid);
    EXPECT_STREQ(settings.sourceFileName, "b.bin");
    EXPECT_EQ(settings.coreId, 0);
}

TEST(ParseArguments, MessagesAndValidation)
{
    struct Case {
        std::vector<const char*> args;
        std::string printed;
        bool valid;
    };
    const std::vector<Case> cases = {
        {{""}, std::string("ERROR: Unrecognised command: ") + kInvalidConfiguration, false},
        {{"-s", "a.bin", "c", "R3000"}, std::string("ERROR: Unrecognised command: -s") + kInvalidConfiguration, false},
        {{"s", "a.bin", "c", "R3000", "X", "c", "junk"}, "ERROR: Unrecognised command: X", true},
        {{"s"}, std::string("ERROR: Missing option data for s\n") + kInvalidConfiguration, false},
        {{"c", "R3000", "source"}, std::string("ERROR: Missing option data for source\n") + kInvalidConfiguration, false},
        {{"s", "c", "R3000"}, std::string("ERROR: Unrecognised command: R3000") + kInvalidConfiguration, false},
        {{"s", "a.bin", "c", "r3000"}, std::string("ERROR: Unknown core 'r3000'\n") + kInvalidConfiguration, false},
        {{"s", "a.bin", "c", "R3000", "c", "X"}, std::string("ERROR: Unknown core 'X'\n") + kInvalidConfiguration, false},
        {{"s", "a.bin", "c", "Z", "c", "JRISCG"}, "ERROR: Unknown core 'Z'\n", true},
        {{"s", "a.bin"}, kInvalidConfiguration, false},
        {{"s", "a.bin", "c", "R3000", "S", "16", "E", "16"}, kInvalidOffsets, false},
        {{"s", "a.bin", "c", "R3000", "S", "16", "E", "8"}, kInvalidOffsets, false},
        {{"s", "a.bin", "c", "R3000", "S", "16"}, "", true},
        {{"s", "a.bin", "c", "R3000", "E", "-5"}, "", true},
        {{"s", "a.bin", "c", "R3000", "S", "-1", "E", "100"}, kInvalidOffsets, false},
        {{"s", "a.bin", "c", "R3000", "S", "-1"}, "", true},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.printed, c.printed) << Visible(parsed.printed);
        EXPECT_EQ(parsed.valid, c.valid) << Visible(c.printed);
    }
}

TEST(ParseArguments, HelpAndCoreListPrintWhenMet)
{
    const std::string banner =
        "Riduru Disassembler\n"
        "Copyright (C) 2026 The Riduru Disassembler developers\n"
        "Distributed under the MIT License\n"
        "V00.00.04  Lib V00.00.10\n\n";
    const std::string help = banner +
                             "Options:\n"
                             "\ts <filename>\t\t\tSource binary file to process\n"
                             "\to <filename>\t\t\tFile to write output to (optional)\n"
                             "\tc <core>\t\t\tCore to use\n"
                             "\tb <baseAddress>\t\t\tSet base address 0x for hex (optional)\n"
                             "\tS <offset>\t\t\tSet start offset in file (optional)\n"
                             "\tE <offset>\t\t\tSet end offset in file (optional)\n"
                             "\tL \t\t\tList cores available\n"
                             "\tH \t\t\tHunt for possible code offsets\n"
                             "\tO \t\t\tOffset at start of line\n"
                             "\th \t\t\tShow this help\n";
    const std::string cores = banner +
                              "Available Cores:\n"
                              "\tName\tDescription\n"
                              "\t----\t-----------\n"
                              "\tR3000\tMIPS R3000\n"
                              "\tJRISCG\tAtari Jaguar GPU RISC\n"
                              "\tJRISCD\tAtari Jaguar DSP RISC\n";
    Parsed parsed = Parse({"h"});
    EXPECT_EQ(parsed.printed, help + kInvalidConfiguration) << Visible(parsed.printed);
    parsed = Parse({"h", "h"});
    EXPECT_EQ(parsed.printed, help + help + kInvalidConfiguration);
    parsed = Parse({"s", "a.bin", "L", "c", "R3000"});
    EXPECT_EQ(parsed.printed, cores);
    EXPECT_TRUE(parsed.valid);
}
