// PS-X EXE and ELF executables through the real binary: the compiled sample
// in both, what the options do with them, and each kind of bad file.
#include <elf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JsonReader.h"
#include "TestElf.h"
#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

// The samples are read from the source tree named at build time, so these tests check the
// committed files themselves.
const fs::path kSamples = fs::path(RIDURU_SOURCE_DIR) / "samples";

constexpr std::uint32_t kTAddr = 0x80010000;
// The entry is 0x310 bytes into the code, so behind the 0x800-byte header it sits at file offset
// 0xB10, the offset the listings show for it.
constexpr std::uint32_t kPc0 = 0x80010310;  // sample_main
// The header fills one 2 KiB block; the code starts at this file offset and is padded to a
// multiple of it.
constexpr std::size_t kHeaderSize = 0x800;

// Writes value low byte first into the four bytes from at; at() throws rather than growing the
// vector, so the file must already be sized.
void PutLittle32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The compiled sample as a PS-X EXE: its words little-endian, padded to
// whole 2 KiB blocks, behind a header that loads them at t_addr and enters
// them at sample_main. tSize 0: the padded code's size.
std::vector<std::uint8_t> CompiledSampleExe(std::uint32_t tAddr = kTAddr, std::uint32_t tSize = 0)
{
    // The raw sample holds its words most significant byte first; each whole word is reversed
    // below into little-endian order.
    const std::vector<std::uint8_t> big = ReadFileBytes(kSamples / "r3000-compiled.bin");
    std::vector<std::uint8_t> code(big.size());
    // The bound i + 4 <= size skips a trailing partial word, whose bytes stay zero because code
    // starts value-initialized.
    for (std::size_t i = 0; i + 4 <= big.size(); i += 4) {
        for (std::size_t j = 0; j < 4; ++j) {
            code[i + j] = big[i + 3 - j];
        }
    }
    // Rounds up to a whole block: 0x7F0 bytes become 0x800, exactly 0x800 stays 0x800, and an
    // empty sample stays empty.
    code.resize((code.size() + kHeaderSize - 1) / kHeaderSize * kHeaderSize);
    // Zero-filled, so every header field not written below reads 0, as kHeaderLine expects for
    // gp0, d_addr, d_size, b_addr, b_size and s_size.
    std::vector<std::uint8_t> file(kHeaderSize + code.size());
    // Only the eight magic characters are copied; the byte after them stays zero.
    const std::string_view magic = "PS-X EXE";
    std::copy(magic.begin(), magic.end(), file.begin());
    PutLittle32(file, 0x10, kPc0);
    PutLittle32(file, 0x18, tAddr);
    // Any nonzero tSize is written as given even when it disagrees with the code present, which
    // the address-space and short-file cases rely on; a t_size of 0 has to be patched in
    // afterwards.
    PutLittle32(file, 0x1C, tSize != 0 ? tSize : static_cast<std::uint32_t>(code.size()));
    PutLittle32(file, 0x30, 0x801FFFF0);  // s_addr
    std::copy(code.begin(), code.end(), file.begin() + kHeaderSize);
    return file;
}

// A file of two code sections, .boot below .text, with a function in each.
input_test::TestElf TwoSections()
{
    input_test::TestElf elf;
    // The entry is main's address, which the header line of the two-section tests reports.
    elf.entry = 0x80010000;
    elf.sections.push_back({".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80010000,
                            Words32({0x0C004002, 0x00000000, 0x03E00008, 0x00000000})});  // jal 0x80010008; nop; jr ra; nop
    // .boot is added second but lies lower, so any listing in address order puts it before .text.
    elf.sections.push_back({".boot", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80001000,
                            Words32({0x08004000, 0x00000000})});  // j main; nop
    // The trailing 1 and 2 match the section numbers the refusal messages give .text and .boot.
    elf.AddSymbols({{"main", 0x80010000, 16, STT_FUNC, 1}, {"reset", 0x80001000, 8, STT_FUNC, 2}});
    return elf;
}

// Each test gets a fresh directory, removed afterwards; tests write into it and pass names
// relative to it, such as "sample.exe".
class Executables : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Run(const std::vector<std::string>& args) { return RunRiduru(args, dir); }

    fs::path dir;
};

// The exact standard-error line for CompiledSampleExe() with its defaults: pc0 and t_addr from the
// constants, t_size one padded block, the fixed s_addr, and zero for every field left unwritten.
constexpr const char* kHeaderLine =
    "riduru: PS-X EXE header: pc0 0x80010310, gp0 0x00000000, t_addr 0x80010000, t_size 0x00000800, d_addr "
    "0x00000000, d_size 0x00000000, b_addr 0x00000000, b_size 0x00000000, s_addr 0x801ffff0, s_size 0x00000000\n";

}  // namespace

// The sample committed as a PS-X EXE is the one these tests write.
TEST_F(Executables, TheSamplePsxExeIsTheCompiledSample)
{
    // Byte equality ties the committed file to this generator, so a change to the padding or the
    // header fails here first.
    EXPECT_EQ(ReadFileBytes(kSamples / "r3000-compiled.exe"), CompiledSampleExe());
}

// Read as a PS-X EXE, the file lists as its code does read raw from 0x800 at
// t_addr, little-endian: the same lines, but for the entry point's label;
// the header is said once, on standard error, or in JSON lines as an object
// of its own before the code.
TEST_F(Executables, APsxExeListsAsItsCodeAtTAddr)
{
    WriteFile(dir / "sample.exe", CompiledSampleExe());
    // Detection and the explicit input kind must give the same listing and header line.
    for (const char* input : {"--input=auto", "--input=psx-exe"}) {
        SCOPED_TRACE(input);
        const Outcome exe = Run({"s", "sample.exe", "c", "R3000", "--complete", input});
        // The reference run skips the header with S 0x800, places the code with b at t_addr and
        // reads it little-endian, so only the entry label and the header line should differ.
        const Outcome raw =
            Run({"s", "sample.exe", "c", "R3000", "--complete", "b", "0x80010000", "S", "0x800", "--endian=little"});
        EXPECT_EQ(exe.status, 0);
        EXPECT_EQ(exe.err, kHeaderLine);
        EXPECT_EQ(raw.err, "");
        const std::vector<std::string> exeLines = Lines(exe.out);
        const std::vector<std::string> rawLines = Lines(raw.out);
        ASSERT_EQ(exeLines.size(), rawLines.size());
        // One padded block of 0x800 bytes is 512 words, one line each.
        ASSERT_EQ(exeLines.size(), 0x800u / 4);
        std::size_t entries = 0;
        for (std::size_t i = 0; i < exeLines.size(); ++i) {
            // The entry's line is found by its address and file offset 0xB10, that is 0x800 of
            // header plus 0x310.
            if (rawLines[i].find("; 80010310 (00000b10)") != std::string::npos) {
                // The label column: "entry:" and a tab where the raw line has three.
                ASSERT_TRUE(rawLines[i].starts_with("\t\t\t")) << Visible(rawLines[i]);
                // substr(3) drops the raw line's three tabs, which "entry:" and one tab replace.
                EXPECT_EQ(exeLines[i], "entry:\t" + rawLines[i].substr(3));
                ++entries;
            } else {
                EXPECT_EQ(exeLines[i], rawLines[i]);
            }
        }
        // Exactly one line may carry the entry label.
        EXPECT_EQ(entries, 1u);
    }

    const Outcome json = Run({"s", "sample.exe", "c", "R3000", "--input=auto", "--format=jsonl"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    const std::vector<Json> objects = Objects(json.out);
    // A header object and a section object come before the 512 instruction objects.
    ASSERT_EQ(objects.size(), 2 + 0x800u / 4);
    const Json& header = objects[0]["header"];
    // order checks the sequence of keys in the header object, not only that they are present.
    EXPECT_EQ(header.order, (std::vector<std::string>{"input", "pc0", "gp0", "t_addr", "t_size", "d_addr", "d_size",
                                                      "b_addr", "b_size", "s_addr", "s_size"}));
    EXPECT_EQ(header["input"].text, "psx-exe");
    EXPECT_EQ(header["pc0"].text, "0x80010310");
    EXPECT_EQ(header["t_addr"].text, "0x80010000");
    EXPECT_EQ(header["t_size"].text, "0x00000800");
    // The PS-X EXE's code is reported as section "text", without the dot an ELF section name has.
    EXPECT_EQ(objects[1]["section"].text, "text");
    EXPECT_EQ(objects[1]["offset"].number, 0x800u);
    EXPECT_EQ(objects[1]["address"].number, kTAddr);
    EXPECT_EQ(objects[1]["size"].number, 0x800u);
    EXPECT_EQ(objects[2]["address"].number, kTAddr);
    EXPECT_EQ(objects[2]["bytes"].text, "0180023c");  // lui v0,0x8001, little-endian
    // The entry's index is 2 + (0x80010310 - 0x80010000) / 4 = 2 + 196 = 198.
    EXPECT_EQ(objects[2 + (kPc0 - kTAddr) / 4]["label"].text, "entry");
}

// S and E choose a window of file offsets inside the code; b moves the code
// with a warning; a symbol file's name for the entry point wins.
TEST_F(Executables, OptionsWithAPsxExe)
{
    WriteFile(dir / "sample.exe", CompiledSampleExe());
    WriteFile(dir / "names.sym", std::string_view("80010310 sample_main\n"));
    struct Case {
        std::vector<std::string> args;
        const char* first;  // the first line of the listing
        std::size_t lines;
        const char* err;    // after the header line
    };
    // S 0xB10 to E 0xB18 lists two words from the entry; the 0x900 window leaves the entry out, so
    // its name warns; the symbol file renames the entry; b 0x80020000 moves the code so that
    // 0x80010310 falls outside the one word E 0x804 keeps.
    const Case cases[] = {
        {{"S", "0xB10", "E", "0xB18"},
         "entry:\tLUI\t\t\tR3, $8001\t\t\t; 80010310 (00000b10)\t Load Upper R3 = $8001",
         2,
         ""},
        {{"S", "0x900", "E", "0x908"},
         "\t\t\tNOP\t\t\t\t\t\t\t\t\t\t\t; 80010100 (00000900)\t ",
         2,
         "riduru: warning: 1 name lies outside the listed range: it names no line, only what refers to it\n"},
        {{"--symbols=names.sym", "S", "0xB10", "E", "0xB14"},
         "sample_main:\tLUI\t\t\tR3, $8001\t\t; 80010310 (00000b10)\t Load Upper R3 = $8001",
         1,
         ""},
        {{"b", "0x80020000", "E", "0x804"},
         "\t\t\tLUI\t\t\tR2, $8001\t\t; 80020000 (00000800)\t Load Upper R2 = $8001",
         1,
         "riduru: warning: 1 name lies outside the listed range: it names no line, only what refers to it\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"s", "sample.exe", "c", "R3000", "--input=auto"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // args[5] and args[6] are the case's first two options, enough to tell the cases apart in
        // a failure.
        SCOPED_TRACE(args[5] + " " + args[6]);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0);
        const std::vector<std::string> lines = Lines(outcome.out);
        ASSERT_EQ(lines.size(), c.lines) << Visible(outcome.out);
        EXPECT_EQ(lines[0], c.first) << Visible(lines[0]);
        // Only a case starting with b expects the warning about moving the code, which comes
        // before the header line.
        const std::string moved = c.args[0] == "b" ? "riduru: warning: b 0x80020000 is used in place of the address the "
                                                     "file's header gives, 0x80010000\n"
                                                   : "";
        // Standard error holds the move warning if any, then the header line, then the case's own
        // warning.
        EXPECT_EQ(outcome.err, moved + kHeaderLine + c.err);
    }
}

// The compiled sample's ELF: its code section at its address, in its byte
// order, each function's first line and each call to it by the function's
// name. A symbol file given as well wins where the two disagree.
TEST_F(Executables, TheCompiledSamplesElfNamesItsFunctions)
{
    const std::string elf = (kSamples / "r3000-compiled.elf").string();
    // at() throws for a JAL target missing from this map, so every call in the listing must land
    // on one of these starts.
    const std::map<std::uint64_t, std::string> functions = {
        {0x80010000, "step"},         {0x80010090, "magnitude_squared"}, {0x800100B0, "statistics"},
        {0x8001015C, "to_fixed"},     {0x800101A8, "from_fixed"},        {0x800101C8, "widen"},
        {0x800101D0, "narrow"},       {0x800101D8, "absolute"},          {0x8001020C, "unordered"},
        {0x80010250, "hash"},         {0x800102B0, "signed_shift"},      {0x800102B8, "product"},
        {0x800102CC, "quotient"},     {0x800102E8, "unsigned_quotient"}, {0x80010300, "system_call"},
        {0x80010310, "sample_main"},
    };
    const Outcome json = Run({"s", elf, "c", "R3000", "--input=auto", "--complete", "--format=jsonl"});
    // Assert, not expect, since everything after parses this output.
    ASSERT_EQ(json.status, 0) << json.err;
    // _gp and the end of the data (__bss_start, _edata, ... for one address).
    EXPECT_EQ(json.err, "riduru: warning: 2 names lie outside the listed range: they name no line, only what refers "
                        "to them\n");
    const std::vector<Json> objects = Objects(json.out);
    // At least the header and section objects must be present before the line loop reads from
    // index 2.
    ASSERT_GE(objects.size(), 2u);
    EXPECT_EQ(objects[0]["header"]["input"].text, "elf");
    EXPECT_EQ(objects[0]["header"]["type"].text, "EXEC");
    EXPECT_EQ(objects[0]["header"]["entry"].text, "0x80010310");
    EXPECT_EQ(objects[1]["section"].text, ".text");
    EXPECT_EQ(objects[1]["address"].number, 0x80010000u);
    // The section's bytes are the raw sample's, which objcopy took from it.
    std::string bytes;
    std::size_t named = 0;
    std::size_t calls = 0;
    // Index 2 skips the header and section objects.
    for (std::size_t i = 2; i < objects.size(); ++i) {
        const Json& line = objects[i];
        // Each line's bytes are appended in listing order, to be compared with the raw sample as a
        // whole.
        bytes += line["bytes"].text;
        const std::uint64_t address = line["address"].number;
        if (functions.count(address) != 0) {
            EXPECT_EQ(line["label"].text, functions.at(address));
            ++named;
        }
        if (line["mnemonic"].text == "JAL") {
            EXPECT_EQ(line["operands"].text, functions.at(line["target"]["address"].number));
            ++calls;
        }
    }
    EXPECT_EQ(named, functions.size());
    // The sample holds 16 JAL instructions, each shown by its target's name.
    EXPECT_EQ(calls, 16u);
    std::string expected;
    // Here the raw sample's bytes are compared in file order, with none of the word swapping
    // CompiledSampleExe applies.
    for (const std::uint8_t byte : ReadFileBytes(kSamples / "r3000-compiled.bin")) {
        char pair[3];
        // "%02x" writes two lowercase digits and a terminator, filling pair's three bytes.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        expected += pair;
    }
    EXPECT_EQ(bytes, expected);

    // E is a file offset: .text starts at file offset 0x10000, so E 0x10008 keeps two words; the
    // 17 names outside are the two from the full listing plus the 15 functions after step.
    const Outcome text = Run({"s", elf, "c", "R3000", "--input=elf", "E", "0x10008"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "riduru: ELF header: type EXEC, entry 0x80010310, flags 0x00001001\n"
                        "riduru: warning: 17 names lie outside the listed range: they name no line, only what refers "
                        "to them\n");
    EXPECT_EQ(Lines(text.out), (std::vector<std::string>{
                                   "; section .text: 8 bytes at 80010000 (file offset 00010000)",
                                   "step:\tLUI\t\t\tR2, $8001\t\t; 80010000 (00010000)\t Load Upper R2 = $8001",
                                   "\t\t\tMTC1\t\tR5, R[0]\t\t; 80010004 (00010004)\t Low word of R5 placed in "
                                   "general FP reg 0 ",
                               }))
        << Visible(text.out);

    // The file's name step goes to another line; its function there yields,
    // and the next of the ELF's names for the first line takes it.
    WriteFile(dir / "names.sym", std::string_view("80010090 step\n"));
    // E 0x10094 stops one word past 0x80010090, giving 0x94 / 4 = 37 lines after the header and
    // section objects.
    const Outcome both =
        Run({"s", elf, "c", "R3000", "--input=elf", "--symbols=names.sym", "--format=jsonl", "E", "0x10094"});
    EXPECT_EQ(both.status, 0);
    const std::vector<Json> lines = Objects(both.out);
    ASSERT_EQ(lines.size(), 2 + 0x94u / 4);
    // With step moved by the symbol file, the first line takes _ftext, another ELF name for
    // 0x80010000.
    EXPECT_EQ(lines[2]["label"].text, "_ftext");
    // Index 2 + 0x90 / 4 = 38 is address 0x80010090, where the symbol file put step.
    EXPECT_EQ(lines[2 + 0x90 / 4]["label"].text, "step");
}

// Every code section in address order, each after a line of its own, or the
// one --section names; source is written of one section only.
TEST_F(Executables, SectionsOfAnElf)
{
    WriteFile(dir / "two.elf", TwoSections().Build());
    const Outcome all = Run({"s", "two.elf", "c", "R3000", "--input=elf"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "riduru: ELF header: type EXEC, entry 0x80010000, flags 0x00001001\n");
    WriteFile(dir / "names.sym", std::string_view("80020000 table\n"));
    // 0x80020000 is in neither section, so the warning speaks of sections rather than of a range.
    const Outcome named = Run({"s", "two.elf", "c", "R3000", "--input=elf", "--symbols=names.sym"});
    EXPECT_EQ(named.err, "riduru: ELF header: type EXEC, entry 0x80010000, flags 0x00001001\n"
                         "riduru: warning: 1 name lies outside the listed sections: it names no line, only what "
                         "refers to it\n");
    const std::vector<std::string> lines = Lines(all.out);
    // Eight lines: a section line and two words for .boot, then a section line and four words for
    // .text.
    ASSERT_EQ(lines.size(), 8u) << Visible(all.out);
    EXPECT_TRUE(lines[0].starts_with("; section .boot: 8 bytes at 80001000 (file offset ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("reset:\tJ\t\t\tmain\t")) << Visible(lines[1]);
    EXPECT_TRUE(lines[3].starts_with("; section .text: 16 bytes at 80010000 (file offset ")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("main:\tJAL\t\t")) << Visible(lines[4]);

    const Outcome boot = Run({"s", "two.elf", "c", "R3000", "--input=auto", "--section=.boot"});
    EXPECT_EQ(boot.status, 0);
    // Naming .boot must give exactly the first three lines of the full listing, its section line
    // included.
    EXPECT_EQ(Lines(boot.out), std::vector<std::string>(lines.begin(), lines.begin() + 3));

    struct Refusal {
        std::vector<std::string> args;
        const char* err;
    };
    // .data is not a code section, asm output needs a single section, and raw input rejects
    // --section even though the file is an ELF.
    const Refusal refusals[] = {
        {{"--section=.data"}, "riduru: --section: the file has no code section '.data'; it has .boot, .text\n"},
        {{"--format=asm"},
         "riduru: --format=asm writes one section as source; name it with --section (the file has .boot, .text)\n"},
        {{"--input=raw", "--section=.text"},
         "riduru: --section names a section of an ELF file, and 'two.elf' is read as a raw image\n"},
    };
    for (const Refusal& refusal : refusals) {
        // Each refusal names an output file, which must not be created.
        std::vector<std::string> args = {"s", "two.elf", "c", "R3000", "--input=auto", "o", "listing.txt"};
        args.insert(args.end(), refusal.args.begin(), refusal.args.end());
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 1) << refusal.err;
        // ends_with allows a header line to be printed before the refusal.
        EXPECT_TRUE(outcome.err.ends_with(refusal.err)) << outcome.err;
        EXPECT_FALSE(fs::exists(dir / "listing.txt")) << refusal.err;
    }
    // With a section named, asm output succeeds and main's label stands on a line of its own.
    const Outcome source = Run({"s", "two.elf", "c", "R3000", "--format=asm", "--section=.text", "--input=elf"});
    EXPECT_EQ(source.status, 0);
    EXPECT_NE(source.out.find("\nmain:\n"), std::string::npos) << source.out;
}

// auto reads a file that is neither as a raw image, with a note; a Jaguar
// core refuses an executable.
TEST_F(Executables, AutoOnARawFileAndJaguarCores)
{
    // The boot sample is a raw image; detection must give the same listing as the default, adding
    // only a note.
    const std::string boot = (kSamples / "r3000-boot.bin").string();
    const Outcome raw = Run({"s", boot, "c", "R3000", "b", "0xBFC00000"});
    const Outcome detected = Run({"s", boot, "c", "R3000", "b", "0xBFC00000", "--input=auto"});
    EXPECT_EQ(detected.status, 0);
    EXPECT_EQ(detected.out, raw.out);
    EXPECT_EQ(detected.err, "riduru: note: '" + boot + "' is neither a PS-X EXE nor an ELF file: it is read as a raw "
                            "image\n");

    WriteFile(dir / "sample.exe", CompiledSampleExe());
    // The word "elf" selects the committed ELF sample below; kind is the phrase the refusal uses
    // for each file.
    for (const auto& [file, kind] : {std::pair{"sample.exe", "a PS-X EXE"}, std::pair{"elf", "an ELF file"}}) {
        for (const char* core : {"JRISCG", "JRISCD"}) {
            const std::string path = std::string_view(file) == "elf" ? (kSamples / "r3000-compiled.elf").string() : file;
            const Outcome outcome = Run({"s", path, "c", core, "--input=auto"});
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, std::string("riduru: core ") + core + " lists Jaguar RISC code, and " + kind +
                                       " holds MIPS code; use core R3000\n");
        }
    }
}

// Hostile files: a clear message, exit status 1, nothing written. A PS-X
// EXE whose t_size runs past the file is listed to its end, with a warning.
TEST_F(Executables, BadExecutablesAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        const char* err;  // after "riduru: 'bad' is not "
    };
    std::vector<Case> cases;
    const auto exe = CompiledSampleExe();
    // 0x100 bytes are 256 of the 2048-byte header.
    cases.push_back({"PS-X EXE header cut short", {exe.begin(), exe.begin() + 0x100},
                     "a PS-X EXE this run can read: PS-X EXE header cut short: the file has 256 of its 2048 bytes"});
    {
        auto zero = CompiledSampleExe();
        // t_size is patched after building because CompiledSampleExe reads a tSize of 0 as the
        // padded size.
        PutLittle32(zero, 0x1C, 0);
        cases.push_back({"PS-X EXE t_size 0", zero, "a PS-X EXE this run can read: PS-X EXE t_size is 0: no code to list"});
    }
    // 0xFFFFF000 + 0x2000 = 0x100001000, past 2^32.
    cases.push_back({"PS-X EXE code past the address space", CompiledSampleExe(0xFFFFF000, 0x2000),
                     "a PS-X EXE this run can read: PS-X EXE t_addr 0xfffff000 + t_size 0x00002000 runs past the "
                     "32-bit address space"});

    // An unchanged two-section file, copied for the byte patches below.
    const std::vector<std::uint8_t> sound = TwoSections().Build();
    // 40 bytes fall short of the 52 the header takes.
    cases.push_back({"ELF header cut short", {sound.begin(), sound.begin() + 40},
                     "an ELF file this run can read: ELF header cut short: the file has 40 of its 52 bytes"});
    {
        auto elf = TwoSections();
        // Only the machine changes, so the refusal can come from nothing else.
        elf.machine = EM_386;
        cases.push_back({"not MIPS", elf.Build(),
                         "an ELF file this run can read: an ELF file for x86 (machine 3), not MIPS: only 32-bit MIPS "
                         "files are read"});
    }
    {
        auto wide = sound;
        // The class byte is patched in the built file, leaving every other byte as a valid 32-bit
        // file has it.
        wide[EI_CLASS] = ELFCLASS64;
        cases.push_back({"64-bit", wide,
                         "an ELF file this run can read: a 64-bit ELF file: only 32-bit MIPS files are read"});
    }
    {
        auto elf = TwoSections();
        // .text sits at offset 0x34, just after the 52-byte header, so 0x10000 bytes there run far
        // past the 416-byte file.
        elf.sections[0].size = 0x10000;
        cases.push_back({"section size beyond the file", elf.Build(),
                         "an ELF file this run can read: section 1 (.text): its 0x00010000 bytes at offset 0x00000034 "
                         "run past the end of the file (416 bytes)"});
    }
    {
        auto elf = TwoSections();
        // 0xFFFFFFF0 + 0x10 wraps to 0 in 32 bits; the expected message shows it is still reported
        // as running past the end.
        elf.sections[0].offset = 0xFFFFFFF0;
        cases.push_back({"section offset that overflows", elf.Build(),
                         "an ELF file this run can read: section 1 (.text): its 0x00000010 bytes at offset 0xfffffff0 "
                         "run past the end of the file (416 bytes)"});
    }
    {
        auto elf = TwoSections();
        // 0xFFFFFFF8 + 0x10 passes 2^32 by 8.
        elf.sections[0].address = 0xFFFFFFF8;
        cases.push_back({"section address that overflows", elf.Build(),
                         "an ELF file this run can read: section 1 (.text): its 0x00000010 bytes at address 0xfffffff8 "
                         "run past the 32-bit address space"});
    }
    {
        auto elf = TwoSections();
        // .text spans offsets 0x34 to 0x44, so .boot at 0x3C starts inside it.
        elf.sections[1].offset = 0x3C;
        cases.push_back({"overlapping sections", elf.Build(),
                         "an ELF file this run can read: section 1 (.text) and section 2 (.boot) overlap in the file "
                         "at offset 0x0000003c"});
    }
    {
        auto table = sound;
        // e_shoff is the four bytes at offset 32 of a 32-bit ELF header; 0x10000 lies past the
        // 416-byte file.
        TwoSections().Patch(table, 32, 0x10000, 4);  // e_shoff
        cases.push_back({"section headers outside the file", table,
                         "an ELF file this run can read: the section header table at 0x00010000 with 6 entries runs "
                         "past the end of the file (416 bytes)"});
    }
    {
        input_test::TestElf elf;
        elf.sections.push_back({".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x80010000, Words32({0})});
        // The sixth field sets main's name offset to 0x100, beyond the string table's six bytes.
        elf.AddSymbols({{"main", 0x80010000, 4, STT_FUNC, 1, 0x100}});
        cases.push_back({"a name past the string table", elf.Build(),
                         "an ELF file this run can read: section 2 (.symtab) symbol 1: its name at offset 0x00000100 "
                         "lies past the end of section 3 (.strtab) (0x00000006 bytes)"});
    }

    // The listing file is written beforehand and must be left unchanged, so a refusal may not
    // truncate an earlier run's output.
    const std::string before = "the listing of an earlier run\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "bad", c.file);
        WriteFile(dir / "listing.txt", before);
        const Outcome outcome = Run({"s", "bad", "c", "R3000", "--input=auto", "o", "listing.txt"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, std::string("riduru: 'bad' is not ") + c.err + "\n");
        EXPECT_EQ(ReadFile(dir / "listing.txt"), before);
    }

    // t_size past the end of the file: the code there is, with a warning.
    auto shortened = CompiledSampleExe(kTAddr, 0x10000);
    // t_size 0x10000 against one 0x800-byte block in the file: the run lists what is there, 512
    // lines, and warns.
    WriteFile(dir / "short.exe", shortened);
    const Outcome outcome = Run({"s", "short.exe", "c", "R3000", "--input=auto"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(Lines(outcome.out).size(), 0x800u / 4);
    EXPECT_TRUE(outcome.err.starts_with("riduru: warning: PS-X EXE t_size 0x00010000 runs past the end of the file: "
                                        "0x00000800 bytes of code are listed, up to the end\n"))
        << outcome.err;
}
