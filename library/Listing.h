#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "RunConfig.h"

namespace VEDURIZEDUDIVOZIVO {

class LabelTable;

// One output line as a decoder added it. The texts point into the listing's
// own store and live as long as the listing.
struct ListingLine {
    std::int32_t offset = 0;
    std::string_view comment;
    std::string_view mnemonic;
    std::string_view operands;
};

// The lines of one run in the order added, laid out only when written, so
// that the comment column follows the longest operands of the whole listing
// and a label made by a later branch still shows on an earlier line.
class Listing {
public:
    // labelTable is null in a hunt run: the listing then has no label column.
    Listing(const LabelTable* labelTable, const RunConfig& config);

    // Each text is kept up to kMaxTextLength bytes; decoders give at most 99.
    void AddLine(std::int32_t offset, std::string_view mnemonic, std::string_view operands,
                 std::string_view comment);

    std::size_t LineCount() const { return lineCount; }
    ListingLine Line(std::size_t index) const;
    std::uint32_t MaxOperandsLength() const { return maxOperandsLength; }

    // The text of one line, without its line feed.
    std::string FormatLine(const ListingLine& line) const;

    // Every line in order, each followed by a line feed; an empty listing
    // writes nothing. Returns false when the stream failed.
    bool WriteTo(std::ostream& stream) const;

    static constexpr std::size_t kMaxTextLength = 255;
    // Longest text FormatLine can give for one line.
    static constexpr std::size_t kMaxLineLength = 1024;

private:
    struct StoredLine {
        const char* text;  // mnemonic, operands, comment, back to back
        std::int32_t offset;
        std::uint8_t mnemonicLength;
        std::uint8_t operandsLength;
        std::uint8_t commentLength;
    };

    // Lines and their texts live in fixed-size blocks: growing never copies
    // what is stored, and the peak stays close to what is in use.
    static constexpr std::size_t kLinesPerBlock = 16384;
    static constexpr std::size_t kTextBlockSize = 1 << 20;

    char* StoreText(std::size_t size);
    const StoredLine& Stored(std::size_t index) const
    {
        return lineBlocks[index / kLinesPerBlock][index % kLinesPerBlock];
    }
    std::size_t FormatInto(const ListingLine& line, char* out) const;
    std::size_t FormatOffsetField(std::int32_t offset, char* out) const;

    std::vector<std::unique_ptr<StoredLine[]>> lineBlocks;
    std::vector<std::unique_ptr<char[]>> textBlocks;
    std::size_t textUsed = kTextBlockSize;
    std::size_t lineCount = 0;

    const LabelTable* labelTable;
    bool offsetInComment;
    std::uint32_t maxOperandsLength = 0;
    std::int32_t startOffset;
    std::uint32_t baseAddress;
    std::string_view commentPrefix = ";";
};

}  // namespace VEDURIZEDUDIVOZIVO
