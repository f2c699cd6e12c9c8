// A second reading of the same bytes: the MIPS binutils' disassembler. Every
// word that objdump decodes as an R3000 instruction must get a decoded line
// under --complete, with the same mnemonic, registers, immediates and branch
// and jump targets (the fields, not their spelling). The images are the
// round-trip source assembled in both byte orders, and real compiler output
// (samples/r3000-compiled.bin). objdump is run when the test runs; no
// compiler is needed.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "R3000Listings.h"
#include "R3000Toolchain.h"
#include "TestSupport.h"
#include "r3000/R3000.h"

namespace {

namespace fs = std::filesystem;
using r3000_test::Listed;
using r3000_test::Toolchain;

const fs::path kSourceDir = RIDURU_SOURCE_DIR;

// One instruction line of objdump's listing.
struct Dumped {
    std::uint32_t address = 0;
    std::uint32_t word = 0;
    std::string mnemonic;
    std::string operands;
};

bool IsHex(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Its instruction lines: "  address:<tab>word <tab>mnemonic[<tab>operands]".
std::vector<Dumped> ParseObjdump(const std::string& text)
{
    std::vector<Dumped> dumped;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) {
        const auto colon = row.find(":\t");
        const auto first = row.find_first_not_of(' ');
        if (colon == std::string::npos || row.compare(colon + 10, 2, " \t") != 0) {
            continue;
        }
        const std::string address = row.substr(first, colon - first);
        const std::string word = row.substr(colon + 2, 8);
        if (!IsHex(address) || !IsHex(word)) {
            continue;
        }
        const std::string rest = row.substr(colon + 12);
        const auto tab = rest.find('\t');
        dumped.push_back({static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)),
                          static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)), rest.substr(0, tab),
                          tab == std::string::npos ? "" : rest.substr(tab + 1)});
    }
    return dumped;
}

std::vector<std::string> Tokens(const std::string& operands)
{
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : operands + ",") {
        if (c == ',' || c == '(' || c == ')') {
            if (!token.empty()) {
                tokens.push_back(token);
            }
            token.clear();
        } else if (c != ' ') {
            token += c;
        }
    }
    return tokens;
}

// A field as a number; nullopt for a value that stands for any number.
using Field = std::optional<std::int64_t>;

std::int64_t Number(const std::string& text, int base)
{
    std::size_t used = 0;
    const std::int64_t value = std::stoll(text, &used, base);
    if (used != text.size()) {
        throw std::invalid_argument(text);
    }
    return value;
}

Field ObjdumpField(const std::string& token)
{
    // Floating-point control registers by name.
    static const std::map<std::string, std::int64_t> controls{{"c1_fir", 0}, {"c1_fccr", 25}, {"c1_fexr", 26},
                                                               {"c1_fenr", 28}, {"c1_fcsr", 31}};
    if (const auto control = controls.find(token); control != controls.end()) {
        return control->second;
    }
    if (token.starts_with("$f")) {
        return Number(token.substr(2), 10);
    }
    if (token.starts_with("$")) {
        return Number(token.substr(1), 10);
    }
    if (token.starts_with("0x")) {
        return Number(token.substr(2), 16);
    }
    return Number(token, 10);
}

// objdump's fields in the order riduru shows them.
std::vector<Field> ObjdumpFields(const Dumped& dumped)
{
    std::vector<Field> fields;
    for (const auto& token : Tokens(dumped.operands)) {
        fields.push_back(ObjdumpField(token));
    }
    if (dumped.mnemonic == "jalr" && fields.size() == 1) {
        fields.insert(fields.begin(), 31);  // the link register it leaves out
    }
    if ((dumped.mnemonic == "div" || dumped.mnemonic == "divu") && fields.size() == 3 && fields[0] == 0) {
        fields.erase(fields.begin());  // the destination of its divide macro
    }
    if (dumped.mnemonic == "break") {
        // The 20-bit code in two halves of ten bits.
        const std::int64_t high = fields.empty() ? 0 : *fields[0];
        const std::int64_t low = fields.size() < 2 ? 0 : *fields[1];
        fields = {high << 10 | low};
    }
    if (dumped.mnemonic == "syscall" && fields.empty()) {
        fields = {0};  // the code it leaves out when it is 0
    }
    if (dumped.word == 0) {
        fields.clear();  // NOP
    }
    return fields;
}

// riduru's fields: registers, immediates, and labels as the address of the
// line that carries them.
std::vector<Field> OurFields(const Listed& listed, const std::map<std::string, std::uint32_t>& labels)
{
    std::vector<Field> fields;
    for (const auto& token : Tokens(listed.operands)) {
        if (token.starts_with("LBL")) {
            const auto label = labels.find(token);
            if (label == labels.end()) {
                ADD_FAILURE() << "label " << token << " is on no line";
                fields.push_back(std::nullopt);
            } else {
                fields.push_back(label->second);
            }
        } else if (token.starts_with("R[") && token.ends_with("]")) {
            fields.push_back(Number(token.substr(2, token.size() - 3), 10));
        } else if ((token.starts_with("R") || token.starts_with("F")) && token.size() > 1 &&
                   std::isdigit(static_cast<unsigned char>(token[1])) != 0) {
            fields.push_back(Number(token.substr(1), 10));
        } else if (token.starts_with("$")) {
            fields.push_back(Number(token.substr(1), 16));
        } else if (token.size() > 1 && std::isdigit(static_cast<unsigned char>(token[0])) != 0) {
            fields.push_back(Number(token, 10));
        } else {
            // A coprocessor-0 register by name; "??" names several.
            Field field;
            const auto& names = VEDURIZEDUDIVOZIVO::R3000::cop0RegisterNames;
            for (std::size_t i = 0; i < names.size() && token != "??"; ++i) {
                if (names[i] == token) {
                    field = static_cast<std::int64_t>(i);
                }
            }
            EXPECT_TRUE(field.has_value() || token == "??") << "unknown operand " << token;
            fields.push_back(field);
        }
    }
    return fields;
}

bool SameField(const Field& ours, const Field& theirs)
{
    // objdump gives signed immediates in decimal, riduru their 16 bits.
    return !ours || !theirs || *ours == *theirs || (*theirs < 0 && *ours == (*theirs & 0xFFFF));
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool SameMnemonic(const Listed& ours, const Dumped& theirs)
{
    const std::string mnemonic = Lower(ours.mnemonic);
    if (theirs.word == 0) {
        return mnemonic == "nop";
    }
    // objdump names a coprocessor operation cz.
    if (mnemonic.starts_with("cop")) {
        return theirs.mnemonic == "c" + mnemonic.substr(3);
    }
    return mnemonic == theirs.mnemonic;
}

bool IsFallback(const Listed& listed)
{
    return listed.mnemonic == "TODO" || listed.mnemonic == "UNSPC" || listed.mnemonic == "EXCPT";
}

struct Image {
    std::string name;
    fs::path source;  // assembled when set, else the image itself
    fs::path raw;
    std::uint32_t address;
    bool littleEndian;
    bool allCode;  // every word of it is an instruction objdump knows
};

void PrintTo(const Image& image, std::ostream* out)
{
    *out << image.name;
}

class R3000Objdump : public testing::TestWithParam<Image> {};

TEST_P(R3000Objdump, AgreesOnEveryWordItDecodes)
{
    const Toolchain tools = Toolchain::Find();
    REQUIRE_TOOLCHAIN(tools);
    const Image& image = GetParam();
    const fs::path dir = riduru_test::MakeTempDir();
    std::string raw = image.raw.string();
    if (!image.source.empty()) {
        raw = tools.Build(image.source, image.address, dir, image.littleEndian);
        ASSERT_FALSE(raw.empty());
    }
    const auto outcome = r3000_test::List(raw, {image.address, true, image.littleEndian}, dir);
    const std::string dump = tools.Disassemble(raw, image.address, image.littleEndian, dir);
    fs::remove_all(dir);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const auto listed = r3000_test::ParseListing(outcome.out);
    const auto dumped = ParseObjdump(dump);
    ASSERT_EQ(listed.size(), dumped.size()) << dump;
    std::map<std::string, std::uint32_t> labels;
    for (const Listed& line : listed) {
        if (!line.label.empty()) {
            labels[line.label] = line.address;
        }
    }

    std::size_t checked = 0;
    std::size_t undefined = 0;
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const Dumped& theirs = dumped[i];
        const Listed& ours = listed[i];
        ASSERT_EQ(ours.address, theirs.address);
        const std::string where = "word " + std::to_string(i) + " (" + theirs.mnemonic + " " + theirs.operands +
                                  ") listed as " + ours.mnemonic + " " + ours.operands;
        if (theirs.mnemonic == ".word") {
            // Not an R3000 instruction to objdump either; riduru may know it
            // from a later processor.
            ++undefined;
            continue;
        }
        if (theirs.mnemonic == "c0" || theirs.mnemonic == "c1") {
            // An operation of coprocessor 0 or of the floating-point unit
            // that they do not have: undefined on the R3000.
            EXPECT_TRUE(IsFallback(ours)) << where;
            ++undefined;
            continue;
        }
        ++checked;
        EXPECT_FALSE(IsFallback(ours)) << where;
        EXPECT_TRUE(SameMnemonic(ours, theirs)) << where;
        const auto ourFields = OurFields(ours, labels);
        const auto theirFields = ObjdumpFields(theirs);
        EXPECT_EQ(ourFields.size(), theirFields.size()) << where;
        for (std::size_t f = 0; f < std::min(ourFields.size(), theirFields.size()); ++f) {
            EXPECT_TRUE(SameField(ourFields[f], theirFields[f])) << where << ": field " << f;
        }
    }
    std::printf("%s: %zu words, %zu compared, %zu not R3000 instructions to objdump\n",
                image.name.c_str(), dumped.size(), checked, undefined);
    EXPECT_GT(checked, 0u);
    if (image.allCode) {
        EXPECT_EQ(checked, dumped.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    R3000, R3000Objdump,
    testing::Values(Image{"RoundTripBigEndian", kSourceDir / "tests" / "r3000" / "R3000RoundTrip.s", {}, 0xbfc00000u,
                          false, false},
                    Image{"RoundTripLittleEndian", kSourceDir / "tests" / "r3000" / "R3000RoundTrip.s", {},
                          0xbfc00000u, true, false},
                    Image{"CompiledSample", {}, kSourceDir / "samples" / "r3000-compiled.bin", 0x80010000u, false,
                          true}),
    [](const testing::TestParamInfo<Image>& info) { return info.param.name; });

}  // namespace
