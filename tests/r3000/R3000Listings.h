#pragma once

// riduru's R3000 listings as the tests that compare them with the binutils
// read them: made by the real binary with option O, one record a line.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace r3000_test {

struct ListingOptions {
    std::uint32_t address = 0;  // b: the address of the image's first byte
    bool complete = false;      // --complete
    bool littleEndian = false;  // --endian=little
};

// The listing (option O) of a raw image, run in dir.
inline riduru_test::Outcome List(const std::string& raw, const ListingOptions& options,
                                 const std::filesystem::path& dir)
{
    std::vector<std::string> args{"s", raw, "c", "R3000", "O"};
    if (options.address != 0) {
        char base[16];
        std::snprintf(base, sizeof base, "0x%08x", static_cast<unsigned>(options.address));
        args.insert(args.end(), {"b", base});
    }
    if (options.complete) {
        args.emplace_back("--complete");
    }
    if (options.littleEndian) {
        args.emplace_back("--endian=little");
    }
    return riduru_test::RunRiduru(args, dir);
}

// One line of a listing made with option O.
struct Listed {
    std::uint32_t address = 0;
    std::string label;
    std::string mnemonic;
    std::string operands;
};

inline std::vector<Listed> ParseListing(const std::string& text)
{
    std::vector<Listed> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        Listed listed;
        listed.address = static_cast<std::uint32_t>(std::stoul(line.substr(0, line.find(' ')), nullptr, 16));
        std::size_t at = line.find('\t') + 1;  // past the offset field
        if (line.compare(at, 3, "\t\t\t") == 0) {
            at += 3;
        } else {
            const auto colon = line.find(":\t", at);
            listed.label = line.substr(at, colon - at);
            at = colon + 2;
        }
        const auto mnemonicEnd = line.find('\t', at);
        listed.mnemonic = line.substr(at, mnemonicEnd - at);
        at = std::min(line.size(), mnemonicEnd + (listed.mnemonic.size() >= 4 ? 2 : 3));
        listed.operands = line.substr(at, line.find('\t', at) - at);
        lines.push_back(listed);
    }
    return lines;
}

}  // namespace r3000_test
