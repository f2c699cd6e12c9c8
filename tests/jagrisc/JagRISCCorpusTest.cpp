// Real GPU and DSP programs, kept outside the repository with a table of what
// every line means and where the hunt pattern lies. The tests skip when the
// folder is not there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "JagRISCTestSupport.h"
#include "TestSupport.h"
#include "jagrisc/JagRISC.h"
#include "listing/Listing.h"
#include "output/LabelTable.h"

namespace {

namespace fs = std::filesystem;
using namespace VEDURIZEDUDIVOZIVO;

// Copies the text returned by riduru_test::ReadFile byte for byte into a vector, so the image
// holds exactly the file's bytes.
std::vector<std::uint8_t> ReadImage(const fs::path& path)
{
    const std::string text = riduru_test::ReadFile(path);
    return {text.begin(), text.end()};
}

// Reads hex with std::stol in base 16, with or without a 0x prefix, and stops at the first non-hex
// character: "1a4]" gives 0x1a4, which is 420. Text that starts with no hex digit throws
// std::invalid_argument, and that fails the test.
std::int32_t HexOffset(const std::string& text)
{
    return static_cast<std::int32_t>(std::stol(text, nullptr, 16));
}

// Each test here skips instead of failing when jagrisc_test::HasCorpus finds no corpus at
// CorpusDir, so a checkout without the folder still passes.
class JagRISCCorpus : public testing::Test {
protected:
    void SetUp() override
    {
        dir = jagrisc_test::CorpusDir();
        if (!jagrisc_test::HasCorpus(dir)) {
            GTEST_SKIP() << "no corpus at " << dir;
        }
    }

    fs::path dir;
};

// Names in the table's operands: "LBL[->offset]" is the label of that line.
constexpr std::string_view kLabelPlaceholder = "LBL[->";

// For each table under expected, decodes its image over the table's span. It then compares every
// instruction row's mnemonic and operands with the decoder's line at the same offset.
TEST_F(JagRISCCorpus, AnnotatedLinesAgree)
{
    int tables = 0;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir / "expected")) {
        const fs::path table = entry.path();
        // hunt.tsv has its own columns and is read by HuntFindsTheListedPairs.
        if (table.extension() != ".tsv" || table.filename() == "hunt.tsv") {
            continue;
        }
        ++tables;
        SCOPED_TRACE(table.filename().string());
        const fs::path imagePath = jagrisc_test::CorpusImage(dir, table);
        ASSERT_FALSE(imagePath.empty());
        const auto rows = jagrisc_test::ReadTable(table);
        ASSERT_FALSE(rows.empty());
        const std::string stem = table.stem().string();
        // A table whose stem holds ".gpu" is decoded as GPU code; every other table is decoded as
        // DSP code.
        const bool isGpu = stem.find(".gpu") != std::string::npos;

        const auto image = ReadImage(imagePath);
        // The range runs from the first row's offset to the end of the last row's bytes. Column 1
        // holds two hex digits per byte, so a last row at 0x40 with "e400" ends the range at 0x42.
        const auto decoded =
            riduru_test::Decode(isGpu ? jagrisc_test::kGpu : jagrisc_test::kDsp, image, HexOffset(rows.front()[0]),
                                HexOffset(rows.back()[0]) + static_cast<std::int32_t>(rows.back()[1].size() / 2));
        // Keyed by offset so each row finds its line directly; a row at an offset where no line
        // starts is a failure, not a skip.
        std::map<std::int32_t, riduru_test::Line> lines;
        for (const auto& line : decoded.lines) {
            lines[line.offset] = line;
        }
        for (const auto& row : rows) {
            // Only rows of kind "instr" with at least seven columns are checked and counted.
            if (row.size() < 7 || row[2] != "instr") {
                continue;
            }
            ++checked;
            const std::int32_t offset = HexOffset(row[0]);
            const auto found = lines.find(offset);
            if (found == lines.end()) {
                ADD_FAILURE() << "no line at " << row[0] << " (" << row[4] << ")";
                continue;
            }
            std::string operands = row[6];
            // Only the first placeholder in the operands is replaced. For "NE, LBL[->1a4]" the
            // decoder must hold a label for offset 0x1a4 and a line there, and the operands then
            // compare as "NE, " followed by that label.
            if (const auto at = operands.find(kLabelPlaceholder); at != std::string::npos) {
                const auto close = operands.find(']', at);
                // HexOffset stops at the closing ']', so the rest of the string needs no trimming.
                const std::int32_t target = HexOffset(operands.substr(at + kLabelPlaceholder.size()));
                const auto labelled = decoded.labels.find(target);
                const std::string label = labelled != decoded.labels.end() ? labelled->second : "";
                EXPECT_FALSE(label.empty()) << row[0] << ": no label at " << target;
                EXPECT_TRUE(lines.count(target)) << row[0] << ": target " << target << " is not a line";
                operands.replace(at, close + 1 - at, label);
            }
            EXPECT_EQ(found->second.mnemonic, row[5]) << row[0] << " " << row[4];
            EXPECT_EQ(found->second.operands, operands) << row[0] << " " << row[4];
        }
    }
    // Both counts make sure a corpus with no tables, or with no instruction rows, cannot pass
    // without checking anything.
    EXPECT_GT(tables, 0);
    EXPECT_GT(checked, 0);
}

TEST_F(JagRISCCorpus, HuntFindsTheListedPairs)
{
    // Keyed by image file name and start, read as decimal from column 2; each row adds one hex
    // offset from column 3 where a pair is expected.
    std::map<std::pair<std::string, std::int32_t>, std::vector<std::int32_t>> expected;
    for (const auto& row : jagrisc_test::ReadTable(dir / "expected" / "hunt.tsv")) {
        ASSERT_GE(row.size(), 4u);
        expected[std::make_pair(row[0], std::stoi(row[2]))].push_back(HexOffset(row[3]));
    }
    ASSERT_FALSE(expected.empty());
    for (auto& [key, offsets] : expected) {
        // Sorted so the comparison does not depend on the order of rows in hunt.tsv.
        std::sort(offsets.begin(), offsets.end());
    }
    for (const auto& entry : fs::directory_iterator(dir / "bin")) {
        const std::string name = entry.path().filename().string();
        const auto image = ReadImage(entry.path());
        // Starts 0 and 1 cover both word alignments, since the hunt reads words only at start +
        // 2k.
        for (const std::int32_t start : {0, 1}) {
            for (const std::int32_t core : jagrisc_test::kCores) {
                SCOPED_TRACE(testing::Message() << name << " start " << start << " " << jagrisc_test::CoreName(core));
                // End 0 covers the whole file, the base is 0, and the last true asks for the hunt.
                const auto result = riduru_test::Decode(core, image, start, 0, 0, true);
                // operator[] yields an empty list for a file and start the table does not name, so
                // no match is expected there; both cores expect the same offsets.
                const auto& offsets = expected[std::make_pair(name, start)];
                EXPECT_EQ(jagrisc_test::Offsets(result.lines), offsets);
            }
        }
    }
}

}  // namespace
