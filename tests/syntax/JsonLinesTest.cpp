// The machine-readable listing, field by field against the text listing of
// the same run.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JsonReader.h"
#include "TestSupport.h"
#include "api/ListingRun.h"
#include "listing/Listing.h"
#include "output/LabelTable.h"
#include "syntax/Syntaxes.h"

using namespace VEDURIZEDUDIVOZIVO;
using riduru_test::Json;
using riduru_test::Objects;
using riduru_test::Visible;

namespace {

// Each byte becomes two lowercase hex digits, high nibble first: {0x27, 0xBD} gives "27bd", and an
// empty span gives "".
std::string Hex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// start, end and base go to RunConfig::ForImage unchanged; cut trims the loaded bytes before that.
struct Case {
    const char* name;
    const char* sample;
    std::int32_t coreId;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::uint32_t base = 0;
    std::size_t cut = 0;  // bytes dropped from the end of the file
};

}  // namespace

TEST(JsonLines, EveryFieldAgreesWithTheTextListing)
{
    // The cases cover all three cores, ranges that begin inside the file, and cuts that leave a
    // partial instruction at the end, which the bytes check below meets as a DC.B line.
    const Case cases[] = {
        {"R3000 at the reset vector", "r3000-boot.bin", 0, 0, 0, 0xBFC00000u},
        {"R3000 from 0x10, jumps outside the range", "r3000-boot.bin", 0, 0x10, 0x60, 0xBFC00010u},
        {"R3000 without a base, a cut word at the end", "r3000-boot.bin", 0, 0, 0, 0, 2},
        {"GPU routine in a cartridge", "jaguar-cart.bin", 1, 0x20, 0x58, 0xF03000u},
        {"GPU whole cartridge, a word cut by the end", "jaguar-cart.bin", 1, 0, 0, 0, 3},
        {"DSP", "jaguar-dsp.bin", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = riduru_test::ReadFileBytes(std::filesystem::path(RIDURU_SOURCE_DIR) / "samples" / c.sample);
        // cut is subtracted from the file's size, so it must not exceed the sample's length.
        bytes.resize(bytes.size() - c.cut);
        const RunConfig config = RunConfig::ForImage(bytes, c.coreId, c.start, c.end, c.base);
        // The same config is listed twice, as text and as JSON lines, so the two outputs pair up
        // by index once their counts match.
        const auto text = riduru_test::Run(config);
        const auto objects = Objects(riduru_test::Run(config, RunKind::Disassemble, ListingFormat::JsonLines).text);
        ASSERT_EQ(objects.size(), text.lines.size());
        // Labels are recorded by offset, but a target gives an address, so the labels are re-keyed
        // through the range's AddressOf.
        std::map<std::uint32_t, std::string> labelAt;  // by shown address
        for (const auto& [offset, label] : text.labels) {
            labelAt[config.range.AddressOf(offset)] = label;
        }
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const Json& object = objects[i];
            const riduru_test::Line& line = text.lines[i];
            SCOPED_TRACE(line.offset);
            const std::vector<std::string> order{"offset", "address", "bytes", "label", "mnemonic", "operands", "comment"};
            // Only the first seven names are compared, because fields such as target and ops may
            // follow them.
            EXPECT_EQ(std::vector<std::string>(object.order.begin(), object.order.begin() + 7), order);
            EXPECT_EQ(object["offset"].number, static_cast<std::uint64_t>(line.offset));
            EXPECT_EQ(object["address"].number, config.range.AddressOf(line.offset));
            // The bytes of the instruction as they stand in the file: up to
            // the next line, or all that is left at a DC.B line.
            const std::size_t next = i + 1 < objects.size() ? static_cast<std::size_t>(text.lines[i + 1].offset)
                                     : line.mnemonic == "DC.B" ? bytes.size()
                                     : static_cast<std::size_t>(line.offset) + (c.coreId == 0 ? 4 : line.mnemonic == "MOVEI" ? 6 : 2);
            // When another line follows, the span runs up to it, so a line that consumed several
            // words is compared whole. For the last line the width is chosen: 4 bytes on core 0, 6
            // for a Jaguar MOVEI, 2 otherwise. Example: a final MOVEI at offset 0x50 is compared
            // against bytes 0x50 to 0x55.
            EXPECT_EQ(object["bytes"].text,
                      Hex(std::span(bytes).subspan(static_cast<std::size_t>(line.offset), next - static_cast<std::size_t>(line.offset))));
            const auto own = text.labels.find(line.offset);
            if (own == text.labels.end()) {
                // The label field must be present even on unlabelled lines, holding null;
                // operator[] throws if it is absent.
                EXPECT_EQ(object["label"].kind, Json::Kind::Null);
            } else {
                EXPECT_EQ(object["label"].text, own->second);
            }
            EXPECT_EQ(object["mnemonic"].text, line.mnemonic);
            EXPECT_EQ(object["operands"].text, line.operands);
            EXPECT_EQ(object["comment"].text, line.comment);
            // rfind finds the last "LBL", and the expected target label is everything from there
            // to the end of the operands.
            const std::size_t named = line.operands.rfind("LBL");
            // ASSERT is used because target is read on the next lines, and reading an absent field
            // would throw.
            ASSERT_EQ(object.Has("target"), named != std::string::npos);
            if (named != std::string::npos) {
                const Json& target = object["target"];
                EXPECT_EQ(target["label"].text, line.operands.substr(named));
                // The target's line, when listed, carries that label.
                const auto listed = labelAt.find(static_cast<std::uint32_t>(target["address"].number));
                if (listed != labelAt.end()) {
                    EXPECT_EQ(listed->second, target["label"].text);
                }
            }
        }
    }
}

TEST(JsonLines, OperandsAreTypedByWhatTheWordMeans)
{
    // Each word's operands as the machine reads its fields.
    const std::string general = R"({"kind":"register","file":"general","number":)";
    // ops holds the exact JSON text expected for the first line's ops array.
    struct Case {
        std::int32_t coreId;
        std::vector<std::uint8_t> bytes;
        bool complete;
        Machine machine;
        std::string ops;  // of the first line
    };
    const Case cases[] = {
        // ADDIU R29, R29, -24: a sign-extended 16-bit field
        {0, {0x27, 0xBD, 0xFF, 0xE8}, false, Machine::None,
         "[" + general + "29}," + general + R"(29},{"kind":"immediate","value":-24,"bits":16,"signed":true}])"},
        // LW R31, 20(R29)
        {0, {0x8F, 0xBF, 0x00, 0x14}, false, Machine::None,
         "[" + general + R"(31},{"kind":"memory","base":29,"displacement":20,"bits":16,"signed":true}])"},
        // BREAK keeps its code, though the listing does not show it
        {0, {0x00, 0x01, 0x00, 0x4D}, false, Machine::None, R"([{"kind":"immediate","value":1025,"bits":20,"signed":false}])"},
        // MFC0 R5, SR; MTC1 R5, F4; MFC2 R5 and CTC2 R5 with the GTE's registers, under any name
        {0, {0x40, 0x05, 0x60, 0x00}, false, Machine::None, "[" + general + R"(5},{"kind":"register","file":"cop0","number":12}])"},
        {0, {0x44, 0x85, 0x20, 0x00}, true, Machine::None, "[" + general + R"(5},{"kind":"register","file":"float","number":4}])"},
        {0, {0x48, 0x05, 0x20, 0x00}, true, Machine::None,
         "[" + general + R"(5},{"kind":"register","file":"cop_data","number":4,"unit":2}])"},
        {0, {0x48, 0x05, 0x20, 0x00}, false, Machine::PlayStation,
         "[" + general + R"(5},{"kind":"register","file":"cop_data","number":4,"unit":2}])"},
        {0, {0x48, 0xC5, 0x20, 0x00}, true, Machine::None,
         "[" + general + R"(5},{"kind":"register","file":"cop_control","number":4,"unit":2}])"},
        // J 0x100: the target's address
        {0, {0x08, 0x00, 0x00, 0x40}, false, Machine::None, R"([{"kind":"target","value":256}])"},
        // a word no instruction takes names nothing; the bytes left at the end are 8-bit values
        {0, {0xFC, 0x00, 0x00, 0x00}, false, Machine::None, "[]"},
        {0, {0xFF, 0x7F}, false, Machine::None,
         R"([{"kind":"immediate","value":255,"bits":8,"signed":false},{"kind":"immediate","value":127,"bits":8,"signed":false}])"},
        // JR with condition 31 to 3 words on; SUBQ #32; MOVEI's whole value
        {1, {0xD4, 0x5F}, false, Machine::None, R"([{"kind":"condition","value":31},{"kind":"target","value":6}])"},
        {1, {0x18, 0x03}, false, Machine::None, R"([{"kind":"immediate","value":32,"bits":5,"signed":false},)" + general + "3}]"},
        {1, {0x98, 0x01, 0x56, 0x78, 0x12, 0x34}, false, Machine::None,
         R"([{"kind":"immediate","value":305419896,"bits":32,"signed":false},)" + general + "1}]"},
        // LOAD (R14 + 5 longs), LOAD (R14 + R5), STORE R3, (R15); MOVE PC, R3
        {1, {0xAC, 0xA3}, false, Machine::None,
         R"([{"kind":"memory","base":14,"displacement":20,"bits":0,"signed":false},)" + general + "3}]"},
        {1, {0xE8, 0xA3}, false, Machine::None, R"([{"kind":"memory","base":14,"index":5},)" + general + "3}]"},
        {2, {0xBD, 0xE3}, false, Machine::None,
         "[" + general + R"(3},{"kind":"memory","base":15,"displacement":0,"bits":0,"signed":false}])"},
        {1, {0xCC, 0x03}, false, Machine::None, R"([{"kind":"register","file":"pc","number":0},)" + general + "3}]"},
    };
    for (const Case& c : cases) {
        // complete and machine choose the names the run uses. The same MFC2 word gives the same
        // ops under complete and under PlayStation names, so typed operands do not depend on
        // names.
        RunConfig config = RunConfig::ForImage(c.bytes, c.coreId);
        config.complete = c.complete;
        config.machine = c.machine;
        const std::string text = riduru_test::Run(config, RunKind::Disassemble, ListingFormat::JsonLines).text;
        SCOPED_TRACE(text);
        const auto objects = Objects(text);
        ASSERT_FALSE(objects.empty());
        // ops must be the last field, because the text is cut out below up to the end of the line.
        EXPECT_EQ(objects[0].order.back(), "ops");
        EXPECT_EQ(objects[0]["ops"].kind, Json::Kind::Array);
        // ops is read as raw text rather than through the reader, so the exact spelling is
        // compared. The index points at the comma, 7 skips ,"ops":, and the length stops one byte
        // short of the first line feed to leave out the closing '}'.
        const std::size_t ops = text.find(",\"ops\":");
        ASSERT_NE(ops, std::string::npos);
        EXPECT_EQ(text.substr(ops + 7, text.find('\n') - ops - 8), c.ops);
    }
}

TEST(JsonLines, HuntCandidatesCarryTheirFields)
{
    // The whole cartridge is hunted with core 1.
    const auto bytes = riduru_test::ReadFileBytes(std::filesystem::path(RIDURU_SOURCE_DIR) / "samples" / "jaguar-cart.bin");
    const RunConfig config = RunConfig::ForImage(bytes, 1);
    const auto text = riduru_test::Run(config, RunKind::Hunt);
    const auto objects = Objects(riduru_test::Run(config, RunKind::Hunt, ListingFormat::JsonLines).text);
    ASSERT_EQ(objects.size(), text.lines.size());
    ASSERT_FALSE(objects.empty());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // A hunt line has exactly six fields, with no label and no ops.
        EXPECT_EQ(objects[i].order, (std::vector<std::string>{"offset", "address", "bytes", "mnemonic", "operands", "comment"}));
        EXPECT_EQ(objects[i]["offset"].number, static_cast<std::uint64_t>(text.lines[i].offset));
        EXPECT_EQ(objects[i]["bytes"].text,
                  Hex(std::span(bytes).subspan(static_cast<std::size_t>(text.lines[i].offset), 4)));
        EXPECT_EQ(objects[i]["mnemonic"].text, "JRISC");
        EXPECT_EQ(objects[i]["operands"].text, "Possible code for JRISC");
        EXPECT_EQ(objects[i]["comment"].text, "");
    }
}

TEST(JsonLines, TextsAreEscaped)
{
    // With the default RunConfig the expected line shows an address equal to the offset: 7 and 7.
    const RunConfig config;
    const auto syntax = CreateSyntax(ListingFormat::JsonLines, config);
    StringSink sink;
    OutputBuffer out(&sink);
    // Lines are fed straight to the Listing through AddLine, with no decoder, so the expected
    // output has neither bytes nor a label field.
    Listing listing(*syntax, false);
    listing.WriteTo(out);
    listing.AddLine(7, "Q\"", "a\\b", std::string_view("\t\n\x01\x7f\xe9/", 6));
    out.Flush();
    EXPECT_EQ(sink.text, "{\"offset\":7,\"address\":7,\"mnemonic\":\"Q\\\"\",\"operands\":\"a\\\\b\","
                         "\"comment\":\"\\u0009\\u000a\\u0001\\u007f\\u00e9/\"}\n");
    const auto objects = Objects(sink.text);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["comment"].text, std::string("\t\n\x01\x7f\xe9/"));
}

TEST(JsonLines, EveryByteThatNeedsEscapingIsFoundWhereverItStands)
{
    // Each byte alone at every place of a 20-byte text: escaped exactly when
    // JSON or plain ASCII asks for it.
    for (int byte = 0; byte < 256; ++byte) {
        // A byte is expected to be escaped when it is a control byte, DEL or above, a quote or a
        // backslash.
        const bool escaped = byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\';
        for (std::size_t at = 0; at < 20; ++at) {
            // Every run builds a fresh syntax, sink and listing, so the 256 bytes × 20 places give
            // 5120 independent listings.
            std::string text(20, 'x');
            text[at] = static_cast<char>(byte);
            const RunConfig config;
            const auto syntax = CreateSyntax(ListingFormat::JsonLines, config);
            StringSink sink;
            OutputBuffer out(&sink);
            Listing listing(*syntax, false);
            listing.WriteTo(out);
            listing.AddLine(0, "", text, "");
            out.Flush();
            // 12 is the length of "operands":" including both quotes, so start lands on the first
            // byte of the written text.
            const std::size_t start = sink.text.find("\"operands\":\"") + 12;
            const std::string written = sink.text.substr(start, sink.text.find("\",\"comment\"") - start);
            // Any escape adds at least one character, so a written length other than 20 shows that
            // escaping happened, and a length of 20 shows it did not.
            ASSERT_EQ(written.size() != text.size(), escaped) << byte << " at " << at << ": " << written;
            const auto objects = Objects(sink.text);
            ASSERT_EQ(objects.size(), 1u);
            // Reading the line back must give the original 20 bytes, whether or not they were
            // escaped.
            EXPECT_EQ(objects[0]["operands"].text, text) << byte << " at " << at;
        }
    }
}
