#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"

namespace riduru_test {

// The folder of public reference tables: RIDURU_REFERENCE, or the shared
// folder beside the checkout. Tests that read it skip when it is not there.
inline std::filesystem::path ReferenceDir()
{
    if (const char* dir = std::getenv("RIDURU_REFERENCE"); dir != nullptr && dir[0] != '\0') {
        return dir;
    }
    return std::filesystem::path(RIDURU_SOURCE_DIR) / ".." / "shared" / "reference";
}

// The text of a reference file, or empty when there is none.
inline std::string ReadReference(std::string_view name)
{
    const std::filesystem::path path = ReferenceDir() / name;
    return std::filesystem::is_regular_file(path) ? ReadFile(path) : std::string{};
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

inline std::string Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace riduru_test
