#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace VEDURIZEDUDIVOZIVO {

// The operands and the comment of a line are each built in a buffer of 100
// bytes, so at most 99 characters of either are kept.
inline constexpr std::size_t kLineTextCapacity = 100;

class LineText {
public:
    std::string_view View() const { return {data.data(), length}; }
    std::size_t Length() const { return length; }
    void Clear() { length = 0; }

    // Appends as much of text as still fits below the 99-character cut.
    void Append(std::string_view text);
    void Append(char c)
    {
        if (length < kLineTextCapacity - 1) {
            data[length++] = c;
        }
    }

private:
    std::array<char, kLineTextCapacity> data{};
    std::size_t length = 0;
};

// One value for a conversion of a format text: a number for %d and %x, a
// text for %s.
class FormatArg {
public:
    constexpr FormatArg(std::int64_t number) : number(number) {}  // NOLINT: implicit on purpose
    constexpr FormatArg(int number) : number(number) {}            // NOLINT
    constexpr FormatArg(std::uint32_t number) : number(number) {}  // NOLINT
    constexpr FormatArg(std::string_view text) : text(text), isText(true) {}  // NOLINT
    constexpr FormatArg(const char* text) : text(text), isText(true) {}       // NOLINT

    std::int64_t number = 0;
    std::string_view text;
    bool isText = false;
};

// printf-style formatting into a line buffer, with the C library's bounded
// semantics: what lies beyond 99 characters is cut. Conversions: %d (the value
// as a signed 32-bit number), %x (as unsigned 32-bit, lower case), %s, %c and
// %%, each with an optional 0 flag and width. A conversion without a value
// prints as 0 or as empty text. The result replaces what out held.
void FormatText(LineText& out, std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace VEDURIZEDUDIVOZIVO
