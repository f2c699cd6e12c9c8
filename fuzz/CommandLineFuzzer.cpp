// Argument vectors made of the input's NUL-separated pieces, through the
// parser and the check, silently and aloud, and ParseNumber on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Banner, help and classic messages go to standard output; the fuzzer has no use for them.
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

    const int argc = static_cast<int>(pieces.size());
    const riduru::ParseResult parsed = riduru::ParseArguments(argc, argv.data());
    const riduru::Settings& settings = parsed.settings;
    const bool valid = riduru::ValidateSettings(settings);
    if (valid && (settings.sourceFileName == nullptr || settings.coreId < 0 || settings.coreId > 2)) {
        std::abort();
    }
    // The silent parse reads the same; a format that the parse ends with is
    // one the run knows it was asked for before anything was printed.
    const riduru::ParseResult silent = riduru::ParseArguments(argc, argv.data(), riduru::MessageStreams::Silent());
    if (!(silent.settings == settings) || silent.outcome != parsed.outcome || silent.complained != parsed.complained) {
        std::abort();
    }
    if (riduru::IsMachineFormat(settings.format) && !riduru::AsksForMachineFormat(argc, argv.data())) {
        std::abort();
    }
    return 0;
}
