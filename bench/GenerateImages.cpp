// Writes a benchmark image.
//
//   riduru_bench_images r3000|jaguar SIZE_MIB FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ImageGenerator.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s r3000|jaguar SIZE_MIB FILE\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const long mebibytes = std::strtol(argv[2], nullptr, 10);
    if ((kind != "r3000" && kind != "jaguar") || mebibytes <= 0 || mebibytes > 1024) {
        std::fprintf(stderr, "usage: %s r3000|jaguar SIZE_MIB FILE\n", argv[0]);
        return 2;
    }
    const auto size = static_cast<std::uint32_t>(mebibytes) << 20;
    const auto image = kind == "r3000" ? riduru_bench::R3000Image(size) : riduru_bench::JaguarImage(size);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
