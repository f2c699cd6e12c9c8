// Writes a large symbol file, or reads symbol files into a table, for timing
// and peak memory with /usr/bin/time -v.
//
//   riduru_bench_symbols generate LINES FILE   splat, nm and no$ lines in turn, out of order
//   riduru_bench_symbols read FILE...          reads the files only: the baseline
//   riduru_bench_symbols parse FILE...         reads them and fills one table
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "names/SymbolFileReader.h"

namespace {

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s generate LINES FILE | read FILE... | parse FILE...\n", program);
    return 2;
}

int Generate(long lines, const char* path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    char line[96];
    for (long i = 0; i < lines; ++i) {
        // Addresses 4 bytes apart, visited in a scattered order.
        const auto step = static_cast<unsigned long>(i) * 7919u % static_cast<unsigned long>(lines);
        const auto address = static_cast<unsigned>(0x80010000u + step * 4u);
        if (i % 3 == 0) {
            std::snprintf(line, sizeof line, "func_%08X = 0x%08X; // type:func size:0x4\n", address, address);
        } else if (i % 3 == 1) {
            std::snprintf(line, sizeof line, "%08X T func_%08X\n", address, address);
        } else {
            std::snprintf(line, sizeof line, "%08X func_%08X,00000004\n", address, address);
        }
        out << line;
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return Usage(argv[0]);
    }
    const std::string mode = argv[1];
    if (mode == "generate") {
        const long lines = argc == 4 ? std::strtol(argv[2], nullptr, 10) : 0;
        return lines > 0 ? Generate(lines, argv[3]) : Usage(argv[0]);
    }
    if (mode != "read" && mode != "parse") {
        return Usage(argv[0]);
    }
    std::vector<std::string> texts;
    std::size_t textBytes = 0;
    for (int i = 2; i < argc; ++i) {
        // One allocation of the file's size, so the baseline holds the text once.
        std::ifstream in(argv[i], std::ios::binary | std::ios::ate);
        std::string text(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
        in.seekg(0);
        if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        textBytes += text.size();
        texts.push_back(std::move(text));
    }
    if (mode == "read") {
        std::printf("%zu bytes of text\n", textBytes);
        return 0;
    }
    VEDURIZEDUDIVOZIVO::SymbolTable table;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    try {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            VEDURIZEDUDIVOZIVO::ParseSymbolFile(texts[i], argv[i + 2], table);
        }
    } catch (const VEDURIZEDUDIVOZIVO::SymbolFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("%zu symbols, %zu warnings, %.3f s (%.3f s of processor time), %zu bytes held (%.1f a symbol)\n",
                table.Count(), table.WarningCount(), seconds.count(), cpuSeconds, table.HeldBytes(),
                static_cast<double>(table.HeldBytes()) / static_cast<double>(table.Count() ? table.Count() : 1));
    return 0;
}
