#pragma once

#include <string>
#include <string_view>

namespace VEDURIZEDUDIVOZIVO {

// Text from a file as a message or a listing line repeats it: a byte that is
// not printable ASCII, a quote or a backslash is written as \xNN, so that the
// text can neither drive a terminal nor split a line.
inline void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') {
            out += "\\x";
            out += "0123456789abcdef"[byte >> 4];
            out += "0123456789abcdef"[byte & 0xF];
        } else {
            out += c;
        }
    }
}

inline std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

}  // namespace VEDURIZEDUDIVOZIVO
