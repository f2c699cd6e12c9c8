#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ImageView.h"
#include "OutputBuffer.h"
#include "RunConfig.h"

namespace VEDURIZEDUDIVOZIVO {

class LabelTable;

// A region of code that a hunt found, for a line that stands for one.
struct FoundRegion {
    std::int64_t start = 0;  // file offsets; end is not included
    std::int64_t end = 0;
    std::string_view variant;  // "GPU", "DSP" or "either"
    int confidence = 0;        // 0 to 100
};

// One line as a decoder adds it: its texts, and what it stands for.
struct ListingLine {
    std::int32_t offset = 0;
    std::string_view comment;
    std::string_view mnemonic;
    std::string_view operands;
    std::uint32_t size = 0;      // bytes of the file the line stands for
    bool hasTarget = false;      // the texts name the label of target
    std::uint32_t target = 0;
    const FoundRegion* region = nullptr;  // the line stands for a region, not for bytes
};

// How lines are written: the classic listing for eyes, or one JSON object a
// line for scripts.
enum class ListingFormat : std::uint8_t { Text, JsonLines };

// The place a run's lines flow through. A listing is made in two passes over
// the same lines: in the first, nothing is written and the listing only
// learns the longest operands text, which places the comment column; in the
// second, each line is written as it is added, to the output buffer.
class Listing {
public:
    // labelTable is null in a hunt run: the listing then has no label column.
    Listing(const LabelTable* labelTable, const RunConfig& config, ListingFormat format = ListingFormat::Text);

    // From now on lines are written to out. maxOperandsLength is that of the
    // first pass over the same lines.
    void WriteTo(OutputBuffer& out, std::uint32_t maxOperandsLength);

    void AddLine(std::int32_t offset, std::string_view mnemonic, std::string_view operands,
                 std::string_view comment);
    // Texts are kept up to kMaxTextLength bytes; decoders give at most 99.
    void AddLine(const ListingLine& line);

    // Called with every line written, as it is added (tests and fuzzers look).
    void Observe(std::function<void(const ListingLine&)> observer) { this->observer = std::move(observer); }

    // A line's operands text is this long (the first pass, without the line).
    void MeasureOperands(std::size_t length);

    std::uint32_t MaxOperandsLength() const { return maxOperandsLength; }

    // The text of one line in the listing's format, without its line feed.
    std::string FormatLine(const ListingLine& line) const;

    static constexpr std::size_t kMaxTextLength = 255;
    // Longest text FormatLine can give for one line, in either format.
    static constexpr std::size_t kMaxLineLength = 8192;

private:
    std::size_t WriteText(const ListingLine& line, char* text) const;
    std::size_t WriteJson(const ListingLine& line, char* text) const;
    std::size_t FormatOffsetField(std::int32_t offset, char* text) const;
    // The key of a line's own label: the run makes its table with the
    // listing's address base, so labels stand on the addresses shown.
    std::uint32_t LabelKey(std::int32_t offset) const;

    const LabelTable* labelTable;
    ImageView image;
    ListingFormat format;
    bool offsetInComment;
    std::uint32_t maxOperandsLength = 0;
    std::uint32_t addressBase;  // shown address of file offset 0
    bool showAddress;           // with a base address, the offset field shows the address too
    std::string_view commentPrefix = ";";
    OutputBuffer* out = nullptr;
    std::function<void(const ListingLine&)> observer;
};

}  // namespace VEDURIZEDUDIVOZIVO
