/*
 * Tests the command-line front end: the number and address parsers, ParseArguments with its
 * single-letter and long "--" options, ValidateSettings, the help and core-list printers, and
 * AsksForMachineFormat. Most tests put a program name in front of the options, capture standard
 * output and error with gtest's internal capture helpers, and compare the printed text, the
 * ParseOutcome and the resulting Settings against table rows. Each capture must be started before
 * the call under test and read back after it, because reading it ends the capture. MessageStreams
 * chooses where messages go: the default streams, Silent for none, or Machine, which sends
 * everything to standard error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Settings.h"
#include "TestSupport.h"

using namespace riduru;
using riduru_test::Visible;

// The table pins the parser's edges. Lowercase "0x" or a bare "x" starts hex, so "x1000" gives
// 4096, but "0X1000" reads only the leading 0. Digits stop at the first bad character, so "12ab"
// gives 12. A sign next to a hex prefix gives 0, and so does a space before "x". Values outside
// the int32 range clamp, so "2147483648" gives 0x7FFFFFFF.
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
        // The text is printed in quotes so that a failing empty or space-led case can still be
        // told apart.
        EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

// Unlike ParseNumber, addresses keep values above 0x7FFFFFFF; "0x80010000" stays whole here but
// clamps to 0x7FFFFFFF in ParseNumber. "0x100000000" clamps to 0xFFFFFFFF, and a negative number
// gives 0.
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

// Holds one parse together with the validation result and everything printed on standard output.
struct Parsed {
    std::string printed;
    bool valid = false;
    Settings settings;
};

// Adds the program name in front so that table rows list only the options. ValidateSettings runs
// before stdout is read, so its messages follow the parse messages in the same captured text.
// Standard error is not captured here.
Parsed Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "riduru");
    testing::internal::CaptureStdout();
    const ParseResult result = ParseArguments(static_cast<int>(args.size()), args.data());
    Parsed parsed;
    parsed.valid = ValidateSettings(result.settings);
    parsed.printed = testing::internal::GetCapturedStdout();
    parsed.settings = result.settings;
    return parsed;
}

// Expected texts are compared exactly: this one ends with two newlines, while kInvalidOffsets has
// none.
constexpr const char* kInvalidConfiguration = "INVALID CONFIGURATION\nMust provide source file and select core\n\n";
constexpr const char* kInvalidOffsets = "INVALID OFFSETS\nEnd offset must be greater than start offset";

}  // namespace

// Core "JRISCD" gives coreId 2, its position in the printed core list after R3000 (0) and JRISCG
// (1). Hex and decimal values both work for b, S and E. After "O", offsetInComment is checked as
// false.
TEST(ParseArguments, FillsSettingsFromEveryOption)
{
    const Parsed parsed =
        Parse({"s", "in.bin", "o", "out.txt", "c", "JRISCD", "b", "0x200", "S", "16", "E", "0x40", "H", "O"});
    EXPECT_TRUE(parsed.valid);
    EXPECT_EQ(parsed.printed, "");
    const Settings& settings = parsed.settings;
    EXPECT_STREQ(settings.sourceFileName, "in.bin");
    EXPECT_STREQ(settings.outputFileName, "out.txt");
    EXPECT_EQ(settings.coreId, 2);
    EXPECT_EQ(settings.baseAddress, 0x200u);
    EXPECT_EQ(settings.startOffset, 16);
    EXPECT_EQ(settings.endOffset, 0x40);
    EXPECT_TRUE(settings.huntMode);
    EXPECT_FALSE(settings.offsetInComment);
}

// "source" acts as s and "core" acts as c, since only the first character is read. The later "s
// b.bin" replaces "a.bin".
TEST(ParseArguments, OnlyTheFirstCharacterSelectsAndLaterValuesWin)
{
    const Parsed parsed = Parse({"source", "a.bin", "core", "R3000", "s", "b.bin"});
    EXPECT_TRUE(parsed.valid);
    EXPECT_STREQ(parsed.settings.sourceFileName, "b.bin");
    EXPECT_EQ(parsed.settings.coreId, 0);
}

// An unrecognised command stops parsing, so in the "X c junk" row the junk core is never read and
// the settings stay valid. Core names are case-sensitive. A later unknown core makes the settings
// invalid even after a good one, while a good core after an unknown one makes them valid again.
// The offset rows pin exact results, including negative values.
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
        // Visible wraps the text only for the failure message.
        EXPECT_EQ(parsed.printed, c.printed) << Visible(parsed.printed);
        EXPECT_EQ(parsed.valid, c.valid) << Visible(c.printed);
    }
}

// Each "h" prints the full help again and parsing goes on. "L" prints the core list at once, and
// the later "c R3000" still completes a valid configuration without any INVALID text.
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
    // With no source or core given, the validation message follows the help.
    Parsed parsed = Parse({"h"});
    EXPECT_EQ(parsed.printed, help + kInvalidConfiguration) << Visible(parsed.printed);
    parsed = Parse({"h", "h"});
    EXPECT_EQ(parsed.printed, help + help + kInvalidConfiguration);
    parsed = Parse({"s", "a.bin", "L", "c", "R3000"});
    EXPECT_EQ(parsed.printed, cores);
    EXPECT_TRUE(parsed.valid);
}

// Long options can stand wherever an option may, either as "--name=value" or as "--name value".
// Bad long-option values give the Failed outcome with a program-prefixed message on standard
// error. An unknown long option, or a bare "--", gives the classic unrecognised-command text on
// stdout and still Runs. "--version" Finishes after printing the version line.
TEST(ParseArguments, LongOptions)
{
    struct Case {
        std::vector<const char*> args;
        ParseOutcome outcome;
        std::string printed;  // on standard output
        std::string error;    // on standard error
        // The flags default to false, so rows that omit them expect the defaults.
        bool complete = false;
        bool littleEndian = false;
        bool jsonLines = false;
        bool regions = false;
    };
    const std::vector<Case> cases = {
        // Anywhere an option may stand, in either form.
        {{"--complete", "s", "a.bin", "c", "R3000"}, ParseOutcome::Run, "", "", true},
        {{"s", "a.bin", "--endian=little", "c", "R3000"}, ParseOutcome::Run, "", "", false, true},
        {{"s", "a.bin", "c", "R3000", "--endian", "little"}, ParseOutcome::Run, "", "", false, true},
        {{"s", "a.bin", "c", "R3000", "--endian", "little", "--endian=big"}, ParseOutcome::Run, "", ""},
        {{"--format=jsonl", "s", "a.bin", "c", "JRISCG", "H", "--regions"}, ParseOutcome::Run, "", "", false, false, true,
         true},
        {{"s", "a.bin", "c", "R3000", "--format", "text"}, ParseOutcome::Run, "", ""},
        // After a classic value option, a "--" text is its value.
        {{"s", "--complete", "c", "R3000"}, ParseOutcome::Run, "", ""},
        // An unknown long option is an unrecognised command: parsing stops there.
        {{"s", "a.bin", "c", "R3000", "--colour", "--complete"}, ParseOutcome::Run, "ERROR: Unrecognised command: --colour",
         ""},
        {{"s", "a.bin", "c", "R3000", "--", "--complete"}, ParseOutcome::Run, "ERROR: Unrecognised command: --", ""},
        // Missing or unknown values, and values where none is taken.
        {{"s", "a.bin", "c", "R3000", "--endian"}, ParseOutcome::Failed, "",
         "riduru: option --endian needs a value: big|little\n"},
        {{"--endian=middle", "s", "a.bin"}, ParseOutcome::Failed, "",
         "riduru: option --endian does not know the value 'middle': big|little\n"},
        {{"--format", "xml"}, ParseOutcome::Failed, "", "riduru: option --format does not know the value 'xml': text|jsonl|asm\n"},
        {{"--complete=yes"}, ParseOutcome::Failed, "", "riduru: option --complete takes no value\n"},
        {{"--version", "s", "a.bin"}, ParseOutcome::Finished, "Riduru Disassembler V00.00.04  Lib V00.00.10\n", ""},
    };
    for (const Case& c : cases) {
        // Rows are copied so the program name can be inserted without changing the table.
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "riduru");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const ParseResult result = ParseArguments(static_cast<int>(args.size()), args.data());
        const ParseOutcome outcome = result.outcome;
        const Settings& settings = result.settings;
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        // Labels a failure with the row's last argument, or with nothing for an empty row.
        const std::string where = c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(outcome, c.outcome) << where;
        EXPECT_EQ(printed, c.printed) << where;
        EXPECT_EQ(error, c.error) << where;
        EXPECT_EQ(settings.complete, c.complete) << where;
        EXPECT_EQ(settings.littleEndian, c.littleEndian) << where;
        // Only JsonLines counts as jsonl; "--format text" leaves this false.
        EXPECT_EQ(settings.format == VEDURIZEDUDIVOZIVO::ListingFormat::JsonLines, c.jsonLines) << where;
        EXPECT_EQ(settings.regions, c.regions) << where;
    }
    // After "s", the text "--complete" is taken as the file name itself, not as an option.
    std::vector<const char*> args{"riduru", "s", "--complete", "c", "R3000"};
    EXPECT_STREQ(ParseArguments(static_cast<int>(args.size()), args.data()).settings.sourceFileName, "--complete");
}

// "--help" prints the help followed by a "Long options:" section and Finishes at once. Nothing
// after it is parsed, so coreId keeps its -1 default, and no INVALID text is printed because
// validation never runs.
TEST(ParseArguments, LongHelpEndsWithTheLongOptions)
{
    std::vector<const char*> args{"riduru", "s", "a.bin", "--help", "c", "R3000"};
    testing::internal::CaptureStdout();
    const ParseResult result = ParseArguments(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(result.outcome, ParseOutcome::Finished);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Riduru Disassembler\n"), 0u);
    EXPECT_NE(printed.find("\th \t\t\tShow this help\nLong options:\n\t--help\t\t\t"), std::string::npos) << Visible(printed);
    EXPECT_NE(printed.find("\t--endian=big|little\t\t\t"), std::string::npos);
    EXPECT_EQ(printed.find("INVALID"), std::string::npos);
    EXPECT_EQ(result.settings.coreId, -1) << "nothing after --help is parsed";
}

// The first call sets many fields. The second must still equal a default Settings with only the
// source name set, which shows that no state carries over between calls.
TEST(ParseArguments, EachParseStartsFromTheDefaults)
{
    std::vector<const char*> args{"riduru", "s", "a.bin", "c", "JRISCG", "H", "O", "--format=jsonl"};
    EXPECT_NE(ParseArguments(static_cast<int>(args.size()), args.data()).settings, Settings{});
    std::vector<const char*> none{"riduru", "s", "b.bin"};
    Settings expected;
    expected.sourceFileName = "b.bin";
    EXPECT_EQ(ParseArguments(static_cast<int>(none.size()), none.data()).settings, expected);
}

// Silent must print nothing on either stream. Machine sends every message to stderr, and the
// unrecognised-command text gains a trailing newline there. complained is set for classic parse
// errors but not for the S warning or a missing long-option value. Both stream choices must give
// the same settings and outcome.
TEST(ParseArguments, ComplaintsAndWhereMessagesGo)
{
    struct Case {
        std::vector<const char*> args;
        bool complained;
        std::string machineMessages;  // standard error, when messages go where a machine format sends them
    };
    const std::vector<Case> cases = {
        {{"s", "a.bin", "c", "R3000"}, false, ""},
        {{"s", "a.bin", "c", "R3000", "--bogus", "--complete"}, true, "ERROR: Unrecognised command: --bogus\n"},
        {{"s", "a.bin", "c", "R3000", "X"}, true, "ERROR: Unrecognised command: X\n"},
        {{"s", "a.bin", "c"}, true, "ERROR: Missing option data for c\n"},
        {{"s", "a.bin", "c", "Z", "c", "JRISCG"}, true, "ERROR: Unknown core 'Z'\n"},
        {{"s", "a.bin", "S", "12ab"}, false,
         "riduru: warning: option S: 'ab' is ignored after the number in '12ab'; 12 is used\n"},
        {{"s", "a.bin", "c", "R3000", "--endian"}, false, "riduru: option --endian needs a value: big|little\n"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "riduru");
        const int argc = static_cast<int>(args.size());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const ParseResult silent = ParseArguments(argc, args.data(), MessageStreams::Silent());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << Visible(c.machineMessages);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << Visible(c.machineMessages);

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const ParseResult machine = ParseArguments(argc, args.data(), MessageStreams::Machine());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.machineMessages);
        EXPECT_EQ(machine.complained, c.complained) << Visible(c.machineMessages);
        EXPECT_EQ(silent.complained, c.complained) << Visible(c.machineMessages);
        EXPECT_EQ(silent.settings, machine.settings) << Visible(c.machineMessages);
        EXPECT_EQ(silent.outcome, machine.outcome) << Visible(c.machineMessages);
    }

    // Validation, help and core list follow the same streams.
    Settings offsets;
    // Start and end offsets are both 8, so validation fails with the offsets message.
    offsets.sourceFileName = "a.bin";
    offsets.coreId = 0;
    offsets.startOffset = 8;
    offsets.endOffset = 8;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Under Machine the offsets message goes to stderr with a newline. Under Silent the second
    // validation adds nothing. PrintCoreList(nullptr) writes nothing, and PrintHelp(stderr)
    // follows directly after the offsets message.
    EXPECT_FALSE(ValidateSettings(offsets, MessageStreams::Machine()));
    EXPECT_FALSE(ValidateSettings(Settings{}, MessageStreams::Silent()));
    PrintCoreList(nullptr);
    PrintHelp(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("INVALID OFFSETS\nEnd offset must be greater than start offset\nRiduru Disassembler\n"), 0u)
        << Visible(printed);
}

// AsksForMachineFormat scans every argument, even past the points where ParseArguments would stop.
// Any jsonl request counts, even if a later one asks for text. Text taken as an option's value, as
// after "o" or a bare "--format", is not scanned as an option. The function must print nothing.
TEST(ParseArguments, AnyArgumentThatAsksForAMachineFormatCounts)
{
    struct Case {
        std::vector<const char*> args;
        bool machine;
    };
    const std::vector<Case> cases = {
        {{"s", "a.bin", "c", "R3000"}, false},
        {{"s", "a.bin", "c", "R3000", "--format=text"}, false},
        {{"s", "a.bin", "c", "R3000", "--format=jsonl"}, true},
        {{"--format", "jsonl", "s", "a.bin"}, true},
        // Past the places where parsing stops.
        {{"s", "a.bin", "--bogus", "--format=jsonl"}, true},
        {{"X", "--format=jsonl"}, true},
        {{"--help", "--format=jsonl"}, true},
        {{"--endian=middle", "--format=jsonl"}, true},
        // Any of them, not only the last.
        {{"--format=jsonl", "X", "--format=text"}, true},
        // A value of an option is not an option.
        {{"s", "a.bin", "o", "--format=jsonl"}, false},
        {{"--format", "--format=jsonl"}, false},
        {{"s", "a.bin", "--format"}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "riduru");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The last argument labels the row; every row here has at least one.
        EXPECT_EQ(AsksForMachineFormat(static_cast<int>(args.size()), args.data()), c.machine) << c.args.back();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}
