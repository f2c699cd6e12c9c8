#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"

namespace jagrisc_test {

inline constexpr std::int32_t kGpu = 1;
inline constexpr std::int32_t kDsp = 2;
inline constexpr std::int32_t kCores[] = {kGpu, kDsp};

inline const char* CoreName(std::int32_t core)
{
    return core == kGpu ? "JRISCG" : "JRISCD";
}

// Big-endian bytes of 16-bit words.
inline std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w));
    }
    return bytes;
}

inline std::vector<std::int32_t> Offsets(const std::vector<riduru_test::Line>& lines)
{
    std::vector<std::int32_t> offsets;
    for (const auto& line : lines) {
        offsets.push_back(line.offset);
    }
    return offsets;
}

// The real GPU and DSP programs kept outside the repository, with a table of
// what every line means: RIDURU_JAG_CORPUS, or shared/jag-corpus beside the
// sources.
inline std::filesystem::path CorpusDir()
{
    if (const char* dir = std::getenv("RIDURU_JAG_CORPUS"); dir != nullptr && dir[0] != '\0') {
        return dir;
    }
    return std::filesystem::path(RIDURU_SOURCE_DIR) / ".." / "shared" / "jag-corpus";
}

inline bool HasCorpus(const std::filesystem::path& dir)
{
    return std::filesystem::is_directory(dir / "expected") && std::filesystem::is_directory(dir / "bin");
}

// The rows of a tab-separated table, header left out.
inline std::vector<std::vector<std::string>> ReadTable(const std::filesystem::path& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(riduru_test::ReadFile(path));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) {
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

// The image an annotation table of the corpus describes: the table's name up
// to its first dot names the image.
inline std::filesystem::path CorpusImage(const std::filesystem::path& dir, const std::filesystem::path& table)
{
    const std::string stem = table.stem().string();
    const std::string prefix = stem.substr(0, stem.find('.') + 1);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "bin")) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            return entry.path();
        }
    }
    return {};
}

}  // namespace jagrisc_test
