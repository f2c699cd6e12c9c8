// Names through the real binary: symbol files in each format, the compiled
// sample's own symbols, bad symbol files, the Jaguar's registers and code
// addresses, and the PlayStation's GTE, coprocessor and I/O registers, in the
// text listing, JSON lines and assembler source.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JsonReader.h"
#include "MadMacAssembler.h"
#include "R3000Toolchain.h"
#include "TestSupport.h"

using namespace riduru_test;
namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(RIDURU_SOURCE_DIR) / "samples";

class Names : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Run(const std::vector<std::string>& args) { return RunRiduru(args, dir); }

    fs::path dir;
};

// A text line's fields without the tabs that align them.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        if (!field.empty()) {
            fields.push_back(field);
        }
    }
    return fields;
}

std::vector<std::uint8_t> Halfwords(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word));
    }
    return bytes;
}

// The listing's objects that stand for instructions, by address.
std::map<std::uint64_t, Json> ByAddress(const std::string& jsonLines)
{
    std::map<std::uint64_t, Json> lines;
    for (const Json& object : Objects(jsonLines)) {
        if (object.Has("address") && object.Has("mnemonic")) {
            lines[object["address"].number] = object;
        }
    }
    return lines;
}

std::optional<fs::path> Tool(const std::string& name)
{
    return r3000_test::FindOnPath(name);
}

#define REQUIRE_TOOL(path, name)                                          \
    do {                                                                  \
        if (!(path)) {                                                    \
            if (std::getenv("CI") != nullptr) {                           \
                FAIL() << name << " not found on PATH";                   \
            }                                                             \
            GTEST_SKIP() << name << " not found on PATH";                 \
        }                                                                 \
    } while (false)

// The functions of an ELF file as readelf lists them: address and name.
std::map<std::uint32_t, std::string> ReadelfFunctions(const fs::path& readelf, const fs::path& elf, const fs::path& dir)
{
    const fs::path out = dir / "readelf.txt";
    std::map<std::uint32_t, std::string> functions;
    if (!r3000_test::Run(r3000_test::Quoted(readelf.string()) + " --syms --wide " + r3000_test::Quoted(elf.string()),
                         dir / "tools.log", out)) {
        return functions;
    }
    for (const std::string& line : Lines(ReadFile(out))) {
        std::istringstream fields(line);
        std::string number, value, size, type, bind, visibility, index, name;
        if (fields >> number >> value >> size >> type >> bind >> visibility >> index >> name && type == "FUNC") {
            functions[static_cast<std::uint32_t>(std::stoul(value, nullptr, 16))] = name;
        }
    }
    return functions;
}

}  // namespace

// The boot sample's routines named in each format: the names stand in the
// label column and wherever a branch, a jump or a comment names the line,
// the line of a name no branch reaches carries it too, and the targets left
// unnamed keep LBL labels numbered among themselves. The oracle is the
// classic listing with its labels renamed.
TEST_F(Names, EachSymbolFormatGivesTheSameListing)
{
    const std::string boot = (kSamples / "r3000-boot.bin").string();
    const std::map<std::string, std::string> files = {
        {"symbol_addrs.txt",
         "// the boot routine\n"
         "_start = 0xBFC00000; // type:func size:0x7C\n"
         "clear = 0xBFC00020;\n"
         "keep = 0xBFC00040; // type:label\n"
         "halt = 0xBFC0005C; // type:func\n"
         "checksum = 0xBFC0007C; // type:func size:0x24 rom:0x7C\n"
         "inside = 0xBFC00002;\n"
         "ram = 0x80010000; // type:u32\n"},
        {"boot.nm",
         "bfc00000 T _start\n"
         "bfc00020 t clear\n"
         "bfc00040 t keep\n"
         "bfc0005c T halt\n"
         "bfc0007c T checksum\n"
         "bfc00002 t inside\n"
         "80010000 B ram\n"
         "         U printf\n"},
        {"boot.sym",
         "; no$ symbols\n"
         "BFC00000 _start,0000007C\n"
         "BFC00020 clear\n"
         "BFC00040 keep\n"
         "BFC0005C halt\n"
         "BFC0007C checksum,00000024\n"
         "BFC00002 inside\n"
         "80010000 ram,00000004\n"},
    };

    // Classic labels are numbered in the order met: LBL0000 clear, LBL0001
    // checksum, LBL0002 halt, LBL0003 idle, LBL0004 _start, LBL0005 sum.
    const Outcome classic = Run({"s", boot, "c", "R3000", "b", "0xBFC00000"});
    ASSERT_EQ(classic.status, 0);
    const std::map<std::string, std::string> renamed = {
        {"LBL0000", "clear"}, {"LBL0001", "checksum"}, {"LBL0002", "halt"},
        {"LBL0003", "LBL0000"}, {"LBL0004", "_start"}, {"LBL0005", "LBL0001"},
    };
    std::vector<std::vector<std::string>> expected;
    for (const std::string& line : Lines(classic.out)) {
        std::string text;
        std::size_t from = 0;
        for (std::size_t at = line.find("LBL"); at != std::string::npos; at = line.find("LBL", from)) {
            const std::string label = line.substr(at, 7);
            ASSERT_TRUE(renamed.count(label)) << label;
            text += line.substr(from, at - from) + renamed.at(label);
            from = at + label.size();
        }
        expected.push_back(Fields(text + line.substr(from)));
        if (line.find("; bfc00040 ") != std::string::npos) {
            expected.back().insert(expected.back().begin(), "keep:");
        }
    }

    const std::string warnings =
        "riduru: warning: the name inside at bfc00002 lies inside an instruction: it names no line\n"
        "riduru: warning: 1 name lies outside the listed range: it names no line, only what refers to it\n";
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, text);
        const Outcome named = Run({"s", boot, "c", "R3000", "b", "0xBFC00000", "--symbols=" + name});
        EXPECT_EQ(named.status, 0);
        EXPECT_EQ(named.err, warnings);
        std::vector<std::vector<std::string>> fields;
        for (const std::string& line : Lines(named.out)) {
            fields.push_back(Fields(line));
        }
        EXPECT_EQ(fields, expected) << Visible(named.out);
    }

    // JSON lines name the same lines and targets.
    const std::map<std::uint64_t, std::string> labels = {
        {0xBFC00000, "_start"}, {0xBFC00020, "clear"},    {0xBFC00040, "keep"},   {0xBFC0005C, "halt"},
        {0xBFC00068, "LBL0000"}, {0xBFC0007C, "checksum"}, {0xBFC00084, "LBL0001"},
    };
    const Outcome json = Run({"s", boot, "c", "R3000", "b", "0xBFC00000", "--symbols=boot.nm", "--format=jsonl"});
    EXPECT_EQ(json.status, 0);
    std::size_t targets = 0;
    for (const auto& [address, object] : ByAddress(json.out)) {
        const Json& field = object["label"];
        EXPECT_EQ(field.kind == Json::Kind::Null ? "" : field.text, labels.count(address) ? labels.at(address) : "")
            << std::hex << address;
        if (object.Has("target")) {
            EXPECT_EQ(object["target"]["label"].text, labels.at(object["target"]["address"].number)) << std::hex << address;
            ++targets;
        }
    }
    EXPECT_EQ(targets, 8u);
}

// GNU assembler source of the named listing holds the names as labels and
// assembles back to the sample's bytes.
TEST_F(Names, AssemblerSourceWithNamesAssemblesBack)
{
    const auto tools = r3000_test::Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    WriteFile(dir / "boot.sym", "BFC00000 _start\nBFC0005C halt\nBFC0007C checksum\n");
    const Outcome source = Run({"s", (kSamples / "r3000-boot.bin").string(), "c", "R3000", "b", "0xBFC00000",
                                "--symbols=boot.sym", "--format=asm", "o", "boot.s"});
    ASSERT_EQ(source.status, 0) << source.err;
    const std::string text = ReadFile(dir / "boot.s");
    for (const char* label : {"\n_start:\n", "\nhalt:\n", "\nchecksum:\n", "\n.LBFC00020:\n", "\n.LBFC00084:\n"}) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    const std::string raw = tools.Reassemble(dir / "boot.s", 0xBFC00000u, dir, false);
    ASSERT_FALSE(raw.empty()) << ReadFile(dir / "tools.log");
    EXPECT_EQ(ReadFileBytes(raw), ReadFileBytes(kSamples / "r3000-boot.bin"));
}

// The PlayStation's names in GNU assembler source: I/O registers as %hi and
// %lo of their equates, GTE registers by number, GTE commands as words; it
// assembles back to the sample.
TEST_F(Names, PlayStationSourceAssemblesBack)
{
    const auto tools = r3000_test::Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const Outcome source = Run({"s", (kSamples / "r3000-playstation.bin").string(), "c", "R3000", "b", "0x80010000",
                                "--machine=playstation", "--format=asm", "o", "ps.s"});
    ASSERT_EQ(source.status, 0) << source.err;
    const std::string text = ReadFile(dir / "ps.s");
    for (const char* expected : {"\t.set\tI_STAT, 0x1f801070\n", "%hi(I_STAT)", "lw\t$t1, %lo(I_STAT)($t0)",
                                 "\t.word\t0x4a180001", "RTPS", "mfc0\t$t2, $12"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // A PlayStation is little-endian: so is the sample, made from its source
    // with as -EL, and so is the source riduru writes, which says so.
    EXPECT_NE(text.find("as -EL"), std::string::npos) << text;
    const std::string sample = tools.Build(kSamples / "r3000-playstation.s", 0x80010000u, dir, true);
    ASSERT_FALSE(sample.empty()) << ReadFile(dir / "tools.log");
    EXPECT_EQ(ReadFileBytes(sample), ReadFileBytes(kSamples / "r3000-playstation.bin"));
    const std::string raw = tools.Reassemble(dir / "ps.s", 0x80010000u, dir, true);
    ASSERT_FALSE(raw.empty()) << ReadFile(dir / "tools.log");
    EXPECT_EQ(ReadFileBytes(raw), ReadFileBytes(kSamples / "r3000-playstation.bin"));
}

// nm's lines for the compiled sample's functions, as nm writes them (a
// toolchain for 64-bit MIPS sign extends the addresses), name every
// function's first line and every JAL to it. readelf is the oracle of where
// the functions are.
TEST_F(Names, TheCompiledSamplesSymbolsNameEveryFunctionAndEveryCall)
{
    const auto nm = Tool("mips-linux-gnu-nm");
    const auto readelf = Tool("mips-linux-gnu-readelf");
    REQUIRE_TOOL(nm, "mips-linux-gnu-nm");
    REQUIRE_TOOL(readelf, "mips-linux-gnu-readelf");
    const fs::path elf = kSamples / "r3000-compiled.elf";
    const std::map<std::uint32_t, std::string> functions = ReadelfFunctions(*readelf, elf, dir);
    ASSERT_EQ(functions.size(), 16u);

    ASSERT_TRUE(r3000_test::Run(r3000_test::Quoted(nm->string()) + " " + r3000_test::Quoted(elf.string()),
                                dir / "tools.log", dir / "all.nm"));
    std::set<std::string> names;
    for (const auto& [address, name] : functions) {
        names.insert(name);
    }
    std::string symbols;
    for (const std::string& line : Lines(ReadFile(dir / "all.nm"))) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (names.count(name) != 0 && line.find(" T ") != std::string::npos) {
            symbols += line + "\n";
        }
    }
    WriteFile(dir / "functions.nm", symbols);

    const std::vector<std::string> args = {"s",          (kSamples / "r3000-compiled.bin").string(),
                                           "c",          "R3000",
                                           "b",          "0x80010000",
                                           "--complete", "--symbols=functions.nm"};
    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--format=jsonl");
    const Outcome json = Run(jsonArgs);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const std::map<std::uint64_t, Json> lines = ByAddress(json.out);
    for (const auto& [address, name] : functions) {
        ASSERT_TRUE(lines.count(address)) << name;
        EXPECT_EQ(lines.at(address)["label"].text, name);
    }
    std::size_t calls = 0;
    for (const auto& [address, object] : lines) {
        if (object["mnemonic"].text == "JAL") {
            const std::uint64_t target = object["target"]["address"].number;
            ASSERT_TRUE(functions.count(static_cast<std::uint32_t>(target))) << std::hex << address;
            EXPECT_EQ(object["target"]["label"].text, functions.at(static_cast<std::uint32_t>(target)));
            EXPECT_EQ(object["operands"].text, functions.at(static_cast<std::uint32_t>(target)));
            ++calls;
        }
    }
    EXPECT_EQ(calls, 16u);  // sample_main calls to_fixed three times, 13 others once

    const Outcome text = Run(args);
    EXPECT_EQ(text.status, 0);
    std::size_t textCalls = 0;
    for (const std::string& line : Lines(text.out)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() >= 3 && fields[0] == "JAL") {
            char address[16];
            const auto target = std::find_if(functions.begin(), functions.end(),
                                             [&](const auto& f) { return f.second == fields[1]; });
            ASSERT_NE(target, functions.end()) << line;
            std::snprintf(address, sizeof address, "%08x", target->first);
            EXPECT_EQ(fields.back(), " Jump and Link to " + fields[1] + " (" + address + ")") << line;
            ++textCalls;
        }
    }
    EXPECT_EQ(textCalls, calls);
}

// A symbol file that cannot be used stops the run before anything is
// written: FILE:LINE and what is wrong on standard error, exit status 1,
// the output file as it was.
TEST_F(Names, BadSymbolFilesAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        const char* file;
        const char* text;  // null: no such file; "/": a directory
        const char* err;
    };
    const Case cases[] = {
        {"missing", "missing.sym", nullptr,
         "riduru: cannot read symbol file 'missing.sym': No such file or directory\n"},
        {"unreadable", "folder.sym", "/", "riduru: symbol file 'folder.sym' is not a regular file\n"},
        {"no format", "format.sym", "; names\nthis is not a symbol\n",
         "riduru: format.sym:2: no known symbol format: \"this is not a symbol\"\n"},
        {"bad address", "address.sym", "8001000G main\n",
         "riduru: address.sym:1: the address \"8001000G\" does not parse\n"},
        {"bad name", "name.nm", "bfc00000 T my-func\n",
         "riduru: name.nm:1: the name \"my-func\" is not a valid assembler symbol: '-' is not a letter, digit, '_' "
         "or '.'\n"},
        {"one name, two addresses", "symbol_addrs.txt", "start = 0xBFC00000;\nstart = 0xBFC00020; // type:func\n",
         "riduru: symbol_addrs.txt:2: the name start is given two addresses: 0xBFC00000 at symbol_addrs.txt:1 and "
         "0xBFC00020 here\n"},
    };
    const std::string before = "the listing of an earlier run\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text != nullptr && std::string_view(c.text) == "/") {
            fs::create_directory(dir / c.file);
        } else if (c.text != nullptr) {
            WriteFile(dir / c.file, std::string_view(c.text));
        }
        WriteFile(dir / "listing.txt", before);
        const Outcome outcome = Run({"s", (kSamples / "r3000-boot.bin").string(), "c", "R3000",
                                     std::string("--symbols=") + c.file, "o", "listing.txt"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(ReadFile(dir / "listing.txt"), before);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) {
            ++files;
        }
        EXPECT_EQ(files, c.text != nullptr ? 2u : 1u) << "a file left behind";
        fs::remove_all(dir / c.file);
    }
}

// Two names for one address, in two files: the first given names the line,
// and a warning names the other.
TEST_F(Names, TheFirstOfTwoNamesForAnAddressWins)
{
    WriteFile(dir / "first.sym", std::string_view("BFC0007C checksum\n"));
    WriteFile(dir / "second.txt", std::string_view("sum_words = 0xBFC0007C; // type:func\nclear = 0xBFC00020;\n"));
    const Outcome outcome = Run({"s", (kSamples / "r3000-boot.bin").string(), "c", "R3000", "b", "0xBFC00000",
                                 "--symbols=first.sym", "--symbols", "second.txt"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "riduru: warning: second.txt:1: 0xBFC0007C is already named checksum at first.sym:1; "
                           "sum_words is left out\n");
    EXPECT_NE(outcome.out.find("\tJAL\t\t\tchecksum\t"), std::string::npos) << Visible(outcome.out);
    EXPECT_NE(outcome.out.find("\nchecksum:\tLUI\t"), std::string::npos);
    EXPECT_NE(outcome.out.find("\nclear:\tSW\t"), std::string::npos);
    EXPECT_EQ(outcome.out.find("sum_words"), std::string::npos);
}

// MOVEI values on the GPU and the DSP: hardware registers of every block by
// name, local RAM from its start, the address of a line by its label, and a
// name from a symbol file. Each in the text comment, in JSON and in
// assembler source, which assembles back to the same bytes.
TEST_F(Names, JaguarMoveiValuesByName)
{
    struct Value {
        std::uint32_t address;
        const char* comment;   // the text comment's end
        const char* reg;       // JSON "register", "" for none
        const char* target;    // JSON target label, "" for none
        const char* source;    // the statement in assembler source
    };
    struct Program {
        const char* core;
        std::uint32_t base;
        std::vector<std::uint8_t> bytes;
        const char* symbols;  // a symbol file, or null
        std::vector<Value> values;
    };
    const Program programs[] = {
        {"JRISCG",
         0xF03000,
         Halfwords({0x9801, 0x2100, 0x00F0,    // movei #G_FLAGS,r1
                    0x9802, 0x2238, 0x00F0,    // movei #B_CMD,r2 (blitter)
                    0x9803, 0xA114, 0x00F1,    // movei #D_CTRL,r3 (the DSP's)
                    0x9804, 0x3800, 0x00F0,    // movei #G_RAM+$800,r4
                    0x9807, 0x3024, 0x00F0,    // movei #L_F03024,r7
                    0xD0E0, 0xE400, 0xE400,    // jump (r7), nop, nop
                    0x8C00, 0xE400}),          // moveq #0,r0; nop
         nullptr,
         {{0xF03000, "R1 = #$00f02100 (G_FLAGS)", "G_FLAGS", "", "movei\t#G_FLAGS,r1"},
          {0xF03006, "R2 = #$00f02238 (B_CMD)", "B_CMD", "", "movei\t#B_CMD,r2"},
          {0xF0300C, "R3 = #$00f1a114 (D_CTRL)", "D_CTRL", "", "movei\t#D_CTRL,r3"},
          {0xF03012, "R4 = #$00f03800 (G_RAM+$800)", "G_RAM+$800", "", "movei\t#G_RAM+$800,r4"},
          {0xF03018, "R7 = #$00f03024 (LBL0000)", "", "LBL0000", "movei\t#L_F03024,r7"}}},
        {"JRISCD",
         0xF1B000,
         Halfwords({0x9801, 0xA100, 0x00F1,    // movei #D_FLAGS,r1
                    0x9802, 0xB040, 0x00F1,    // movei #D_RAM+$40,r2
                    0x9803, 0x2200, 0x00F0,    // movei #A1_BASE,r3
                    0x9804, 0x1234, 0x0000,    // a value nothing names
                    0xE400}),
         nullptr,
         {{0xF1B000, "R1 = #$00f1a100 (D_FLAGS)", "D_FLAGS", "", "movei\t#D_FLAGS,r1"},
          {0xF1B006, "R2 = #$00f1b040 (D_RAM+$40)", "D_RAM+$40", "", "movei\t#D_RAM+$40,r2"},
          {0xF1B00C, "R3 = #$00f02200 (A1_BASE)", "A1_BASE", "", "movei\t#A1_BASE,r3"},
          {0xF1B012, "R4 = #$00001234", "", "", "movei\t#$1234,r4"}}},
        // A symbol file's name for a place in local RAM comes before the
        // machine's, and becomes an equate of the source.
        {"JRISCG",
         0xF03000,
         Halfwords({0x9804, 0x3800, 0x00F0, 0xE400}),
         "F03800 buffer\n",
         {{0xF03000, "R4 = #$00f03800 (buffer)", "", "buffer", "movei\t#buffer,r4"}}},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(std::string(program.core) + (program.symbols != nullptr ? " with symbols" : ""));
        WriteFile(dir / "code.bin", program.bytes);
        char base[16];
        std::snprintf(base, sizeof base, "0x%X", program.base);
        std::vector<std::string> args = {"s", "code.bin", "c", program.core, "b", base, "--machine=jaguar"};
        if (program.symbols != nullptr) {
            WriteFile(dir / "names.sym", std::string_view(program.symbols));
            args.push_back("--symbols=names.sym");
        }
        const auto run = [&](const char* format) {
            std::vector<std::string> all = args;
            all.push_back(std::string("--format=") + format);
            const Outcome outcome = Run(all);
            EXPECT_EQ(outcome.status, 0) << format;
            EXPECT_EQ(outcome.err, program.symbols != nullptr
                                       ? "riduru: warning: 1 name lies outside the listed range: it names no line, "
                                         "only what refers to it\n"
                                       : "")
                << format;
            return outcome.out;
        };
        const std::string text = run("text");
        const std::map<std::uint64_t, Json> json = ByAddress(run("jsonl"));
        const std::string source = run("asm");
        for (const Value& value : program.values) {
            SCOPED_TRACE(value.source);
            char address[16];
            std::snprintf(address, sizeof address, "%08x", value.address);
            bool found = false;
            for (const std::string& textLine : Lines(text)) {
                if (textLine.find(std::string("; ") + address) != std::string::npos) {
                    found = true;
                    EXPECT_TRUE(textLine.ends_with(value.comment)) << Visible(textLine);
                }
            }
            EXPECT_TRUE(found);
            ASSERT_TRUE(json.count(value.address));
            const Json& object = json.at(value.address);
            EXPECT_EQ(object.Has("register") ? object["register"].text : "", value.reg);
            EXPECT_EQ(object.Has("target") ? object["target"]["label"].text : "", value.target);
            EXPECT_NE(source.find(std::string("\t") + value.source + "\t; " + address), std::string::npos)
                << Visible(source);
        }
        const auto assembled = AssembleMadMac(source, std::string_view(program.core) == "JRISCD");
        EXPECT_EQ(assembled.error, "");
        EXPECT_EQ(assembled.bytes, program.bytes);
    }
}

// The GTE's commands and the coprocessors' registers as the PlayStation's
// documents name them (the words and names below are copied from them):
// each command's canonical word, MVMVA's fields, and the register moves of
// both coprocessors.
TEST_F(Names, PlayStationGteCommandsAndCoprocessorRegisters)
{
    struct Case {
        std::uint32_t word;
        const char* mnemonic;
        const char* operands;
    };
    const Case cases[] = {
        // GTE commands: name, canonical word (n digits with sf = 1 where a command takes it);
        // every command shows sf and lm, so that words that differ there differ in the listing.
        {0x4A180001, "RTPS", "sf=1, lm=0"},
        {0x4A100001, "RTPS", "sf=0, lm=0"},
        {0x4A180401, "RTPS", "sf=1, lm=1"},
        {0x4A200030, "RTPT", "sf=0, lm=0"},
        {0x4B400006, "NCLIP", "sf=0, lm=0"},
        {0x4B78000C, "OP", "sf=1, lm=0"},
        {0x4B70000C, "OP", "sf=0, lm=0"},
        {0x4A780010, "DPCS", "sf=1, lm=0"},
        {0x4A980011, "INTPL", "sf=1, lm=0"},
        {0x4A486012, "MVMVA", "sf=1, mx=RT, v=V0, cv=none, lm=0"},  // rtv0: mvmva 1,0,0,3,0
        {0x4A4BA412, "MVMVA", "sf=1, mx=LLM, v=IR, cv=BK, lm=1"},
        {0x4AE80413, "NCDS", "sf=1, lm=1"},
        {0x4B280414, "CDP", "sf=1, lm=1"},
        {0x4AF80416, "NCDT", "sf=1, lm=1"},
        {0x4B08041B, "NCCS", "sf=1, lm=1"},
        {0x4B38041C, "CC", "sf=1, lm=1"},
        {0x4AC8041E, "NCS", "sf=1, lm=1"},
        {0x4AD80420, "NCT", "sf=1, lm=1"},
        {0x4AA80428, "SQR", "sf=1, lm=1"},
        {0x4A680029, "DPCL", "sf=1, lm=0"},
        {0x4AF8002A, "DPCT", "sf=1, lm=0"},
        {0x4B58002D, "AVSZ3", "sf=1, lm=0"},
        {0x4B68002E, "AVSZ4", "sf=1, lm=0"},
        {0x4A280030, "RTPT", "sf=1, lm=0"},
        {0x4B98003D, "GPF", "sf=1, lm=0"},
        {0x4BA8003E, "GPL", "sf=1, lm=0"},
        {0x4B18043F, "NCCT", "sf=1, lm=1"},
        // GTE data registers (MFC2, MTC2, LWC2, SWC2): 0-7 VXY0 .. OTZ, 8-15 IR0 .. SXYP,
        // 16-23 SZ0 .. RES1, 24-31 MAC0 .. LZCR.
        {0x48020000, "MFC2", "R2, VXY0"},
        {0x48023000, "MFC2", "R2, RGBC"},
        {0x48023800, "MFC2", "R2, OTZ"},
        {0x48024800, "MFC2", "R2, IR1"},
        {0x48027800, "MFC2", "R2, SXYP"},
        {0x4802B800, "MFC2", "R2, RES1"},
        {0x48840000 | 24 << 11, "MTC2", "R4, MAC0"},
        {0x48840000 | 31 << 11, "MTC2", "R4, LZCR"},
        {0xC8A10004, "LWC2", "VZ0, $0004(R5)"},
        {0xC8AC0000, "LWC2", "SXY0, $0000(R5)"},
        {0xE8A70008, "SWC2", "OTZ, $0008(R5)"},
        {0xE8B30010, "SWC2", "SZ3, $0010(R5)"},
        // GTE control registers (CFC2, CTC2): 0-7 RT11RT12 .. TRZ, 8-15 L11L12 .. BBK,
        // 16-23 LR1LR2 .. BFC, 24-31 OFX .. FLAG.
        {0x48420000, "CFC2", "R2, RT11RT12"},
        {0x48422000, "CFC2", "R2, RT33"},
        {0x48426800, "CFC2", "R2, RBK"},
        {0x4842A800, "CFC2", "R2, RFC"},
        {0x48C2D000, "CTC2", "R2, H"},
        {0x48C2F800, "CTC2", "R2, FLAG"},
        // Coprocessor 0: r3 BPC, r7 DCIC, r8 BadA, r12 SR, r13 CAUSE, r14 EPC, r15 PRID.
        {0x40021800, "MFC0", "R2, BPC"},
        {0x40023800, "MFC0", "R2, DCIC"},
        {0x40024000, "MFC0", "R2, BadA"},
        {0x40026000, "MFC0", "R2, SR"},
        {0x40826800, "MTC0", "R2, CAUSE"},
        {0x40027000, "MFC0", "R2, EPC"},
        {0x40027800, "MFC0", "R2, PRID"},
        // A command op that no command has stays a coprocessor operation.
        {0x4A180002, "COP2", "$0180002"},
    };
    std::vector<std::uint8_t> image;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> word = Words32({c.word});
        image.insert(image.end(), word.begin(), word.end());
    }
    WriteFile(dir / "gte.bin", image);
    const Outcome outcome = Run({"s", "gte.bin", "c", "R3000", "--machine=playstation", "--endian=big", "--format=jsonl"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::map<std::uint64_t, Json> lines = ByAddress(outcome.out);
    ASSERT_EQ(lines.size(), std::size(cases));
    std::uint64_t address = 0;
    for (const Case& c : cases) {
        const Json& line = lines.at(address);
        EXPECT_EQ(line["mnemonic"].text, c.mnemonic) << std::hex << c.word;
        EXPECT_EQ(line["operands"].text, c.operands) << std::hex << c.word;
        address += 4;
    }
}

// RTPS with sf=0 or lm=1 is not the RTPS of the canonical word: the text,
// the JSON operands and the source's comments tell all three apart.
TEST_F(Names, GteFieldsTellCommandWordsApart)
{
    WriteFile(dir / "rtps.bin", Words32({0x4A180001, 0x4A100001, 0x4A180401}));
    const std::vector<std::string> base = {"s", "rtps.bin", "c", "R3000", "--machine=playstation", "--endian=big"};
    const auto run = [&](const char* format) {
        std::vector<std::string> args = base;
        args.push_back(format);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.out;
    };
    const std::string text = run("--format=text");
    const std::string json = run("--format=jsonl");
    const std::string source = run("--format=asm");
    for (const char* fields : {"sf=1, lm=0", "sf=0, lm=0", "sf=1, lm=1"}) {
        SCOPED_TRACE(fields);
        EXPECT_NE(text.find(std::string("RTPS\t\t") + fields + "\t"), std::string::npos) << text;
        EXPECT_NE(json.find(std::string("\"operands\":\"") + fields + "\""), std::string::npos) << json;
        EXPECT_NE(source.find(std::string("RTPS ") + fields + " ;"), std::string::npos) << source;
    }
}

// An I/O register's address built by a LUI and the instruction completing
// it is named on the completing instruction, in any of the three segments;
// a branch or a write to the register between the two leaves it unnamed.
TEST_F(Names, PlayStationIoRegistersOfLuiPairs)
{
    constexpr std::uint32_t kAt = 1, kV0 = 2, kV1 = 3, kA0 = 4;
    const auto immediate = [](std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint32_t value) {
        return op << 26 | rs << 21 | rt << 16 | (value & 0xFFFF);
    };
    const auto lui = [&](std::uint32_t rt, std::uint32_t upper) { return immediate(15, 0, rt, upper); };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        const char* name;  // on the last word; "" for none
    };
    const std::vector<Case> cases = {
        {"lw", {lui(kAt, 0x1F80), immediate(35, kAt, kV0, 0x1070)}, "I_STAT"},
        {"addiu", {lui(kA0, 0x1F80), immediate(9, kA0, kA0, 0x1074)}, "I_MASK"},
        {"ori, uncached mirror", {lui(kA0, 0xBF80), immediate(13, kA0, kA0, 0x10F0)}, "DPCR"},
        {"sw, cached mirror", {lui(kAt, 0x9F80), immediate(43, kAt, kV0, 0x1810)}, "GP0"},
        {"lw of GP1 reads GPUSTAT", {lui(kAt, 0x1F80), immediate(35, kAt, kV0, 0x1814)}, "GPUSTAT"},
        {"sh to a voice", {lui(kA0, 0x1F80), immediate(41, kA0, kV0, 0x1C10)}, "V1_VOL_L"},
        {"other registers written between",
         {lui(kAt, 0x1F80), 0x00621821 /* addu v1,v1,v0 */, 0, immediate(35, kAt, kV0, 0x1100)}, "T0_COUNT"},
        {"across a branch", {lui(kAt, 0x1F80), immediate(4, kV0, 0, 2), 0, immediate(35, kAt, kV0, 0x1070)}, ""},
        {"across a jump", {lui(kAt, 0x1F80), 0x03E00008 /* jr ra */, 0, immediate(35, kAt, kV0, 0x1070)}, ""},
        {"across a write to the register",
         {lui(kAt, 0x1F80), 0x00000825 /* or at,zero,zero */, immediate(35, kAt, kV0, 0x1070)}, ""},
        {"across a load into the register", {lui(kAt, 0x1F80), immediate(35, 29, kAt, 0), immediate(35, kAt, kV0, 0x1070)}, ""},
        {"another register completed", {lui(kAt, 0x1F80), immediate(35, kV1, kV0, 0x1070)}, ""},
        {"no segment of the machine", {lui(kAt, 0x3F80), immediate(35, kAt, kV0, 0x1070)}, ""},
        {"no register at the address", {lui(kAt, 0x1F80), immediate(35, kAt, kV0, 0x1072)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> image;
        for (const std::uint32_t word : c.words) {
            const std::vector<std::uint8_t> bytes = Words32({word});
            image.insert(image.end(), bytes.begin(), bytes.end());
        }
        WriteFile(dir / "io.bin", image);
        const Outcome json = Run({"s", "io.bin", "c", "R3000", "--machine=playstation", "--endian=big", "--format=jsonl"});
        ASSERT_EQ(json.status, 0) << json.err;
        const std::map<std::uint64_t, Json> lines = ByAddress(json.out);
        ASSERT_EQ(lines.size(), c.words.size());
        for (const auto& [address, line] : lines) {
            const bool last = address == 4 * (c.words.size() - 1);
            EXPECT_EQ(line.Has("register") ? line["register"].text : "", last ? c.name : "") << address;
        }
        const Outcome text = Run({"s", "io.bin", "c", "R3000", "--machine=playstation", "--endian=big"});
        const std::vector<std::string> textLines = Lines(text.out);
        ASSERT_EQ(textLines.size(), c.words.size());
        EXPECT_EQ(textLines.back().ends_with(std::string(" (") + c.name + ")"), c.name[0] != '\0')
            << Visible(textLines.back());
        EXPECT_EQ(textLines.front().find('('), std::string::npos) << "the LUI names nothing";
    }
}

// A completing instruction looks back on the 16 words before it, wherever
// they lie in the image, in either byte order and from any start offset.
TEST_F(Names, PlayStationIoLookBackReachesSixteenWords)
{
    constexpr std::uint32_t kLui = 15u << 26 | 1u << 16 | 0x1F80;            // lui at, 0x1f80
    constexpr std::uint32_t kLoad = 35u << 26 | 1u << 21 | 2u << 16 | 0x1070;  // lw v0, 0x1070(at)
    struct Case {
        std::size_t before;    // words before the LUI
        std::size_t distance;  // from the LUI to the load, in words
        bool named;
    };
    const Case cases[] = {{0, 1, true},  {0, 16, true},  {0, 17, false}, {13, 16, true},
                          {15, 1, true}, {16, 16, true}, {31, 17, false}, {40, 3, true}};
    for (const bool little : {false, true}) {
        for (const std::size_t start : {0, 2}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << (little ? "little" : "big") << ", S " << start << ", "
                                                << c.before << " words before, " << c.distance << " apart");
                std::vector<std::uint8_t> image(start, 0xFF);
                std::vector<std::uint32_t> words(c.before + c.distance + 4, 0);
                words[c.before] = kLui;
                words[c.before + c.distance] = kLoad;
                for (const std::uint32_t word : words) {
                    for (int i = 0; i < 4; ++i) {
                        image.push_back(static_cast<std::uint8_t>(word >> (little ? 8 * i : 24 - 8 * i)));
                    }
                }
                WriteFile(dir / "io.bin", image);
                std::vector<std::string> args = {"s", "io.bin", "c", "R3000", "S", std::to_string(start),
                                                 "--machine=playstation", "--format=jsonl"};
                args.push_back(little ? "--endian=little" : "--endian=big");
                const Outcome json = Run(args);
                ASSERT_EQ(json.status, 0) << json.err;
                const std::map<std::uint64_t, Json> lines = ByAddress(json.out);
                const auto load = lines.find(start + 4 * (c.before + c.distance));
                ASSERT_NE(load, lines.end());
                EXPECT_EQ(load->second.Has("register") ? load->second["register"].text : "", c.named ? "I_STAT" : "");
            }
        }
    }
}

// Names each format cannot write, and some it can: a symbol file's name a
// format cannot write stops the run with its line and the reason, before a
// byte is written; one it can write gives source that assembles back to the
// same bytes (GNU as and ld for the R3000, the test assembler for MadMac).
TEST_F(Names, NamesAFormatCannotWriteAreRefusedAtLoad)
{
    struct Case {
        const char* name;
        const char* core;      // R3000 or JRISCG
        const char* format;    // --format=...
        const char* machine;   // "" or --machine=...
        const char* refusal;   // "" where the name is taken
    };
    const Case cases[] = {
        {".", "R3000", "asm", "", "GNU as source: GNU as reads '.' as the address of the line it stands on"},
        {"I_STAT", "R3000", "asm", "--machine=playstation",
         "GNU as source: with --machine=playstation the source defines it as an I/O register"},
        {"GPUSTAT", "R3000", "asm", "--machine=playstation",
         "GNU as source: with --machine=playstation the source defines it as an I/O register"},
        {"I_STAT", "R3000", "asm", "", ""},
        {".text", "R3000", "asm", "", "GNU as source: GNU as defines it as the section of that name"},
        {".data", "R3000", "asm", "", "GNU as source: GNU as defines it as the section of that name"},
        {".bss", "R3000", "asm", "", "GNU as source: GNU as defines it as the section of that name"},
        {".rdata", "R3000", "asm", "", ""},
        {".LBFC00000", "R3000", "asm", "", "GNU as source: the source names its own labels so (.L and the address)"},
        {"r1", "R3000", "asm", "", ""},
        {"LBL0001", "R3000", "text", "", "the listing: the listing names its own labels so (LBL and a number)"},
        {"LBL0001", "R3000", "jsonl", "", "the listing: the listing names its own labels so (LBL and a number)"},
        {"LBL0001", "R3000", "asm", "", ""},
        {"r1", "JRISCG", "asm", "", "MadMac source: MadMac reads it as a register"},
        {"PC", "JRISCG", "asm", "", "MadMac source: MadMac reads it as a register"},
        {"ne", "JRISCG", "asm", "", "MadMac source: MadMac reads it as a condition"},
        {"eq", "JRISCG", "asm", "", "MadMac source: MadMac reads it as a condition"},
        {"t", "JRISCG", "asm", "", "MadMac source: MadMac reads it as a condition"},
        {"CC", "JRISCG", "asm", "", "MadMac source: MadMac reads it as a condition"},
        {".gpu", "JRISCG", "asm", "", "MadMac source: MadMac reads a name with '.' as a directive or a local label"},
        {"G_FLAGS", "JRISCG", "asm", "--machine=jaguar",
         "MadMac source: with --machine=jaguar the source defines it as a hardware register"},
        {"JPIT1", "JRISCG", "asm", "--machine=jaguar",
         "MadMac source: with --machine=jaguar the source defines it as a hardware register"},
        {"G_FLAGS", "JRISCG", "asm", "", ""},
        {"L_F03010", "JRISCG", "asm", "", "MadMac source: the source names its own labels so (L_ and the address)"},
        {"r32", "JRISCG", "asm", "", ""},
        {"r1", "JRISCG", "text", "", ""},
    };
    const auto tools = r3000_test::Toolchain::Find();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.core + " " + c.format + " " + c.machine);
        fs::remove(dir / "out.txt");
        const bool mips = std::string_view(c.core) == "R3000";
        const fs::path image = kSamples / (mips ? "r3000-boot.bin" : "jaguar-gpu.bin");
        const std::uint32_t base = mips ? 0xBFC00000u : 0xF03000u;
        WriteFile(dir / "n.sym", r3000_test::Hex(base + 0x10).substr(2) + " " + c.name + "\n");
        std::vector<std::string> args = {"s", image.string(), "c", c.core, "b", r3000_test::Hex(base),
                                         "--symbols=n.sym", std::string("--format=") + c.format, "o", "out.txt"};
        if (*c.machine != '\0') {
            args.push_back(c.machine);
        }
        if (std::string_view(c.machine) == "--machine=playstation") {
            args.push_back("--endian=big");  // the image is big-endian, as a PlayStation's never is
        }
        const Outcome outcome = Run(args);
        if (*c.refusal != '\0') {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.err, std::string("riduru: n.sym:1: the name \"") + c.name + "\" cannot be written in " +
                                       c.refusal + "\n");
            EXPECT_FALSE(fs::exists(dir / "out.txt"));
            continue;
        }
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string text = ReadFile(dir / "out.txt");
        EXPECT_NE(text.find(c.name), std::string::npos) << text;
        if (std::string_view(c.format) != "asm") {
            continue;
        }
        if (!mips) {
            const auto assembled = AssembleMadMac(text, false);
            EXPECT_EQ(assembled.error, "");
            EXPECT_EQ(assembled.bytes, ReadFileBytes(image));
            continue;
        }
        if (!tools.missing.empty()) {
            continue;
        }
        const std::string raw = tools.Reassemble(dir / "out.txt", base, dir, false);
        ASSERT_FALSE(raw.empty()) << ReadFile(dir / "tools.log");
        EXPECT_EQ(ReadFileBytes(raw), ReadFileBytes(image));
    }
}

// The GPU's status poll reads GP1 as GPUSTAT and GP0 as GPUREAD: the source
// defines both names, and assembles back.
TEST_F(Names, LoadSideIoNamesAreDefinedInSource)
{
    const auto tools = r3000_test::Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    // lui $t0,0x1f80; lw $t1,0x1814($t0); lw $t2,0x1810($t0); nop
    const std::vector<std::uint8_t> code = {0x3C, 0x08, 0x1F, 0x80, 0x8D, 0x09, 0x18, 0x14,
                                            0x8D, 0x0A, 0x18, 0x10, 0x00, 0x00, 0x00, 0x00};
    WriteFile(dir / "poll.bin", code);
    const Outcome source = Run({"s", "poll.bin", "c", "R3000", "b", "0x80010000", "--machine=playstation", "--endian=big",
                                "--format=asm", "o", "poll.s"});
    ASSERT_EQ(source.status, 0) << source.err;
    const std::string text = ReadFile(dir / "poll.s");
    for (const char* expected : {"\t.set\tGPUSTAT, 0x1f801814\n", "\t.set\tGPUREAD, 0x1f801810\n", "%lo(GPUSTAT)",
                                 "%lo(GPUREAD)"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    const std::string raw = tools.Reassemble(dir / "poll.s", 0x80010000u, dir, false);
    ASSERT_FALSE(raw.empty()) << ReadFile(dir / "tools.log");
    EXPECT_EQ(ReadFileBytes(raw), code);
}

// Hostile names and a few hundred random ones from a fixed seed, each alone
// in a symbol file for GNU as source with the PlayStation's names: refused
// with its line, or taken. All those taken, together on the compiled
// sample's lines, give source that GNU as and ld build back to its bytes.
TEST_F(Names, GnuAsSourceTakesOnlyNamesThatAssembleBack)
{
    const auto tools = r3000_test::Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    std::vector<std::string> names = {".",      ".text",    ".data",  ".bss",       ".text.hot", ".rdata",  "..",
                                      ".L",     ".L0",      ".LBFC0000", ".L80010000", ".l80010000", "$t0",  "%hi",
                                      "a-b",      "sp",     "zero",       "t0",        "_gp",     "_gp_disp",
                                      ".set",   "I_STAT",   "GPUSTAT", "GPUREAD",   "GP0",       "i_stat",  "LBL0001",
                                      "hi",     "lo",       "end",    "_start",     "main",      "r1",      "$",
                                      std::string(200, 'x'), "a\x01" "b", "caf\xC3\xA9"};
    std::mt19937 random(27);
    const std::string alphabet = "abcXYZ_.0129$%-:";
    for (int i = 0; i < 200; ++i) {
        std::string name(1 + random() % 12, ' ');
        for (char& c : name) {
            c = alphabet[random() % alphabet.size()];
        }
        names.push_back(name);
    }
    const std::string image = (kSamples / "r3000-compiled.bin").string();
    const std::uint32_t base = 0x80010000;
    std::string kept;
    std::set<std::string> seen;
    std::uint32_t line = 0;
    for (const std::string& name : names) {
        if (!seen.insert(name).second) {
            continue;
        }
        SCOPED_TRACE(Visible(name));
        WriteFile(dir / "one.sym", r3000_test::Hex(base).substr(2) + " " + name + "\n");
        const Outcome outcome = Run({"s", image, "c", "R3000", "b", "0x80010000", "--machine=playstation", "--endian=big",
                                     "--symbols=one.sym", "--format=asm", "o", "one.s"});
        if (outcome.status != 0) {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_TRUE(outcome.err.starts_with("riduru: one.sym:1: ")) << outcome.err;
            continue;
        }
        kept += r3000_test::Hex(base + 4 * line++).substr(2) + " " + name + "\n";
    }
    EXPECT_GT(line, 50u);
    WriteFile(dir / "all.sym", kept);
    const Outcome source = Run({"s", image, "c", "R3000", "b", "0x80010000", "--machine=playstation", "--endian=big",
                                "--symbols=all.sym", "--format=asm", "o", "all.s"});
    ASSERT_EQ(source.status, 0) << source.err;
    const std::string raw = tools.Reassemble(dir / "all.s", base, dir, false);
    ASSERT_FALSE(raw.empty()) << ReadFile(dir / "tools.log");
    EXPECT_EQ(ReadFileBytes(raw), ReadFileBytes(image));
}
