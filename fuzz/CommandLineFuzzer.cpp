// Argument vectors made of the input's NUL-separated pieces, through the
// parser and the check, and ParseNumber on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Banner, help and messages go to standard output; the fuzzer has no use for them.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> pieces{"riduru"};
    std::size_t start = 0;
    while (start <= input.size() && pieces.size() < 64) {
        const std::size_t end = input.find('\0', start);
        pieces.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& piece : pieces) {
        argv.push_back(piece.c_str());
        const std::int32_t number = riduru::ParseNumber(piece.c_str());
        const std::uint32_t address = riduru::ParseAddress(piece.c_str());
        if (number >= 0 && address != static_cast<std::uint32_t>(number) && number != INT32_MAX) {
            std::abort();  // the two readings agree wherever both are in range
        }
    }
    argv.push_back(nullptr);

    riduru::ResetSettings();
    riduru::ParseArguments(static_cast<int>(pieces.size()), argv.data());
    const bool valid = riduru::ValidateSettings();
    if (valid && (riduru::settings.sourceFileName == nullptr || riduru::settings.coreId < 0 ||
                  riduru::settings.coreId > 2)) {
        std::abort();
    }
    return 0;
}
