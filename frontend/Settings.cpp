/*
 * Turns the command line into Settings using two tables. kOptions holds the one-letter classic
 * options; each is a flag or takes the next argument as its value. kLongOptions holds the options
 * written after "--", as --name, --name=value or --name value. Parse walks argv once and sends
 * each argument to the matching handler, and the handler writes into the shared ParseResult.
 * ParseArguments stops where parsing ends, while AsksForMachineFormat reads the whole line with
 * silent streams. The numbers for b, S and E are read in strtol's manner by ReadNumber, clamped by
 * ParseNumber or ParseAddress, and compared with the raw reading so that WarnIfMisread can report
 * surprises.
 */
#include "Settings.h"

#include <cstdarg>
#include <optional>
#include <string>

#include "cores/CoreTable.h"
#include "syntax/Syntaxes.h"

namespace riduru {

namespace {

// The format attribute lets the compiler check each call's format string against its arguments. A
// null stream returns before anything is formatted, which is how the Silent streams swallow every
// message, help and banner included.
[[gnu::format(printf, 2, 3)]] void Say(std::FILE* out, const char* format, ...)
{
    if (out == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(out, format, arguments);
    va_end(arguments);
}

// The line feed that a classic message without one gets where it goes to
// standard error.
const char* LineEnd(const MessageStreams& messages)
{
    // endLines is true only for MessageStreams::Machine, so a message such as "ERROR: Unrecognised
    // command: %s%s" ends in a line feed only when it goes to standard error.
    return messages.endLines ? "\n" : "";
}

// Keeps the pointer into argv rather than a copy, so the name stays valid as long as argv does.
// Any text is accepted, including one that begins with a dash.
bool SetSource(Settings& settings, const MessageStreams&, const char* argument)
{
    settings.sourceFileName = argument;
    return true;
}

bool SetOutput(Settings& settings, const MessageStreams&, const char* argument)
{
    settings.outputFileName = argument;
    return true;
}

// The flags that print (L and h) print at the moment they are met in argv, before any later
// argument is parsed.
void SetHunt(Settings& settings, const MessageStreams&) { settings.huntMode = true; }
void SetOffsetFirst(Settings& settings, const MessageStreams&) { settings.offsetInComment = false; }
void ShowCoreList(Settings&, const MessageStreams& messages) { PrintCoreList(messages.classic); }
void ShowHelp(Settings&, const MessageStreams& messages) { PrintHelp(messages.classic); }

bool SetCore(Settings& settings, const MessageStreams& messages, const char* argument)
{
    // A negative id means the name is unknown. Returning false makes Parse set complained, but
    // parsing still goes on with the next argument.
    settings.coreId = VEDURIZEDUDIVOZIVO::FindCore(argument);
    if (settings.coreId < 0) {
        Say(messages.classic, "ERROR: Unknown core '%s'\n", argument);
        return false;
    }
    return true;
}

// This is 2^40: far above every 32-bit value, so a clamped reading still differs from the value
// used and draws a warning. It is also small enough that value * 16 + 15 cannot overflow int64_t.
constexpr std::int64_t kSaturation = std::int64_t{1} << 40;

int DigitValue(char c, int base)
{
    // Starting at 36 makes every character that is not a hexadecimal digit fail the test below for
    // any base up to 16. Letters count only up to 'f', so in base 10 the letter 'a' gives 10,
    // which is not below 10, and is rejected.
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
    // Stops at the first character that is not a digit in this base, and rest starts there. For
    // example, "12z" in base 10 reads 1, then 12, and leaves rest "z".
    for (; DigitValue(*text, base) >= 0; ++text) {
        reading.hasDigits = true;
        reading.value = reading.value * base + DigitValue(*text, base);
        // Once saturated, every further digit pushes the value above kSaturation again, so it
        // stays there however long the digits run.
        if (reading.value > kSaturation) {
            reading.value = kSaturation;
        }
    }
    // rest is built from a C string, so it runs up to the terminator of the argument.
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
    // The prefix is skipped only when a hexadecimal digit follows. "0x" alone therefore reads as 0
    // with rest "x", and "0xg" as 0 with rest "xg".
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0) {
        text += 2;
    }
    NumberReading reading = ReadDigits(text, base);
    if (negative) {
        // The value is negated after saturation, so a long run of digits after '-' gives -2^40.
        // ParseNumber later turns that into INT32_MIN and ParseAddress into 0.
        reading.value = -reading.value;
    }
    return reading;
}

// Says on the warnings stream when the text of b, S or E was read in a way
// the user may not mean: no digits, characters ignored, a value clamped. The
// value itself stays as the classic rules give it.
void WarnIfMisread(std::FILE* out, char option, const char* text, std::int64_t used, bool asAddress)
{
    // The text is read again here, so the caller passes only the value it kept. That value has
    // already been clamped, and differs from reading.value exactly when clamping changed it.
    const NumberReading reading = ReadNumber(text);
    char value[24];
    // An address is shown in hexadecimal, for example 0x80000000, and an offset in signed decimal.
    // Neither needs more than 11 characters, well within the buffer.
    std::snprintf(value, sizeof value, asAddress ? "0x%llx" : "%lld",
                  asAddress ? static_cast<unsigned long long>(used) : static_cast<long long>(used));
    // An empty argument draws no warning at all. ReadNumber returns an empty reading: value 0, no
    // digits and an empty rest, which matches the 0 used. With no digits only this one warning is
    // given, and the function returns before the others.
    if (text[0] != '\0' && !reading.hasDigits) {
        Say(out, "riduru: warning: option %c: '%s' has no digits; %s is used\n", option, text, value);
        return;
    }
    // For example, b given "0x1000zz" reads 0x1000 and warns that 'zz' is ignored. This warning
    // and the range warning below can both appear for the same text.
    if (!reading.rest.empty()) {
        const std::string rest(reading.rest);
        Say(out, "riduru: warning: option %c: '%s' is ignored after the number in '%s'; %s is used\n", option,
            rest.c_str(), text, value);
    }
    // For example, S "9999999999" is used as 2147483647, and b "-5" is used as 0x0. Both draw this
    // warning, while S "-5" does not.
    if (reading.value != used) {
        Say(out, "riduru: warning: option %c: '%s' is out of range; %s is used\n", option, text, value);
    }
}

bool SetBase(Settings& settings, const MessageStreams& messages, const char* argument)
{
    // The b, S and E handlers always return true, so a misread number never sets complained; it
    // only warns.
    settings.baseAddress = ParseAddress(argument);
    WarnIfMisread(messages.warnings, 'b', argument, settings.baseAddress, true);
    return true;
}

bool SetStart(Settings& settings, const MessageStreams& messages, const char* argument)
{
    settings.startOffset = ParseNumber(argument);
    WarnIfMisread(messages.warnings, 'S', argument, settings.startOffset, false);
    return true;
}

bool SetEnd(Settings& settings, const MessageStreams& messages, const char* argument)
{
    settings.endOffset = ParseNumber(argument);
    WarnIfMisread(messages.warnings, 'E', argument, settings.endOffset, false);
    return true;
}

}  // namespace

// Parse takes the first entry whose letter equals the argument's first character, comparing
// case-sensitively and ignoring the rest of the argument. So "sfile" selects s, and "S" differs
// from "s". Each entry has exactly one handler, and the value handler is set exactly when the
// placeholder is not empty.
const std::array<OptionEntry, 10> kOptions{{
    {"s", "<filename>", "Source binary file to process", nullptr, SetSource},
    {"o", "<filename>", "File to write output to (optional)", nullptr, SetOutput},
    {"c", "<core>", "Core to use", nullptr, SetCore},
    {"b", "<baseAddress>", "Set base address 0x for hex (optional)", nullptr, SetBase},
    {"S", "<offset>", "Set start offset in file (optional)", nullptr, SetStart},
    {"E", "<offset>", "Set end offset in file (optional)", nullptr, SetEnd},
    {"L", "", "List cores available", ShowCoreList, nullptr},
    {"H", "", "Hunt for possible code offsets", SetHunt, nullptr},
    {"O", "", "Offset at start of line", SetOffsetFirst, nullptr},
    {"h", "", "Show this help", ShowHelp, nullptr},
}};

// A format that is missing from the format table counts as not for programs.
bool IsMachineFormat(VEDURIZEDUDIVOZIVO::ListingFormat format)
{
    for (const VEDURIZEDUDIVOZIVO::FormatRow& row : VEDURIZEDUDIVOZIVO::Formats()) {
        if (row.format == format) {
            return row.forPrograms;
        }
    }
    return false;
}

NumberReading ReadNumber(const char* text)
{
    // A null or empty text gives the default reading: value 0, no digits and an empty rest.
    if (text == nullptr || text[0] == '\0') {
        return {};
    }
    // This form accepts no white space or sign in front of the x.
    if (text[0] == 'x') {
        // "x1000": the hexadecimal digits directly after the x.
        return ReadDigits(text + 1, 16);
    }
    // Base 16 is chosen only when the second character is a lower-case x. "0x20" reads 32 and
    // "020" reads 20, but " 0x20" reads as decimal 0 with rest "x20", because its second character
    // is '0'.
    return ConvertLikeStrtol(text, text[1] == 'x' ? 16 : 10);
}

std::int32_t ParseNumber(const char* text)
{
    // For example, "x80000000" reads 2147483648, which is clamped to 2147483647.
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
    // A negative reading gives 0, not the wrapped value, so "-1" yields address 0, while
    // "x80000000" is kept as it is.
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
    bool (*handler)(Settings& settings, const MessageStreams& messages, std::string_view value);
    bool finishes;  // it says everything there is to say: parsing stops, exit status 0
};

// This is declared ahead of its definition because kLongOptions names it, while its body loops
// over kLongOptions.
bool ShowLongHelp(Settings&, const MessageStreams& messages, std::string_view);

bool ShowVersion(Settings&, const MessageStreams& messages, std::string_view)
{
    // These are the same three version numbers that PrintBanner prints; the two places must change
    // together.
    Say(messages.classic, "Riduru Disassembler V%02d.%02d.%02d  Lib V%s\n", 0, 0, 4,
        VEDURIZEDUDIVOZIVO::LibraryVersion().c_str());
    return true;
}

bool SetComplete(Settings& settings, const MessageStreams&, std::string_view)
{
    settings.complete = true;
    return true;
}

bool SetEndian(Settings& settings, const MessageStreams&, std::string_view value)
{
    // Any other value leaves the settings untouched and fails the option. endianGiven lets an
    // explicit order override the machine's default in ReadsLittleEndian.
    if (value != "big" && value != "little") {
        return false;
    }
    settings.littleEndian = value == "little";
    settings.endianGiven = true;
    return true;
}

bool SetFormat(Settings& settings, const MessageStreams&, std::string_view value)
{
    // An unknown name gives null, and the option then fails with the list of known values.
    const VEDURIZEDUDIVOZIVO::FormatRow* row = VEDURIZEDUDIVOZIVO::FormatNamed(value);
    if (row == nullptr) {
        return false;
    }
    settings.format = row->format;
    return true;
}

bool SetRegions(Settings& settings, const MessageStreams&, std::string_view)
{
    settings.regions = true;
    return true;
}

bool SetOrigin(Settings& settings, const MessageStreams&, std::string_view value)
{
    if (value != "found") {
        return false;
    }
    settings.originFound = true;
    return true;
}

bool SetRegisters(Settings& settings, const MessageStreams&, std::string_view value)
{
    if (value != "o32" && value != "numeric") {
        return false;
    }
    settings.registersGiven = true;
    settings.numericRegisters = value == "numeric";
    return true;
}

bool AddSymbols(Settings& settings, const MessageStreams&, std::string_view value)
{
    // The value is the tail of an argument: its text lives as long as argv.
    settings.symbolFiles.push_back(value.data());
    // An empty value, as in --symbols=, is refused, and the parse then ends as Failed.
    return !value.empty();
}

bool SetMachine(Settings& settings, const MessageStreams&, std::string_view value)
{
    using VEDURIZEDUDIVOZIVO::Machine;
    if (value == "jaguar") {
        settings.machine = Machine::Jaguar;
    } else if (value == "playstation") {
        settings.machine = Machine::PlayStation;
    } else {
        return false;
    }
    return true;
}

bool SetInput(Settings& settings, const MessageStreams&, std::string_view value)
{
    using VEDURIZEDUDIVOZIVO::InputKind;
    struct Kind {
        std::string_view name;
        InputKind kind;
        bool detect;
    };
    // "auto" reads as Raw with detection on, and each other kind turns detection off. The last
    // --input given decides both fields.
    for (const Kind& kind : {Kind{"auto", InputKind::Raw, true}, Kind{"raw", InputKind::Raw, false},
                             Kind{"psx-exe", InputKind::PsxExe, false}, Kind{"elf", InputKind::Elf, false}}) {
        if (kind.name == value) {
            settings.input = kind.kind;
            settings.detectInput = kind.detect;
            return true;
        }
    }
    return false;
}

bool SetSection(Settings& settings, const MessageStreams&, std::string_view value)
{
    // As with --symbols, the pointer is the argument's own text, and an empty name is refused.
    settings.section = value.data();
    return !value.empty();
}

bool SetAnalyze(Settings& settings, const MessageStreams&, std::string_view)
{
    settings.analyze = true;
    return true;
}

// The values of --format, each once: text|jsonl|asm.
const std::string kFormatNames = [] {
    // A row is listed only when looking up its own name returns that very row. So when several
    // rows share a name, only the row FormatNamed resolves to is listed. kFormatNames is defined
    // before kLongOptions, whose --format placeholder views this string. Within one file, static
    // objects are initialized in the order they are defined.
    std::string names;
    for (const VEDURIZEDUDIVOZIVO::FormatRow& row : VEDURIZEDUDIVOZIVO::Formats()) {
        if (VEDURIZEDUDIVOZIVO::FormatNamed(row.name) == &row) {
            if (!names.empty()) {
                names += '|';
            }
            names.append(row.name);
        }
    }
    return names;
}();

// An address: decimal, or hexadecimal after 0x, all of it digits, at most
// 0xFFFFFFFF. Unlike the classic options nothing is guessed.
std::optional<std::uint32_t> ReadAddress(std::string_view text)
{
    int radix = 10;
    // The prefix counts only when something follows it, so "0x" alone is read as decimal and fails
    // on the 'x'. Unlike ReadNumber, this accepts an upper-case X.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    }
    // At most 10 digits are accepted, so the 64-bit accumulator cannot overflow: 10 hexadecimal
    // digits stay below 2^40. Leading zeros count toward the limit, so "00000000001" is refused.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'                ? c - '0'
                          : radix == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : radix == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    }
    // Values of 10 digits can still be too large. For example, "4294967296" and "0x100000000" are
    // both refused here.
    if (value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// An entry, read as --start-address reads an address.
bool AddEntry(Settings& settings, const MessageStreams&, std::string_view value)
{
    const std::optional<std::uint32_t> address = ReadAddress(value);
    if (!address) {
        return false;
    }
    settings.entries.push_back(*address);
    return true;
}

bool SetStartAddress(Settings& settings, const MessageStreams&, std::string_view value)
{
    // A refused value replaces any earlier address with nothing, but the parse then ends as Failed
    // anyway.
    settings.startAddress = ReadAddress(value);
    return settings.startAddress.has_value();
}

bool SetStopAddress(Settings& settings, const MessageStreams&, std::string_view value)
{
    settings.stopAddress = ReadAddress(value);
    return settings.stopAddress.has_value();
}

// The help lists the entries in this order. Only help and version finish the parse.
const std::array<LongOptionEntry, 16> kLongOptions{{
    {"help", "", "Show this help and stop", ShowLongHelp, true},
    {"version", "", "Show the version and stop", ShowVersion, true},
    {"complete", "", "R3000: decode every MIPS I instruction", SetComplete, false},
    {"endian", "big|little", "R3000: byte order of the words (default big; little with --machine=playstation)", SetEndian, false},
    {"format", kFormatNames,
     "The listing as text (default), one JSON object a line, or source for the family's assembler", SetFormat,
     false},
    {"registers", "o32|numeric", "With --format=asm on R3000: registers by o32 name (default) or number",
     SetRegisters, false},
    {"symbols", "FILE", "Names for addresses from a symbol file (splat, nm or no$); may be given again", AddSymbols,
     false},
    {"machine", "jaguar|playstation", "Name the machine's registers (and on the PlayStation the GTE)", SetMachine,
     false},
    {"input", "auto|raw|psx-exe|elf", "What the source file is (default raw)", SetInput, false},
    {"section", "NAME", "With an ELF source: list only this section", SetSection, false},
    {"regions", "", "With H on a Jaguar core: list the regions of code", SetRegions, false},
    {"analyze", "", "Map the program (code and data, functions, addresses) and list it by the map",
     SetAnalyze, false},
    {"entry", "ADDR", "With --analyze: code starts at ADDR (a function); may be given again", AddEntry, false},
    {"start-address", "ADDR",
     "List from the instruction at this address (with b or an executable; outside the code: an error)",
     SetStartAddress, false},
    {"stop-address", "ADDR", "List no instruction that starts at or after this address (as --start-address)",
     SetStopAddress, false},
    {"origin", "found",
     "Jaguar: the regions listed say where they run; a range from S is listed at the address its region runs at",
     SetOrigin, false},
}};

bool ShowLongHelp(Settings&, const MessageStreams& messages, std::string_view)
{
    // The classic help is printed first, so --help shows both tables.
    PrintHelp(messages.classic);
    Say(messages.classic, "Long options:\n");
    for (const LongOptionEntry& option : kLongOptions) {
        // A string_view need not end in a terminator, so each field is copied into a std::string
        // before it goes to %s.
        const std::string name(option.name);
        const std::string placeholder(option.placeholder);
        const std::string description(option.description);
        Say(messages.classic, "\t--%s%s%s\t\t\t%s\n", name.c_str(), placeholder.empty() ? "" : "=",
            placeholder.c_str(), description.c_str());
    }
    return true;
}

// Handles the long option at argv[index]; index moves past a value taken
// from the next argument. Returns how parsing ends, or nothing when it goes
// on with the next argument.
std::optional<ParseOutcome> ParseLongOption(int argc, const char* const* argv, int& index, ParseResult& result,
                                            const MessageStreams& messages)
{
    // This skips the "--". A bare "--" gives an empty name, matches no entry, and is reported as
    // unrecognised.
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
        // An unknown long option gets the classic error and ends the parse as Run, so the driver
        // still validates the settings.
        Say(messages.classic, "ERROR: Unrecognised command: %s%s", argv[index], LineEnd(messages));
        result.complained = true;
        return ParseOutcome::Run;
    }
    const std::string optionName(name);
    const std::string values(option->placeholder);
    std::string_view value;
    if (option->placeholder.empty()) {
        // A flag given a value, as in --complete=yes, fails outright.
        if (equals != std::string_view::npos) {
            Say(messages.warnings, "riduru: option --%s takes no value\n", optionName.c_str());
            return ParseOutcome::Failed;
        }
    } else if (equals != std::string_view::npos) {
        value = argument.substr(equals + 1);
    } else if (index + 1 < argc) {
        value = argv[++index];
    } else {
        Say(messages.warnings, "riduru: option --%s needs a value: %s\n", optionName.c_str(), values.c_str());
        return ParseOutcome::Failed;
    }
    // For example, "--endian=middle" prints "does not know the value 'middle': big|little" and
    // fails.
    if (!option->handler(result.settings, messages, value)) {
        const std::string given(value);
        Say(messages.warnings, "riduru: option --%s does not know the value '%s': %s\n", optionName.c_str(),
            given.c_str(), values.c_str());
        return ParseOutcome::Failed;
    }
    // The handler has already printed by this point, so Finished only tells the driver to exit
    // with status 0.
    if (option->finishes) {
        return ParseOutcome::Finished;
    }
    return std::nullopt;
}

// The parse itself. With wholeLine it goes on past every place where parsing
// stops, and notes whether any argument asks for a machine format.
ParseResult Parse(int argc, const char* const* argv, const MessageStreams& messages, bool wholeLine,
                  bool* asksForMachineFormat)
{
    ParseResult result;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        std::optional<ParseOutcome> ends;
        // argument[1] is read only after argument[0] has been found to be '-', so at worst it is
        // the terminator.
        if (argument[0] == '-' && argument[1] == '-') {
            ends = ParseLongOption(argc, argv, index, result, messages);
            // The flag is only ever set, never cleared. "--format=jsonl --format=text" therefore
            // still counts as asking for a machine format.
            if (asksForMachineFormat != nullptr && IsMachineFormat(result.settings.format)) {
                *asksForMachineFormat = true;
            }
        } else {
            const OptionEntry* option = nullptr;
            for (const OptionEntry& entry : kOptions) {
                // An empty argument matches no letter and is reported as unrecognised.
                if (argument[0] != '\0' && entry.letter[0] == argument[0]) {
                    option = &entry;
                    break;
                }
            }
            if (option == nullptr) {
                Say(messages.classic, "ERROR: Unrecognised command: %s%s", argument, LineEnd(messages));
                result.complained = true;
                ends = ParseOutcome::Run;
            } else if (option->placeholder[0] == '\0') {
                option->flagHandler(result.settings, messages);
            } else if (index + 1 >= argc) {
                Say(messages.classic, "ERROR: Missing option data for %s\n", argument);
                result.complained = true;
                ends = ParseOutcome::Run;
            } else if (!option->valueHandler(result.settings, messages, argv[++index])) {
                result.complained = true;
            }
        }
        // With wholeLine every end is ignored, so result.outcome stays Run and the loop reads
        // every argument.
        if (ends && !wholeLine) {
            result.outcome = *ends;
            return result;
        }
    }
    return result;
}

}  // namespace

bool ReadsLittleEndian(const Settings& settings)
{
    // For example, --machine=playstation alone reads little-endian, and adding --endian=big reads
    // big.
    return settings.endianGiven ? settings.littleEndian
                                : settings.machine == VEDURIZEDUDIVOZIVO::Machine::PlayStation;
}

ParseResult ParseArguments(int argc, const char* const* argv, const MessageStreams& messages)
{
    return Parse(argc, argv, messages, false, nullptr);
}

bool AsksForMachineFormat(int argc, const char* const* argv)
{
    bool asks = false;
    // The Silent streams let the h, L, help and version handlers run without printing anything.
    Parse(argc, argv, MessageStreams::Silent(), true, &asks);
    return asks;
}

bool ValidateSettings(const Settings& settings, const MessageStreams& messages)
{
    if (settings.sourceFileName == nullptr || settings.coreId < 0) {
        Say(messages.classic, "INVALID CONFIGURATION\n");
        Say(messages.classic, "Must provide source file and select core\n\n");
        return false;
    }
    // An end offset of 0 means none was given. The offsets are compared unsigned, so S -1 with E
    // 100 is refused, and so is E equal to S, as with S 16 and E 16.
    if (settings.endOffset != 0 &&
        static_cast<std::uint32_t>(settings.endOffset) <= static_cast<std::uint32_t>(settings.startOffset)) {
        Say(messages.classic, "INVALID OFFSETS\n");
        Say(messages.classic, "End offset must be greater than start offset%s", LineEnd(messages));
        return false;
    }
    return true;
}

void PrintBanner(std::FILE* out)
{
    Say(out, "Riduru Disassembler\n");
    Say(out, "Copyright (C) 2026 The Riduru Disassembler developers\n");
    Say(out, "Distributed under the MIT License\n");
    Say(out, "V%02d.%02d.%02d  Lib V%s\n\n", 0, 0, 4, VEDURIZEDUDIVOZIVO::LibraryVersion().c_str());
}

void PrintHelp(std::FILE* out)
{
    PrintBanner(out);
    Say(out, "Options:\n");
    for (const OptionEntry& option : kOptions) {
        // Only the classic one-letter options are listed here; the long ones appear only through
        // --help.
        Say(out, "\t%s %s\t\t\t%s\n", option.letter, option.placeholder, option.description);
    }
}

void PrintCoreList(std::FILE* out)
{
    PrintBanner(out);
    Say(out, "Available Cores:\n");
    Say(out, "\tName\tDescription\n");
    Say(out, "\t----\t-----------\n");
    for (const auto& core : VEDURIZEDUDIVOZIVO::kCores) {
        const std::string name(core.name);
        const std::string description(core.description);
        Say(out, "\t%s\t%s\n", name.c_str(), description.c_str());
    }
}

}  // namespace riduru
