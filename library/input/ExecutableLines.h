#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Container.h"
#include "base/Escaped.h"

namespace VEDURIZEDUDIVOZIVO {

// The lines an executable's listing has beside its instructions, as the
// program writes them and the Python module gives them back: in JSON lines
// its header and each code section as objects of their own, in the text
// listing a line before each section of an ELF file.

// The value --input takes for a kind of file.
inline const char* InputName(InputKind kind)
{
    return kind == InputKind::PsxExe ? "psx-exe" : kind == InputKind::Elf ? "elf" : "raw";
}

// A JSON string of text: quotes, backslashes and every byte outside printable
// ASCII escaped, so that a name from the file can neither end the string nor
// break the line.
inline std::string JsonText(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// {"header":{"input":"psx-exe","pc0":"0x80010000",...}} and a line feed.
inline std::string HeaderJsonLine(const Container& container)
{
    std::string header = "{\"header\":{\"input\":" + JsonText(InputName(container.kind));
    for (const HeaderField& field : container.header) {
        header.append(",").append(JsonText(field.name)).append(":").append(JsonText(field.value));
    }
    return header + "}}\n";
}

// The line before a section's listing: a JSON object, or in the text listing
// "; section .text: 1024 bytes at 00400000 (file offset 00001000)".
inline std::string SectionLine(std::string_view name, std::int64_t fileOffset, std::uint32_t address,
                               std::int64_t size, bool json)
{
    if (json) {
        return "{\"section\":" + JsonText(name) + ",\"offset\":" + std::to_string(fileOffset) +
               ",\"address\":" + std::to_string(address) + ",\"size\":" + std::to_string(size) + "}\n";
    }
    char place[64];
    std::snprintf(place, sizeof place, ": %lld bytes at %08x (file offset %08llx)\n", static_cast<long long>(size),
                  address, static_cast<unsigned long long>(fileOffset));
    return "; section " + Escaped(name) + place;
}

}  // namespace VEDURIZEDUDIVOZIVO
