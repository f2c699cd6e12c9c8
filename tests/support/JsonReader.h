/*
 * Parses listing lines as JSON into a tree of Json values that tests read field by field.
 * JsonReader walks a string_view with one cursor, at, which Take moves forward only when a literal
 * token matches. Value looks at the next bytes, builds null, a boolean, an integer, a string, an
 * array or an object, and calls itself for items and fields. Document accepts a parse only if the
 * cursor has reached the end, so bytes left over reject the line. Objects splits a text on line
 * feeds, reads each line with a fresh reader, and reports each unreadable line as a test failure
 * while keeping the lines it can read.
 */
#pragma once

// A strict reader of JSON lines as the listing writes them, for the tests
// that read listings and executables' headers field by field.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace riduru_test {

// A JSON value of the kinds a listing line holds.
struct Json {
    // A default Json is Null, which is exactly what Value returns for "null". Which fields matter
    // depends on kind: number and negative for Number, truth for Bool, text for String, items for
    // Array, fields and order for Object.
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::uint64_t number = 0;  // the magnitude of a number
    bool negative = false;
    bool truth = false;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    // std::map sorts its keys, so order is kept beside it for tests that check the sequence in
    // which fields were written.
    std::vector<std::string> order;  // field names as written

    bool Has(const std::string& name) const { return fields.count(name) != 0; }
    // fields.at throws std::out_of_range for an absent name, so call Has first for fields that may
    // be missing.
    const Json& operator[](const std::string& name) const { return fields.at(name); }
    std::int64_t Signed() const
    {
        // The sign and the magnitude are kept apart: -24 is stored as number 24 with negative
        // true, and Signed returns -24.
        return negative ? -static_cast<std::int64_t>(number) : static_cast<std::int64_t>(number);
    }
};

// A strict reader of one object: no blanks, strings with RFC 8259 escapes.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text(text) {}

    std::optional<Json> Document()
    {
        auto value = Value();
        return value && at == text.size() ? value : std::nullopt;
    }

private:
    std::optional<Json> Value()
    {
        Json value;
        if (Take("null")) {
            return value;
        }
        if (Take("true") || Take("false")) {
            value.kind = Json::Kind::Bool;
            // After "true" the cursor is past the 'e', so at - 2 is 'u'; after "false" it is 's'.
            value.truth = text[at - 2] == 'u';
            return value;
        }
        // A minus is taken first. It may only be followed by digits; a minus before a string is
        // rejected below, and a minus before anything else is rejected at the check after that.
        value.negative = Take("-");
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value.kind = Json::Kind::Number;
            // "0" alone is accepted, but "07" is rejected.
            if (text[at] == '0' && at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9') {
                return std::nullopt;  // no leading zeros
            }
            // Only integer digits are read. A fraction or an exponent is left unread, so the
            // enclosing array or object, or Document, rejects the line.
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                value.number = value.number * 10 + static_cast<std::uint64_t>(text[at++] - '0');
            }
            return value;
        }
        if (at < text.size() && text[at] == '"') {
            value.kind = Json::Kind::String;
            return !value.negative && String(value.text) ? std::optional(value) : std::nullopt;
        }
        if (value.negative) {
            return std::nullopt;
        }
        if (Take("[")) {
            value.kind = Json::Kind::Array;
            while (!Take("]")) {
                // A comma is required before every item except the first. "[1,]" fails because
                // Value cannot read ']', while "[]" ends at once.
                if (!value.items.empty() && !Take(",")) {
                    return std::nullopt;
                }
                auto item = Value();
                if (!item) {
                    return std::nullopt;
                }
                value.items.push_back(*item);
            }
            return value;
        }
        if (!Take("{")) {
            return std::nullopt;
        }
        value.kind = Json::Kind::Object;
        while (!Take("}")) {
            std::string name;
            // A trailing comma, as in {"a":1,}, fails because String needs a quote where the '}'
            // stands.
            if ((!value.order.empty() && !Take(",")) || !String(name) || !Take(":")) {
                return std::nullopt;
            }
            auto field = Value();
            // A repeated field name rejects the whole object rather than overwriting the first
            // value.
            if (!field || value.fields.count(name) != 0) {
                return std::nullopt;
            }
            value.order.push_back(name);
            value.fields[name] = *field;
        }
        return value;
    }

    bool String(std::string& out)
    {
        if (!Take("\"")) {
            return false;
        }
        while (at < text.size() && text[at] != '"') {
            const char c = text[at++];
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= text.size()) {
                return false;
            }
            const char escaped = text[at++];
            if (escaped == 'u' && at + 4 <= text.size()) {
                out += static_cast<char>(std::stoi(std::string(text.substr(at, 4)), nullptr, 16));
                at += 4;
            } else if (escaped == '"' || escaped == '\\' || escaped == '/') {
                out += escaped;
            } else {
                return false;
            }
        }
        return Take("\"");
    }

    bool Take(std::string_view token)
    {
        // substr clamps at the end of the text, so a token that runs past the end never matches;
        // at never exceeds text.size().
        if (text.substr(at, token.size()) != token) {
            return false;
        }
        at += token.size();
        return true;
    }

    std::string_view text;
    std::size_t at = 0;
};

// Example: "{\"a\":1}\n{}\n" gives two objects, the first with one field "a" that holds number 1.
inline std::vector<Json> Objects(const std::string& text)
{
    std::vector<Json> objects;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "the last line ends in a line feed";
        const auto object = JsonReader(std::string_view(text).substr(start, end - start)).Document();
        EXPECT_TRUE(object.has_value()) << Visible(text.substr(start, end - start));
        if (object) {
            objects.push_back(*object);
        }
        start = end + 1;
    }
    return objects;
}

}  // namespace riduru_test
