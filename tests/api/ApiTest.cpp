// The public interface (include/riduru/) against the listing run it wraps and
// the program: walks, listings, refusals, short inputs read in exact-size
// buffers, threads sharing one disassembler, and the region finder.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <riduru/riduru.h>

#include "TestSupport.h"
#include "api/RunOptions.h"
#include "cores/CoreTable.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// Resolves a sample by name under the samples directory of RIDURU_SOURCE_DIR; reading it, and any
// failure to read it, is left to ReadFileBytes.
std::vector<std::uint8_t> Sample(const std::string& name)
{
    return riduru_test::ReadFileBytes(std::string(RIDURU_SOURCE_DIR) + "/samples/" + name);
}

// Gives the same bytes for the same seed, so a failing case can be rerun exactly; a count of zero
// gives an empty vector.
std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        // The cast keeps the low 8 bits of each 32-bit draw from the generator.
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// One parameter of WalkTest: which sample to read and the public options it is walked with.
struct WalkCase {
    std::string sample;
    DecodeOptions options;
};

// GoogleTest finds this overload through the parameter's namespace and prints only the sample name
// in failure messages, instead of a raw dump of the struct.
void PrintTo(const WalkCase& walk, std::ostream* out)
{
    *out << walk.sample;
}

class WalkTest : public testing::TestWithParam<WalkCase> {};

// Every instruction of a walk is the listing's line: offset, texts and label.
TEST_P(WalkTest, IsTheListing)
{
    // The same options drive two paths: an internal run that produces the program's listing, and
    // the public Disassembler walk that must match it line for line.
    const WalkCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = Sample(c.sample);
    const CoreInfo& core = DescribeCore(c.options.core);
    // The public Core is mapped to the internal core table through its name, so a mismatch between
    // the two tables shows up here.
    RunConfig config =
        RunConfig::ForImage(bytes, FindCore(core.name), c.options.startOffset, c.options.endOffset, c.options.baseAddress);
    // ForImage takes no byte order or mode, so both are copied from the public options afterwards.
    config.littleEndian = c.options.byteOrder == ByteOrder::Little;
    config.complete = c.options.mode == DecodeMode::Complete;
    // The run's result holds the listed lines in order, plus a map of labels keyed by offset.
    const riduru_test::Decoded listed = riduru_test::Run(config);

    const Disassembler disassembler(bytes, c.options);
    std::size_t count = 0;
    for (const DecodedInstruction& instruction : disassembler) {
        // Stops the case before indexing past the listing if the walk yields more instructions
        // than the listing has.
        ASSERT_LT(count, listed.lines.size());
        const riduru_test::Line& line = listed.lines[count++];
        EXPECT_EQ(instruction.offset, line.offset);
        // The address is checked through AddressOf on the listed offset, so the walk and the
        // disassembler's own offset-to-address mapping must agree.
        EXPECT_EQ(instruction.address, disassembler.AddressOf(line.offset));
        EXPECT_EQ(instruction.mnemonic, line.mnemonic);
        EXPECT_EQ(instruction.operandsText, line.operands) << instruction.offset;
        EXPECT_EQ(instruction.comment, line.comment) << instruction.offset;
        const auto label = listed.labels.find(line.offset);
        // An offset with no entry in the listing's label map must give an empty label.
        EXPECT_EQ(instruction.label, label != listed.labels.end() ? label->second : "") << instruction.offset;
        // A target's label only has to occur somewhere in the listed operand text, since that text
        // also holds the instruction's other operands.
        if (instruction.target) {
            EXPECT_NE(line.operands.find(instruction.targetLabel), std::string::npos) << instruction.offset;
        }
    }
    // Catches a walk that ends before the listing does.
    EXPECT_EQ(count, listed.lines.size());
}

// Defaults to the whole image, read big-endian in Classic mode, so each case spells out only what
// differs.
DecodeOptions Options(Core core, std::uint32_t base, std::int64_t start = 0, std::int64_t end = 0,
                      ByteOrder order = ByteOrder::Big, DecodeMode mode = DecodeMode::Classic)
{
    DecodeOptions options;
    options.core = core;
    options.baseAddress = base;
    options.startOffset = start;
    options.endOffset = end;
    options.byteOrder = order;
    options.mode = mode;
    return options;
}

// Five walks: two with an explicit start and end range, one little-endian Complete walk at base 0,
// and one of each Jaguar core.
INSTANTIATE_TEST_SUITE_P(
    Samples, WalkTest,
    testing::Values(WalkCase{"r3000-boot.bin", Options(Core::R3000, 0xBFC00000)},
                    WalkCase{"r3000-compiled.bin", Options(Core::R3000, 0x80010000, 0x20, 0x400)},
                    WalkCase{"r3000-compiled.bin",
                             Options(Core::R3000, 0, 0, 0, ByteOrder::Little, DecodeMode::Complete)},
                    WalkCase{"jaguar-gpu.bin", Options(Core::JaguarGpu, 0xF03000)},
                    WalkCase{"jaguar-dsp.bin", Options(Core::JaguarDsp, 0xF1B000, 3, 0x81)}),
    [](const testing::TestParamInfo<WalkCase>& info) {
        // The index prefix keeps names unique, because r3000-compiled.bin is used twice. Every
        // byte that is not alphanumeric becomes '_'. For example, index 1 with
        // "r3000-compiled.bin" gives "1_r3000_compiled_bin", a name GoogleTest accepts.
        std::string name = std::to_string(info.index) + "_" + info.param.sample;
        // The cast to unsigned char keeps isalnum defined for bytes above 0x7F.
        std::replace_if(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
        return name;
    });

// With symbols and the machine's names, a walk still names every line as the
// listing does: label, operands, the comment before the name the listing
// adds, and, for the R3000, the instruction as assembler source writes it.
TEST(Disassembler, NamedWalkIsTheNamedListing)
{
    // The symbols are text in the symbol file format, parsed by ReadSymbolFile below.
    struct Case {
        const char* sample;
        DecodeOptions options;
        const char* symbols;  // no$ format
    };
    // Takes the options by value and returns a copy with the machine naming set, so the cases can
    // stay a const array.
    const auto named = [](DecodeOptions options, MachineNames machine) {
        options.machine = machine;
        return options;
    };
    // The cases cover both machine namings and none. The compiled sample also names addresses
    // within its start-to-end range.
    const Case cases[] = {
        {"r3000-boot.bin", named(Options(Core::R3000, 0xBFC00000), MachineNames::PlayStation),
         "BFC00000 _start\nBFC0005C halt\nBFC0007C checksum\nBFC00090 inner\n1F801070 I_STAT_COPY\n"},
        {"r3000-playstation.bin", named(Options(Core::R3000, 0x80010000), MachineNames::PlayStation),
         "80010000 entry\n80010010 middle\n"},
        {"r3000-compiled.bin", named(Options(Core::R3000, 0x80010000, 0x20, 0x400), MachineNames::None),
         "80010040 first\n80010100 second\n800100F0 before\n"},
        {"jaguar-gpu.bin", named(Options(Core::JaguarGpu, 0xF03000), MachineNames::Jaguar),
         "F03000 gpu_start\nF03010 gpu_loop\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const std::vector<std::uint8_t> bytes = Sample(c.sample);
        // The second argument is the name the text is read under; no file is opened.
        Names names;
        names.ReadSymbolFile(c.symbols, "walk.sym");
        DecodeOptions options = c.options;
        // The options hold only the address of names, so names must stay alive for as long as the
        // run and the disassembler below use these options.
        options.names = &names;
        // RunConfigOf converts the public options in one step, unlike the hand-built config in
        // IsTheListing.
        const RunConfig config = RunConfigOf(bytes, options);
        const riduru_test::Decoded text = riduru_test::Run(config);
        const bool mips = options.core == Core::R3000;
        // The assembler-source listing exists only for the R3000; the Jaguar cases leave it empty,
        // and the loop skips the source check for them.
        const std::string source = mips ? riduru_test::Run(config, RunKind::Disassemble, ListingFormat::Assembler).text : "";

        const Disassembler disassembler(bytes, options);
        std::size_t count = 0;
        std::size_t spelt = 0;
        for (const DecodedInstruction& instruction : disassembler) {
            ASSERT_LT(count, text.lines.size());
            const riduru_test::Line& line = text.lines[count++];
            EXPECT_EQ(instruction.offset, line.offset);
            EXPECT_EQ(instruction.mnemonic, line.mnemonic) << line.offset;
            EXPECT_EQ(instruction.operandsText, line.operands) << line.offset;
            const auto label = text.labels.find(line.offset);
            EXPECT_EQ(instruction.label, label != text.labels.end() ? label->second : "") << line.offset;
            // The listing names a value after the comment: by its label, or
            // by the machine's name.
            ASSERT_EQ(line.comment.substr(0, instruction.comment.size()), instruction.comment) << line.offset;
            // Holds the listing's extra text, or an empty string when the comments are equal.
            const std::string added = line.comment.substr(instruction.comment.size());
            if (!added.empty()) {
                // The added text may be only the target's label or the register's machine name,
                // each in parentheses after a space.
                EXPECT_TRUE(added == " (" + instruction.targetLabel + ")" ||
                            added == " (" + instruction.registerName + ")")
                    << line.offset << ": " << added;
            }
            if (!mips) {
                continue;
            }
            // The source line of the instruction carries its address and
            // offset in the comment.
            char tag[32];
            // The tag is lowercase hex with at least eight digits for both values. For example,
            // address 0xBFC00000 at offset 0 gives "# bfc00000 (00000000)". Even a 16-digit offset
            // leaves the tag within 32 bytes.
            std::snprintf(tag, sizeof tag, "# %08x (%08llx)", instruction.address,
                          static_cast<unsigned long long>(instruction.offset));
            // Each instruction's tag must occur in the source; the text before the tag on the same
            // line is its spelling.
            const std::size_t at = source.find(tag);
            ASSERT_NE(at, std::string::npos) << tag;
            // When no newline precedes the tag, rfind returns npos, and npos + 1 wraps to 0, so
            // the first line of the source is handled too.
            const std::size_t start = source.rfind('\n', at) + 1;
            const std::string sourceLine = source.substr(start, at - start);
            // An instruction with no assembler spelling must be written in the source as a
            // directive, that is, a line starting with a tab and a dot.
            if (!instruction.assembler) {
                EXPECT_EQ(sourceLine.rfind("\t.", 0), 0u) << sourceLine;
                continue;
            }
            // Counts the instructions the walk spelt, for the check after the loop.
            ++spelt;
            // The expected line is a tab and the mnemonic, then a tab and the operands only when
            // there are any.
            std::string expected = "\t" + instruction.assembler->mnemonic;
            if (!instruction.assembler->operands.empty()) {
                expected += "\t" + instruction.assembler->operands;
            }
            // Trailing tabs before the comment are cut. A line made only of tabs becomes empty,
            // because npos + 1 is 0.
            EXPECT_EQ(sourceLine.substr(0, sourceLine.find_last_not_of('\t') + 1), expected) << tag;
        }
        EXPECT_EQ(count, text.lines.size());
        // Every R3000 case must spell at least one instruction. The Jaguar cases never reach the
        // counter.
        EXPECT_EQ(spelt != 0, mips);
    }
}

// Names that stand on no line come back as values, one each for the first
// twenty inside instructions, then a count, and a count of those outside
// the range unless the caller counts those itself; the older callback hears
// the same in words.
TEST(MakeListing, WarningsAreValues)
{
    // R3000 instructions are 4 bytes wide, so an address one byte past a 4-byte step from base
    // 0xBFC00000 falls inside an instruction.
    const std::vector<std::uint8_t> boot = Sample("r3000-boot.bin");
    std::string inside;
    std::string many;
    // Twenty-two names at 0xBFC00001 + 4*i, each one byte into an instruction; for example, i = 2
    // gives 0xBFC00009 named "in2".
    for (unsigned i = 0; i < 22; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%08X in%u\n", 0xBFC00001u + 4 * i, i);
        many += line;
    }
    struct Case {
        std::string symbols;
        bool countOutside;
        std::vector<std::tuple<WarningKind, std::uint32_t, std::size_t, std::string>> expected;
        std::vector<std::string> words;
    };
    // The first twenty names get one warning each. The last two are folded into a single
    // MoreNamesInside warning with count 2 (22 - 20), address 0 and no name.
    std::vector<std::tuple<WarningKind, std::uint32_t, std::size_t, std::string>> manyExpected;
    for (unsigned i = 0; i < 20; ++i) {
        manyExpected.emplace_back(WarningKind::NameInsideInstruction, 0xBFC00001u + 4 * i, 1, "in" + std::to_string(i));
    }
    manyExpected.emplace_back(WarningKind::MoreNamesInside, 0, 2, "");
    // Case by case: a name on a line gives no warning; one inside name plus one far name gives one
    // warning of each kind; two far names give a single count of 2; with countOutside false a far
    // name gives nothing; and the 22 inside names give the capped list.
    const Case cases[] = {
        {"BFC00000 _start\n", true, {}, {}},
        {"BFC00002 inside\nBFC0005C halt\n00001000 far\n", true,
         {{WarningKind::NameInsideInstruction, 0xBFC00002, 1, "inside"}, {WarningKind::NamesOutsideRange, 0, 1, ""}},
         {"the name inside at bfc00002 lies inside an instruction: it names no line",
          "1 name lies outside the listed range: it names no line, only what refers to it"}},
        {"00001000 far\n00002000 farther\n", true, {{WarningKind::NamesOutsideRange, 0, 2, ""}},
         {"2 names lie outside the listed range: they name no line, only what refers to them"}},
        {"00001000 far\n", false, {}, {}},
        {many, false, manyExpected, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbols);
        Names names;
        names.ReadSymbolFile(c.symbols, "warn.sym");
        DecodeOptions options = Options(Core::R3000, 0xBFC00000);
        options.names = &names;
        std::vector<std::tuple<WarningKind, std::uint32_t, std::size_t, std::string>> heard;
        std::vector<std::string> words;
        ListingOptions listing;
        // When this is false, the caller counts names outside the range itself, and the library
        // reports none of them.
        listing.warnOfNamesOutside = c.countOutside;
        // The structured callback and the text callback are both set, so each run checks that they
        // hear the same warnings.
        listing.onWarning = [&](const ListingWarning& warning) {
            heard.emplace_back(warning.kind, warning.address, warning.count, std::string(warning.name));
        };
        listing.warn = [&](std::string_view text) { words.emplace_back(text); };
        const std::string text = ListingText(boot, options, listing);
        EXPECT_EQ(heard, c.expected);
        // The word texts are compared only where a case lists them. The capped case is checked
        // only by count, on the next check.
        if (!c.words.empty()) {
            EXPECT_EQ(words, c.words);
        }
        // Each structured warning must also arrive as exactly one text message.
        EXPECT_EQ(words.size(), heard.size());
        // Nobody listening changes nothing.
        EXPECT_EQ(ListingText(boot, options), text);
    }
}

// The program is run with RIDURU_SOURCE_DIR as its directory, so the relative sample paths in args
// resolve there. The output is returned even on a bad status, so the comparison still reports
// differences.
std::string ProgramOutput(const std::vector<std::string>& args)
{
    const riduru_test::Outcome outcome = riduru_test::RunRiduru(args, RIDURU_SOURCE_DIR);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
}

// The listing, byte for byte the program's, also from a window of the file
// as the program reads it.
TEST(MakeListing, IsTheProgramsOutput)
{
    // Each public call below is paired with the command line that asks the program for the same
    // listing.
    const std::vector<std::uint8_t> boot = Sample("r3000-boot.bin");
    // Only the output format differs from the defaults; the JSON-lines listing is compared with
    // the program's --format=jsonl run.
    ListingOptions json;
    json.format = OutputFormat::JsonLines;
    EXPECT_EQ(ListingText(boot, Options(Core::R3000, 0xBFC00000)),
              ProgramOutput({"s", "samples/r3000-boot.bin", "c", "R3000", "b", "0xBFC00000"}));
    EXPECT_EQ(ListingText(boot, Options(Core::R3000, 0, 0, 0, ByteOrder::Little, DecodeMode::Complete), json),
              ProgramOutput({"s", "samples/r3000-boot.bin", "c", "R3000", "--endian=little", "--complete",
                             "--format=jsonl"}));

    const std::vector<std::uint8_t> gpu = Sample("jaguar-gpu.bin");
    // The range runs from file offset 0x10 to 0x40. windowOffset says the bytes handed over begin
    // at file offset 0x10, and fileSize gives the whole file's length.
    DecodeOptions window = Options(Core::JaguarGpu, 0xF03000, 0x10, 0x40);
    window.windowOffset = 0x10;
    window.fileSize = static_cast<std::int64_t>(gpu.size());
    ListingOptions offsetFirst;
    offsetFirst.offsetFirst = true;
    // For a file of at least 0x45 bytes, this slice covers file offsets 0x10 to 0x44, which is
    // 0x35 bytes, and its index 0 is file offset 0x10.
    const std::span<const std::uint8_t> loaded = std::span(gpu).subspan(0x10, std::min<std::size_t>(gpu.size(), 0x45) - 0x10);
    // The trailing "O" argument is matched with offsetFirst set in the listing options.
    EXPECT_EQ(ListingText(loaded, window, offsetFirst),
              ProgramOutput({"s", "samples/jaguar-gpu.bin", "c", "JRISCG", "b", "0xF03000", "S", "0x10", "E", "0x40", "O"}));

    const std::vector<std::uint8_t> cart = Sample("jaguar-cart.bin");
    ListingOptions hunt;
    // Hunt mode on the cartridge image is matched with the program's "H" run, at base 0.
    hunt.mode = ListingMode::Hunt;
    EXPECT_EQ(ListingText(cart, Options(Core::JaguarGpu, 0), hunt),
              ProgramOutput({"s", "samples/jaguar-cart.bin", "c", "JRISCG", "H"}));
}

// A sink takes the text in pieces; on every core they make the same text.
TEST(MakeListing, PiecesOnEveryThreadMakeOneText)
{
    // The sink counts its writes and joins their text, so both the splitting and the result can be
    // checked.
    struct Pieces : ListingSink {
        void Write(std::string_view text) override
        {
            ++count;
            all.append(text);
        }
        std::size_t count = 0;
        std::string all;
    };
    // One MiB of random bytes from seed 7, large enough that the listing arrives in more than one
    // piece.
    const std::vector<std::uint8_t> image = RandomBytes(std::size_t{1} << 20, 7);
    ListingOptions one;
    one.threads = 1;
    ListingOptions two;
    two.threads = 2;
    Pieces pieces;
    // The two-thread listing goes to the sink; the next checks require more than one write and the
    // same text as one thread gives in a single string.
    MakeListing(image, Options(Core::R3000, 0x80000000), two, pieces);
    EXPECT_GT(pieces.count, 1u);
    EXPECT_EQ(pieces.all, ListingText(image, Options(Core::R3000, 0x80000000), one));
}

// A name of the longest length accepted, on a line and on the target of a
// branch, a jump or a MOVEI: the walk's instructions and every listing hold it
// whole, and the assembler spelling of each instruction is its source line's.
TEST(Names, OfTheLongestLengthAreWrittenWhole)
{
    struct Case {
        const char* sample;
        Core core;
        std::uint32_t base;
        std::uint32_t named;   // a target
        std::uint32_t source;  // an instruction that names it
    };
    const Case cases[] = {{"r3000-boot.bin", Core::R3000, 0xBFC00000, 0xBFC0005C, 0xBFC00038},
                          {"jaguar-gpu.bin", Core::JaguarGpu, 0xF03000, 0xF03010, 0xF0301A},
                          {"jaguar-gpu.bin", Core::JaguarGpu, 0xF03000, 0xF03030, 0xF03026}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // The name is 65535 characters, an "n" and 65534 x's. That is the longest length the
        // checks in AreReadAndCheckedAsTheProgramReadsThem accept, and it starts with a letter.
        const std::string name = "n" + std::string(65534, 'x');
        Names names;
        const NamedAddress named[] = {{c.named, name}};
        // The names are added under the source name "test".
        names.AddYielding("test", named);
        // Confirms the name is stored whole before any listing uses it.
        ASSERT_EQ(names.NameOf(c.named), name);
        const std::vector<std::uint8_t> bytes = Sample(c.sample);
        DecodeOptions options = Options(c.core, c.base);
        options.names = &names;
        options.machine = c.core == Core::R3000 ? MachineNames::None : MachineNames::Jaguar;  // MOVEI values by name
        ListingOptions asmListing;
        asmListing.format = OutputFormat::Assembler;
        const std::string source = ListingText(bytes, options, asmListing);
        // A label is written in the source as a line of its own, ending with a colon.
        EXPECT_NE(source.find("\n" + name + ":\n"), std::string::npos);
        const Disassembler disassembler(bytes, options);
        bool seen = false;
        for (const DecodedInstruction& instruction : disassembler) {
            // Only the named address's label is checked; the other labels are compared with
            // themselves.
            EXPECT_EQ(instruction.label, instruction.address == c.named ? name : instruction.label);
            if (instruction.assembler) {
                // Every spelt instruction, including the one carrying the long name, must appear
                // in the source listing verbatim.
                const std::string line = "\t" + instruction.assembler->mnemonic + "\t" + instruction.assembler->operands;
                // The failure message is cut to 100 characters, so a miss does not print the whole
                // 65535-character name.
                EXPECT_NE(source.find(line), std::string::npos) << line.substr(0, 100);
            }
            // The instruction that refers to the target must carry the name both as its target
            // label and inside its assembler operands.
            if (instruction.address == c.source) {
                seen = true;
                EXPECT_EQ(instruction.targetLabel, name);
                ASSERT_TRUE(instruction.assembler.has_value());
                EXPECT_NE(instruction.assembler->operands.find(name), std::string::npos);
            }
        }
        EXPECT_TRUE(seen);
        ListingOptions json;
        json.format = OutputFormat::JsonLines;
        // The JSON-lines listing must hold the name in a label field, and the text listing must
        // hold it as "name:" followed by a tab.
        EXPECT_NE(ListingText(bytes, options, json).find("\"label\":\"" + name + "\""), std::string::npos);
        EXPECT_NE(ListingText(bytes, options).find(name + ":\t"), std::string::npos);
    }
}

// Size is how many bytes of a 16-byte zero buffer are handed over. Message is a fragment that must
// occur in the error's text.
struct Refusal {
    const char* what;
    std::size_t size;
    DecodeOptions decode;
    ListingOptions listing;
    ErrorKind kind;
    const char* message;
};

// Each refusal must throw an Error of the listed kind, with the fragment somewhere in what().
TEST(Options, RefusedWithTheirReason)
{
    // Builds default options with one change applied, so each row states only the option it
    // breaks.
    const auto with = [](auto change) {
        DecodeOptions options;
        change(options);
        return options;
    };
    const auto listing = [](auto change) {
        ListingOptions options;
        change(options);
        return options;
    };
    // Every row hands over 8 bytes. In the window row, the message's range runs from 0 to 16: with
    // the end offset left at 0, the range runs to fileSize. The 8 bytes placed at offset 4
    // therefore cannot hold offsets 0 to 3.
    const Refusal refusals[] = {
        {"little-endian Jaguar", 8, with([](DecodeOptions& o) { o.core = Core::JaguarDsp, o.byteOrder = ByteOrder::Little; }),
         {}, ErrorKind::InvalidArgument, "core JRISCD reads big-endian code only"},
        {"unknown core", 8, with([](DecodeOptions& o) { o.core = static_cast<Core>(9); }), {},
         ErrorKind::InvalidArgument, "is none of R3000, JRISCG, JRISCD"},
        {"negative start", 8, with([](DecodeOptions& o) { o.startOffset = -2; }), {}, ErrorKind::OutOfRange,
         "start offset -2 is negative"},
        {"start beyond the file", 8, with([](DecodeOptions& o) { o.startOffset = 9; }), {}, ErrorKind::OutOfRange,
         "start offset 9 lies beyond the end of the file (8 bytes)"},
        {"end before start", 8, with([](DecodeOptions& o) { o.startOffset = 4, o.endOffset = 4; }), {},
         ErrorKind::InvalidArgument, "end offset 4 is not beyond the start offset 4"},
        {"window short of the range", 8, with([](DecodeOptions& o) { o.windowOffset = 4, o.fileSize = 16; }), {},
         ErrorKind::OutOfRange, "do not hold the range's bytes, 0 to 16"},
        {"window past the file", 8, with([](DecodeOptions& o) { o.fileSize = 4; }), {}, ErrorKind::OutOfRange,
         "past the end of the file (4 bytes)"},
        {"regions on the R3000", 8, {}, listing([](ListingOptions& o) { o.mode = ListingMode::Regions; }),
         ErrorKind::InvalidArgument, "core R3000 has no region finder"},
        {"a hunt as source", 8, with([](DecodeOptions& o) { o.core = Core::JaguarGpu; }),
         listing([](ListingOptions& o) { o.mode = ListingMode::Hunt, o.format = OutputFormat::Assembler; }),
         ErrorKind::InvalidArgument, "not as assembler source"},
    };
    const std::vector<std::uint8_t> bytes(16, 0);
    for (const Refusal& refusal : refusals) {
        try {
            // Any row that returns without throwing is reported as a failure by name.
            ListingText(std::span(bytes).first(refusal.size), refusal.decode, refusal.listing);
            ADD_FAILURE() << refusal.what << ": not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.Kind(), refusal.kind) << refusal.what;
            EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos)
                << refusal.what << ": " << error.what();
        }
    }
    // Core names are matched exactly: "r3000" is refused, while "R3000" is accepted in the next
    // test.
    EXPECT_THROW(CoreNamed("r3000"), Error);
    EXPECT_EQ(CoreNamed("JRISCD"), Core::JaguarDsp);
}

// The public cores are the rows of the core table, in its order.
TEST(Cores, EachIsItsRowOfTheCoreTable)
{
    // One row per public core: its name, family and instruction width in bytes.
    const struct {
        Core core;
        std::string_view name;
        CoreFamily family;
        unsigned width;
    } expected[] = {{Core::R3000, "R3000", CoreFamily::Mips, 4},
                    {Core::JaguarGpu, "JRISCG", CoreFamily::Jaguar, 2},
                    {Core::JaguarDsp, "JRISCD", CoreFamily::Jaguar, 2}};
    // The table must have exactly these three rows, in this order.
    ASSERT_EQ(Cores().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const CoreInfo& info = Cores()[i];
        EXPECT_EQ(info.core, expected[i].core);
        EXPECT_EQ(info.name, expected[i].name);
        EXPECT_EQ(info.family, expected[i].family);
        EXPECT_EQ(info.width, expected[i].width);
        EXPECT_EQ(CoreNamed(expected[i].name), expected[i].core);
        EXPECT_EQ(DescribeCore(expected[i].core).name, expected[i].name);
    }
    // Casting the row count, 3, to Core names no row, and DescribeCore must refuse it.
    EXPECT_THROW(DescribeCore(static_cast<Core>(std::size(expected))), Error);
}

// Inputs of every length up to 8, each in a heap block of exactly its size
// (AddressSanitizer sees a read past it), in every mode and format, and in a
// window of a larger file.
TEST(Disassembler, ShortInputsReadNothingOutside)
{
    // Four modes: R3000 big-endian Classic, R3000 little-endian Complete, and each Jaguar core.
    const DecodeOptions modes[] = {
        Options(Core::R3000, 0x1000), Options(Core::R3000, 0, 0, 0, ByteOrder::Little, DecodeMode::Complete),
        Options(Core::JaguarGpu, 0x1000), Options(Core::JaguarDsp, 0)};
    // Every size from 0 to 8 bytes, each with its own seed.
    for (std::size_t size = 0; size <= 8; ++size) {
        const std::vector<std::uint8_t> random = RandomBytes(size, static_cast<unsigned>(size));
        // A heap block of exactly size bytes, so even a one-byte read past the input lands outside
        // the allocation.
        const auto block = std::make_unique<std::uint8_t[]>(size);
        std::copy(random.begin(), random.end(), block.get());
        const std::span<const std::uint8_t> bytes(block.get(), size);
        for (const DecodeOptions& options : modes) {
            const Disassembler disassembler(bytes, options);
            for (std::size_t offset = 0; offset < size; ++offset) {
                const DecodedInstruction instruction = disassembler.Decode(static_cast<std::int64_t>(offset));
                // An incomplete instruction shows what is left, at most 8 bytes; a complete one
                // shows its full size. For example, with 3 bytes at offset 1, an incomplete decode
                // shows min(2, 8) = 2 bytes.
                const std::size_t shown = instruction.Incomplete() ? std::min<std::size_t>(size - offset, 8) : instruction.size;
                EXPECT_TRUE(std::equal(instruction.Bytes().begin(), instruction.Bytes().end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(offset + shown)));
                EXPECT_EQ(instruction.Bytes().size(), shown);
            }
            // The offset equal to the size is the first offset past the input, and decoding it
            // must throw.
            EXPECT_THROW(disassembler.Decode(static_cast<std::int64_t>(size)), Error);
            // The walk must cover every byte exactly once, counting a trailing incomplete
            // instruction by the bytes it shows.
            std::int64_t walked = 0;
            for (const DecodedInstruction& instruction : disassembler) {
                walked += instruction.Incomplete() ? static_cast<std::int64_t>(instruction.Bytes().size()) : instruction.size;
            }
            EXPECT_EQ(walked, static_cast<std::int64_t>(size));
            for (const OutputFormat format : {OutputFormat::Text, OutputFormat::JsonLines, OutputFormat::Assembler}) {
                ListingOptions listing;
                listing.format = format;
                const std::string text = ListingText(bytes, options, listing);
                // Any non-empty input must produce some text in every format.
                EXPECT_TRUE(size == 0 || !text.empty());
            }
            // The same bytes as a window at offset 100 of a file of 120 bytes.
            DecodeOptions window = options;
            // The window's first byte, at offset 100, must decode as offset 0 does without a
            // window. Offset 99 lies before the window.
            window.windowOffset = 100;
            window.startOffset = 100;
            window.endOffset = static_cast<std::int64_t>(100 + size);
            window.fileSize = static_cast<std::int64_t>(100 + size);
            if (size != 0) {
                const DecodedInstruction inWindow = Disassembler(bytes, window).Decode(100);
                const DecodedInstruction alone = disassembler.Decode(0);
                EXPECT_EQ(inWindow.mnemonic, alone.mnemonic);
                EXPECT_TRUE(std::ranges::equal(inWindow.Bytes(), alone.Bytes()));
                EXPECT_THROW(Disassembler(bytes, window).Decode(99), Error);
            }
        }
    }
}

// Threads decoding with one new disassembler at once (the first of them
// finds the labels) get what one thread gets.
TEST(Disassembler, ThreadsShareOne)
{
    // 64 KiB of random bytes decoded at base 0x80000000 by a single walk first, as the reference.
    const std::vector<std::uint8_t> image = RandomBytes(1 << 16, 3);
    const DecodeOptions options = Options(Core::R3000, 0x80000000);
    std::vector<std::string> alone;
    for (const DecodedInstruction& instruction : Disassembler(image, options)) {
        alone.push_back(instruction.label + instruction.operandsText + instruction.comment);
    }
    // A fresh disassembler, so its first use happens concurrently across the threads.
    const Disassembler shared(image, options);
    std::vector<std::vector<std::string>> seen(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t) {
            threads.emplace_back([&shared, &seen, t] {
                // The offsets step by the R3000's 4-byte width, matching the offsets of the
                // reference walk.
                for (std::int64_t offset = 0; offset < shared.EndOffset(); offset += 4) {
                    const DecodedInstruction instruction = shared.Decode(offset);
                    // Each thread writes only its own vector, so the threads share nothing but the
                    // disassembler.
                    seen[t].push_back(instruction.label + instruction.operandsText + instruction.comment);
                }
            });
        }
    }
    for (const std::vector<std::string>& texts : seen) {
        EXPECT_EQ(texts, alone);
    }
}

// Symbol files read through the library are read as the program reads them,
// refused with its very messages; names a program gives are checked as a
// symbol file's are, and a bad one adds none of them.
TEST(Names, AreReadAndCheckedAsTheProgramReadsThem)
{
    // A temporary directory holds a named pipe and two symbol files for the refusals.
    const std::filesystem::path dir = riduru_test::MakeTempDir();
    // A FIFO exists as a path but is not a regular file, so loading it must be refused without
    // reading it.
    ASSERT_EQ(::mkfifo((dir / "fifo.sym").c_str(), 0600), 0);
    riduru_test::WriteFile(dir / "bad.sym", std::string_view("BFC00000 start\nBFC00004 my-func\n"));
    riduru_test::WriteFile(dir / "good.sym", std::string_view("BFC00000 start\n"));
    struct Refusal {
        std::string file;
        ErrorKind kind;
        std::string message;
    };
    // /proc/self/status reports a size of 0 yet has content. The last path carries a NUL byte,
    // which the message must show as \x00.
    const Refusal refusals[] = {
        {(dir / "missing.sym").string(), ErrorKind::Unreadable, "No such file or directory"},
        {(dir / "fifo.sym").string(), ErrorKind::Unreadable, "is not a regular file"},
        {"/dev/zero", ErrorKind::Unreadable, "symbol file '/dev/zero' is not a regular file"},
        {"/proc/self/status", ErrorKind::Unreadable, "holds more than the 0 bytes its size says"},
        {(dir / "bad.sym").string(), ErrorKind::InvalidArgument, "bad.sym:2: the name \"my-func\""},
        {(dir / "good.sym").string() + std::string(1, '\0'), ErrorKind::InvalidArgument, "good.sym\\x00'"},
    };
    for (const Refusal& refusal : refusals) {
        Names names;
        try {
            names.LoadSymbolFile(refusal.file);
            ADD_FAILURE() << refusal.file << ": not refused";
            continue;
        } catch (const Error& error) {
            EXPECT_EQ(error.Kind(), refusal.kind) << refusal.file;
            EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos) << error.what();
            // A path containing a NUL cannot be passed to the program as an argument, so only the
            // other refusals are compared with the program's own error.
            if (refusal.file.find('\0') == std::string::npos) {
                const auto outcome = riduru_test::RunRiduru(
                    {"s", std::string(RIDURU_SOURCE_DIR) + "/samples/r3000-boot.bin", "c", "R3000",
                     "--symbols=" + refusal.file}, dir);
                EXPECT_EQ(outcome.status, 1);
                // The program must exit with status 1 and print the same message, prefixed with
                // "riduru: ".
                EXPECT_EQ(outcome.err, "riduru: " + std::string(error.what()) + "\n");
            }
        }
    }
    // Loads the valid file into a fresh Names, so it holds exactly one name before AddChecked is
    // tried.
    Names names;
    names.LoadSymbolFile((dir / "good.sym").string());
    EXPECT_EQ(names.NameOf(0xBFC00000), "start");

    // 65536 characters, one more than the longest name accepted.
    const std::string longest(65536, 'a');
    const std::pair<std::string, std::string> badNames[] = {
        {"a b", "names:2: the name \"a b\" is not a valid assembler symbol: byte 0x20 is not"},
        {"", "names:2: no name"},
        {std::string("a\0b", 3), "names:2: the name \"a\\x00b\" is not a valid assembler symbol"},
        {"9lives", "names:2: the name \"9lives\" is not a valid assembler symbol: it starts with a digit"},
        {longest, "is longer than 65535 characters"},
    };
    for (const auto& [bad, message] : badNames) {
        // Each batch pairs a valid name with a bad one, so a partial add would be visible in the
        // count.
        const NamedAddress given[] = {{0xBFC00004, "fine"}, {0xBFC00008, bad}};
        try {
            names.AddChecked("names", given);
            ADD_FAILURE() << message << ": not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.Kind(), ErrorKind::InvalidArgument);
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
        // The count stays at 1, because a batch holding one bad name adds none of its names, not
        // even "fine".
        EXPECT_EQ(names.Count(), 1u);
    }
    // Good names yield to those of the file, as AddYielding's do.
    const NamedAddress given[] = {{0xBFC00000, "other"}, {0xBFC00004, "fine"}};
    names.AddChecked("names", given);
    EXPECT_EQ(names.NameOf(0xBFC00000), "start");
    EXPECT_EQ(names.NameOf(0xBFC00004), "fine");
    // Removes the FIFO and the symbol files together with the directory.
    std::filesystem::remove_all(dir);
}

// The regions are those the hunt lists.
TEST(Regions, AreTheHuntsRegions)
{
    // The expected JSON lines are built from FindJaguarRegions directly, one per region, with the
    // variant shown by its name.
    const std::vector<std::uint8_t> cart = Sample("jaguar-cart.bin");
    ListingOptions regions;
    regions.mode = ListingMode::Regions;
    regions.format = OutputFormat::JsonLines;
    std::string expected;
    for (const JaguarRegion& region : FindJaguarRegions(cart)) {
        char line[128];
        std::snprintf(line, sizeof line, "{\"start\":%lld,\"end\":%lld,\"variant\":\"%s\",\"confidence\":%d}\n",
                      static_cast<long long>(region.start), static_cast<long long>(region.end),
                      std::string(VariantName(region.variant)).c_str(), region.confidence);
        expected += line;
    }
    // Guards against an empty region list, which would make the comparison pass trivially.
    EXPECT_FALSE(expected.empty());
    // The Regions listing at base 0 must be byte for byte the lines built from FindJaguarRegions.
    EXPECT_EQ(ListingText(cart, Options(Core::JaguarGpu, 0), regions), expected);
    RegionSearch search;
    // A minimum confidence of 101 must be refused with an Error rather than yielding an empty
    // list.
    search.minimumConfidence = 101;
    EXPECT_THROW(FindJaguarRegions(cart, search), Error);
}

}  // namespace
