/*
 * Tells an input's kind by matching its first bytes against a table of magic texts, else raw, and
 * prints 32-bit values as "0x" plus eight hex digits.
 */
#include "Container.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace VEDURIZEDUDIVOZIVO {

namespace {

struct Signature {
    std::string_view magic;
    InputKind kind;
};

// The ELF magic is two literals so the hex escape does not swallow the E.
constexpr Signature kSignatures[] = {
    {{"PS-X EXE", 8}, InputKind::PsxExe},
    {{"\x7f" "ELF", 4}, InputKind::Elf},
};

}  // namespace

InputKind DetectInput(std::span<const std::uint8_t> head)
{
    for (const Signature& signature : kSignatures) {
        // A shorter head cannot match, and std::equal never reads past it.
        if (head.size() >= signature.magic.size() &&
            std::equal(signature.magic.begin(), signature.magic.end(), head.begin(),
                       [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; })) {
            return signature.kind;
        }
    }
    return InputKind::Raw;
}

std::string HexWord(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace VEDURIZEDUDIVOZIVO
