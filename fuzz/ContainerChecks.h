#pragma once

// What every container a reader accepts must hold, whatever the file: code
// that lies inside the file at addresses that fit 32 bits, in address order,
// and names that are names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "input/Container.h"

namespace container_fuzz {

inline void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

inline void CheckContainer(const VEDURIZEDUDIVOZIVO::Container& container, std::size_t fileSize)
{
    using VEDURIZEDUDIVOZIVO::CodeSection;
    Check(!container.sections.empty(), "a container has code");
    std::uint32_t previous = 0;
    for (const CodeSection& section : container.sections) {
        Check(!section.name.empty(), "a section has a name");
        Check(section.size > 0, "a section has bytes");
        Check(section.fileOffset >= 0 && section.fileOffset + section.size <= static_cast<std::int64_t>(fileSize),
              "a section lies inside the file");
        Check(section.address + static_cast<std::uint64_t>(section.size) <= (std::uint64_t{1} << 32),
              "a section's addresses fit 32 bits");
        Check(section.address >= previous, "sections in address order");
        previous = section.address;
    }
    for (const auto& symbol : container.symbols) {
        Check(!symbol.name.empty() && symbol.name.find('\0') == std::string::npos, "a symbol has a name");
    }
    for (const auto& field : container.header) {
        Check(!field.name.empty(), "a header field has a name");
    }
}

}  // namespace container_fuzz
