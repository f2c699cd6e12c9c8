/*
 * Checks FormatText against snprintf for the %d and %x conversions and field widths the listing
 * uses, and separately for %s, %%, the cut at 99 characters and missing arguments. FormatText
 * writes a format string and a list of FormatArg values into a LineText. The Format helper wraps
 * one call and copies the result into a std::string, so each expectation compares plain strings.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/TextFormat.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

std::string Format(std::string_view format, std::initializer_list<FormatArg> args)
{
    LineText out;
    FormatText(out, format, args);
    return std::string(out.View());
}

}  // namespace

TEST(TextFormat, MatchesTheCLibraryOnTheConversionsTheListingUses)
{
    const std::int64_t numbers[] = {0, 1, 9, 10, 15, 16, 31, 32, 255, 0x1234, 0x8a46, 0xffff,
                                    -1, -16, 0x7fffffff, -0x7fffffff - 1, 0xffffffff, 0x56781234};
    const char* formats[] = {"%d", "%x", "%02x", "%04x", "%08x", "R%d, $%04x(R%d)", "#$%02x", "(%x)"};
    for (const char* format : formats) {
        for (const std::int64_t n : numbers) {
            char expected[100];
            // Formats with a 'd' get int arguments so negative numbers print signed. The hex-only
            // formats get unsigned, so -1 under "%x" is expected as ffffffff.
            if (std::string_view(format).find('d') != std::string_view::npos) {
                std::snprintf(expected, sizeof expected, format, static_cast<int>(n), static_cast<int>(n),
                              static_cast<int>(n));
            } else {
                std::snprintf(expected, sizeof expected, format, static_cast<unsigned>(n));
            }
            // Every format receives three copies of the number, and formats with fewer conversions
            // leave the extra ones unused.
            EXPECT_EQ(Format(format, {n, n, n}), expected) << format << " with " << n;
        }
    }
}

TEST(TextFormat, TextsAndPercentSigns)
{
    EXPECT_EQ(Format("If R%d == R%d bra %s", {3, 5, "LBL0000"}), "If R3 == R5 bra LBL0000");
    EXPECT_EQ(Format("%s", {""}), "");
    EXPECT_EQ(Format("100%%", {}), "100%");
    EXPECT_EQ(Format("R%d = %s  %s", {5, "SR", ""}), "R5 = SR  ");
}

TEST(TextFormat, CutsAtNinetyNineCharacters)
{
    const std::string longText(150, 'a');
    EXPECT_EQ(Format("%s", {std::string_view(longText)}), std::string(99, 'a'));
    // 95 'b' characters plus the eight hex digits of 0x12345678 would make 103 characters, so only
    // "1234" fits before the cut at 99.
    EXPECT_EQ(Format("%s%08x", {std::string_view(std::string(95, 'b')), 0x12345678}), std::string(95, 'b') + "1234");
    char expected[100];
    // snprintf into a 100-byte buffer cuts the same way: 97 'c' characters, a space and "R" make
    // 99, and "31" is lost.
    std::snprintf(expected, sizeof expected, "%s R%d", std::string(97, 'c').c_str(), 31);
    EXPECT_EQ(Format("%s R%d", {std::string_view(std::string(97, 'c')), 31}), expected);
}

TEST(TextFormat, MissingValuesPrintAsZeroOrNothing)
{
    // With no arguments at all, %d still prints 0 and %s prints nothing.
    EXPECT_EQ(Format("R%d, %s.", {}), "R0, .");
}
