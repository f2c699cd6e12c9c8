// The formatter against the C library's bounded formatting, over every format
// text of every decoder table, with extreme values in every conversion.
#include <climits>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/TextFormat.h"
#include "jagrisc/JagRISCTable.h"
#include "r3000/R3000Tables.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// One argument for a conversion. Text kinds carry their value in text and every numeric kind in
// number, matching how Ours builds its FormatArg list.
struct Value {
    ParsedFormat::Kind kind;
    std::int64_t number = 0;
    std::string text;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// snprintf with the values passed as the types their conversions expect.
template <typename... Passed>
void Reference(char* out, const char* format, std::span<const Value> values, Passed... passed)
{
    // Each recursion takes one value off the front and appends it as a typed argument. The cap of
    // six passed arguments bounds how many instantiations the template produces.
    if constexpr (sizeof...(Passed) < 6) {
        if (!values.empty()) {
            const Value& v = values.front();
            switch (v.kind) {
            case ParsedFormat::Kind::Decimal:
                // Decimal goes as int and Hex as unsigned, so extremes such as INT_MIN or
                // 0xffffffff reach snprintf in the types %d and %x expect.
                return Reference(out, format, values.subspan(1), passed..., static_cast<int>(v.number));
            case ParsedFormat::Kind::Hex:
                return Reference(out, format, values.subspan(1), passed..., static_cast<unsigned>(v.number));
            case ParsedFormat::Kind::Char:
                return Reference(out, format, values.subspan(1), passed..., static_cast<int>(v.number));
            default:
                return Reference(out, format, values.subspan(1), passed..., v.text.c_str());
            }
        }
    }
    // Once the span is empty, the gathered arguments are formatted into at most kLineTextCapacity
    // bytes, terminator included, the same size as the expected buffer.
    std::snprintf(out, kLineTextCapacity, format, passed...);
}
#pragma GCC diagnostic pop

// Runs the library's formatter on the same values. FormatText takes an initializer list, so each
// argument count needs its own call.
std::string Ours(const ParsedFormat& format, const std::vector<Value>& values)
{
    std::vector<FormatArg> args;
    for (const Value& v : values) {
        args.push_back(v.kind == ParsedFormat::Kind::Text ? FormatArg(std::string_view(v.text)) : FormatArg(v.number));
    }
    LineText out;
    switch (args.size()) {
    case 0: FormatText(out, format, {}); break;
    case 1: FormatText(out, format, {args[0]}); break;
    case 2: FormatText(out, format, {args[0], args[1]}); break;
    case 3: FormatText(out, format, {args[0], args[1], args[2]}); break;
    case 4: FormatText(out, format, {args[0], args[1], args[2], args[3]}); break;
    // No table row has more than four conversions, so a larger count reports a failure instead of
    // formatting.
    default: ADD_FAILURE() << "more values than any row has"; break;
    }
    return std::string(out.View());
}

// Extremes for each conversion: both signed bounds, small and large negatives, and hex words with
// the top bit set.
const std::vector<std::int64_t> kDecimals{0, 1, 31, -1, -16, INT_MAX, INT_MIN, 1000000};
const std::vector<std::int64_t> kHexes{0, 0x1f, 0xffff, 0xffff8a46, 0x80000000, 0xffffffff};
// The texts include an empty one, a label with five hex digits, and long texts of 60 and 98
// characters to test the bound on line length.
const std::vector<std::string> kTexts{"", "LBL0000", "LBL10000", "!! Bits 16-25 & 6-10 should be zero",
                                      std::string(60, 'y'), std::string(98, 'z')};

// Collects the kinds of the pieces that are not literal, then formats eight rounds of values and
// compares each result with the C library's.
void CheckFormat(const ParsedFormat& format, const std::string& where)
{
    ASSERT_TRUE(format.Parsed()) << where;
    std::vector<ParsedFormat::Kind> kinds;
    for (std::size_t i = 0; i < format.PieceCount(); ++i) {
        if (format.PieceAt(i).kind != ParsedFormat::Kind::Literal) {
            kinds.push_back(format.PieceAt(i).kind);
        }
    }
    const std::string text(format.Text());
    // Eight rounds reach every entry of all three value lists, the longest of which has eight.
    for (std::size_t round = 0; round < 8; ++round) {
        std::vector<Value> values;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            Value v{kinds[i], 0, {}};
            // Offsetting by the piece index gives neighbouring conversions different values in the
            // same round. For example, round 2 with two decimals picks kDecimals[2] = 31 and
            // kDecimals[3] = -1.
            const std::size_t pick = round + i;
            if (kinds[i] == ParsedFormat::Kind::Text) {
                v.text = kTexts[pick % kTexts.size()];
            } else if (kinds[i] == ParsedFormat::Kind::Hex) {
                v.number = kHexes[pick % kHexes.size()];
            } else {
                v.number = kDecimals[pick % kDecimals.size()];
            }
            values.push_back(v);
        }
        char expected[kLineTextCapacity];
        Reference(expected, text.c_str(), values);
        EXPECT_EQ(Ours(format, values), expected) << where << ": \"" << text << "\" round " << round;
    }
}

// Every row reachable from a table, following the rows that lead on.
void CheckGroup(const kit::Group& group, const std::string& name)
{
    for (std::uint32_t i = 0; i < group.size; ++i) {
        const kit::Row& row = group.rows[i];
        const std::string where = name + "/" + std::to_string(i);
        // A row that is not a leaf points on to a further group, which is searched depth first.
        // The path built in where, such as classic/3/12, names the row in failures.
        if (!row.leaf) {
            CheckGroup(*row.next, where);
            continue;
        }
        CheckFormat(row.note, where);
        CheckFormat(row.comment, where);
    }
}

}  // namespace

TEST(FormatTables, EveryR3000RowFormatsAsTheCLibraryDoes)
{
    CheckGroup(R3000Tables::kClassic, "classic");
    CheckGroup(R3000Tables::kComplete, "complete");
}

TEST(FormatTables, EveryJaguarRowFormatsAsTheCLibraryDoes)
{
    CheckGroup(jagrisc::kGpuGroup, "GPU");
    CheckGroup(jagrisc::kDspGroup, "DSP");
}

TEST(FormatTables, ParsedAndUnparsedTextsAgree)
{
    // Escaped percents, widths, a left-justify flag, an unknown conversion and plain text, each
    // given three values whether it uses them or not.
    for (const char* text : {"100%% R%d", "%%", "%c%c", "#%s$%02x, R%d", "%5d|%-d|%q", "plain"}) {
        const ParsedFormat format(text);
        LineText parsed;
        LineText unparsed;
        FormatText(parsed, format, {65, 66, 67});
        // The unparsed path must agree with the parsed one, even for texts that fail to parse.
        FormatText(unparsed, std::string_view(text), {65, 66, 67});
        EXPECT_EQ(parsed.View(), unparsed.View()) << text;
    }
    // An unknown conversion makes the parse fail, and so does a long run of conversions.
    EXPECT_FALSE(ParsedFormat("%q").Parsed());
    EXPECT_FALSE(ParsedFormat("%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d").Parsed());
}
