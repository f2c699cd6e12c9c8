#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/TextFormat.h"

// Small writers the syntaxes lay their lines out with, straight into the
// room an output buffer gives.
namespace VEDURIZEDUDIVOZIVO::writing {

inline char* Put(char* out, std::string_view text)
{
    CopyShort(out, text.data(), text.size());
    return out + text.size();
}

// Up to 8 tabs in one move (a line's room has more than that to spare), more
// a block at a time.
inline char* PutTabs(char* out, std::size_t count)
{
    for (std::size_t done = 0; done < count; done += 8) {
        std::memcpy(out + done, "\t\t\t\t\t\t\t\t", 8);
    }
    return out + count;
}

inline char* PutHex8(char* out, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i) {
        std::memcpy(out + 2 * i, &detail::kHexPairs[2 * (value & 0xFF)], 2);
        value >>= 8;
    }
    return out + 8;
}

inline char* PutDecimal(char* out, std::uint64_t value)
{
    // Two digits at a time, from the end of a buffer long enough for any value.
    char digits[20];
    char* start = digits + sizeof digits;
    while (value >= 100) {
        start -= 2;
        std::memcpy(start, &detail::kDecimalPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (value >= 10) {
        start -= 2;
        std::memcpy(start, &detail::kDecimalPairs[2 * value], 2);
    } else {
        *--start = static_cast<char>('0' + value);
    }
    return Put(out, {start, static_cast<std::size_t>(digits + sizeof digits - start)});
}

// Room in operands for an instruction spelt as "mnemonic<tab>operands": the
// names in it and a constant for everything else.
inline char* SpellingRoom(std::string& operands, std::size_t namesLength)
{
    constexpr std::size_t kOwnText = 512;  // a mnemonic and its operands, names apart
    operands.resize(kOwnText + namesLength);
    return operands.data();
}

// The instruction spelt at the start of operands, up to end, handed over as
// its two parts.
inline void SplitSpelled(const char* operandsStart, const char* end, std::string& mnemonic, std::string& operands)
{
    const auto start = static_cast<std::size_t>(operandsStart - operands.data());
    mnemonic.assign(operands.data(), start - 1);
    operands.resize(static_cast<std::size_t>(end - operands.data()));
    operands.erase(0, start);
}

}  // namespace VEDURIZEDUDIVOZIVO::writing
