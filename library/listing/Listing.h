#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "output/OutputBuffer.h"
#include "output/Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

// The place a run's lines flow through, written by the run's syntax. A
// listing is made in two passes over the same lines: in the first, nothing
// is written and the listing only learns the longest operands text, which
// places the comment column; in the second, each line is written as it is
// added, to the output buffer.
class Listing {
public:
    // labelColumn is false in a hunt run: its lines stand on no label.
    Listing(const Syntax& syntax, bool labelColumn) : syntax(syntax), labelColumn(labelColumn) {}

    // From now on lines are written to out.
    void WriteTo(OutputBuffer& out) { this->out = &out; }

    void AddLine(std::int32_t offset, std::string_view mnemonic, std::string_view operands,
                 std::string_view comment);
    // Texts are kept up to kMaxTextLength bytes; decoders give at most 99.
    void AddLine(const ListingLine& line);

    // Called with every line written, as it is added (tests and fuzzers look).
    void Observe(std::function<void(const ListingLine&)> observer) { this->observer = std::move(observer); }

    // A line's operands text is this long (the first pass, without the line).
    void MeasureOperands(std::size_t length);
    std::uint32_t MaxOperandsLength() const { return maxOperandsLength; }

    // The text of one line, without its line feed.
    std::string FormatLine(const ListingLine& line) const;

    static constexpr std::size_t kMaxTextLength = 255;
    // Longest a line can be in the classic text and JSON lines, for names of
    // up to kMaxTextLength bytes.
    static constexpr std::size_t kMaxLineLength = 8192;

private:
    const Syntax& syntax;
    bool labelColumn;
    std::uint32_t maxOperandsLength = 0;
    OutputBuffer* out = nullptr;
    std::function<void(const ListingLine&)> observer;
};

}  // namespace VEDURIZEDUDIVOZIVO
