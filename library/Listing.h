#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BlockSource.h"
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
    // 8 bytes a line: a huge listing must stay small in memory. The mnemonic,
    // one of a few dozen fixed words, is kept once and named by its index;
    // operands and comment lie in a text block. The texts of a group of lines
    // lie back to back, so only the group's first text is pointed to.
    struct StoredLine {
        std::int32_t offset;
        std::uint8_t mnemonicIndex;
        std::uint8_t operandsLength;
        std::uint8_t commentLength;
        std::uint8_t inlineMnemonicLength;  // with kInlineMnemonic: stored before the operands
    };
    static_assert(sizeof(StoredLine) == 8);

    // Blocks of 2 MiB, the size of a huge page: a long listing faults in
    // its memory a huge page at a time.
    static constexpr unsigned kTextBlockBits = 21;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << kTextBlockBits;
    static_assert(kBlockBytes == BlockSource::kBlockBytes);
    static constexpr std::size_t kTextBlockSize = kBlockBytes;
    static constexpr std::size_t kLinesPerBlock = kBlockBytes / sizeof(StoredLine);
    // The first blocks are small: most listings are short, and a run that
    // makes many of them (a test, a fuzzer) should not pay for huge blocks.
    static constexpr std::size_t kFirstLines = 4096;
    static constexpr std::size_t kFirstTextBytes = 64 * 1024;
    static constexpr std::size_t kLinesPerGroup = 16;
    static constexpr std::size_t kMaxGroupText = kLinesPerGroup * 3 * kMaxTextLength;
    // Mnemonic index that means: the mnemonic is stored with the texts
    // (only when more than 255 distinct ones appear).
    static constexpr std::uint8_t kInlineMnemonic = 255;

    static std::size_t TextLength(const StoredLine& line)
    {
        return std::size_t{line.inlineMnemonicLength} + line.operandsLength + line.commentLength;
    }
    const char* TextAt(std::uint32_t textRef) const
    {
        return textBlocks[textRef >> kTextBlockBits].get() + (textRef & (kTextBlockSize - 1));
    }
    // Block and place in it of line index.
    static std::pair<std::size_t, std::size_t> Place(std::size_t index)
    {
        if (index < kFirstLines) {
            return {0, index};
        }
        index -= kFirstLines;
        return {1 + index / kLinesPerBlock, index % kLinesPerBlock};
    }
    const StoredLine& Stored(std::size_t index) const
    {
        const auto [block, place] = Place(index);
        return lineBlocks[block][place];
    }
    ListingLine MakeLine(const StoredLine& stored, const char* text) const;
    std::uint8_t MnemonicIndex(std::string_view mnemonic);
    class LabelCursor;
    std::size_t FormatInto(const ListingLine& line, char* out, LabelCursor* labels) const;
    std::size_t FormatOffsetField(std::int32_t offset, char* out) const;

    // Lines and texts live in fixed-size blocks: growing never copies what is
    // stored, and the peak stays close to what is in use.
    struct BlockDeleter {
        void operator()(void* block) const { BlockSource::Release(block); }
    };
    template <typename T>
    using Block = std::unique_ptr<T[], BlockDeleter>;
    template <typename T>
    Block<T> NewBlock(std::size_t smallBytes = 0)
    {
        return Block<T>(static_cast<T*>(smallBytes != 0 ? BlockSource::TakeSmall(smallBytes) : blockSource->Take()));
    }

    // Declared before the blocks: they go back before it stops its helper.
    std::unique_ptr<BlockSource> blockSource = std::make_unique<BlockSource>();

    std::vector<Block<StoredLine>> lineBlocks;
    std::vector<Block<char>> textBlocks;
    std::vector<std::uint32_t> groupText;  // block index << kTextBlockBits | position in block
    std::size_t textUsed = 0;
    std::size_t textCapacity = 0;  // of the last text block
    std::size_t lineCount = 0;

    std::vector<std::string> mnemonics;
    // Recently seen mnemonic texts by address, so that the literal of a
    // decoder's table is matched without comparing it to every known one.
    struct MnemonicCacheEntry {
        const char* data = nullptr;
        std::size_t length = 0;
        std::uint8_t index = 0;
    };
    std::array<MnemonicCacheEntry, 256> mnemonicCache{};

    const LabelTable* labelTable;
    bool offsetInComment;
    std::uint32_t maxOperandsLength = 0;
    std::int32_t startOffset;
    std::uint32_t baseAddress;
    std::string_view commentPrefix = ";";
};

}  // namespace VEDURIZEDUDIVOZIVO
