#include "Listing.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "LabelTable.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

char* Put(char* out, std::string_view text)
{
    if (text.empty()) {
        return out;  // an empty view may carry no address at all
    }
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* PutTabs(char* out, std::size_t count)
{
    std::memset(out, '\t', count);
    return out + count;
}

char* PutHex8(char* out, std::uint32_t value)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    return out + 8;
}

}  // namespace

Listing::Listing(const LabelTable* labelTable, const RunConfig& config)
    : labelTable(labelTable), offsetInComment(config.offsetInComment),
      startOffset(config.startOffset), baseAddress(config.baseAddress)
{
}

std::uint8_t Listing::MnemonicIndex(std::string_view mnemonic)
{
    MnemonicCacheEntry& cached =
        mnemonicCache[(reinterpret_cast<std::uintptr_t>(mnemonic.data()) >> 2) % mnemonicCache.size()];
    if (cached.data == mnemonic.data() && cached.length == mnemonic.size() && cached.index < mnemonics.size() &&
        mnemonics[cached.index] == mnemonic) {
        return cached.index;
    }
    std::size_t index = 0;
    while (index < mnemonics.size() && mnemonics[index] != mnemonic) {
        ++index;
    }
    if (index == mnemonics.size()) {
        if (index == kInlineMnemonic) {
            return kInlineMnemonic;
        }
        mnemonics.emplace_back(mnemonic);
    }
    cached = {mnemonic.data(), mnemonic.size(), static_cast<std::uint8_t>(index)};
    return static_cast<std::uint8_t>(index);
}

void Listing::AddLine(std::int32_t offset, std::string_view mnemonic, std::string_view operands,
                      std::string_view comment)
{
    mnemonic = mnemonic.substr(0, kMaxTextLength);
    operands = operands.substr(0, kMaxTextLength);
    comment = comment.substr(0, kMaxTextLength);

    if (lineCount == 0) {
        lineBlocks.push_back(NewBlock<StoredLine>(kFirstLines * sizeof(StoredLine)));
    } else if (lineCount >= kFirstLines && (lineCount - kFirstLines) % kLinesPerBlock == 0) {
        lineBlocks.push_back(NewBlock<StoredLine>());
    }
    if (lineCount % kLinesPerGroup == 0) {
        // A group's texts never straddle two blocks.
        if (textBlocks.empty() || textUsed + kMaxGroupText > textCapacity) {
            if (textBlocks.size() >= (std::size_t{1} << (32 - kTextBlockBits))) {
                throw std::length_error("listing text exceeds 4 GiB");
            }
            textCapacity = textBlocks.empty() ? kFirstTextBytes : kTextBlockSize;
            textBlocks.push_back(NewBlock<char>(textBlocks.empty() ? kFirstTextBytes : 0));
            textUsed = 0;
        }
        groupText.push_back(static_cast<std::uint32_t>(((textBlocks.size() - 1) << kTextBlockBits) | textUsed));
    }
    const std::uint8_t mnemonicIndex = MnemonicIndex(mnemonic);
    const bool inlineMnemonic = mnemonicIndex == kInlineMnemonic;
    char* text = textBlocks.back().get() + textUsed;
    if (inlineMnemonic) {
        text = Put(text, mnemonic);
    }
    text = Put(Put(text, operands), comment);
    textUsed = static_cast<std::size_t>(text - textBlocks.back().get());
    const auto [block, place] = Place(lineCount);
    lineBlocks[block][place] = {
        offset, mnemonicIndex, static_cast<std::uint8_t>(operands.size()),
        static_cast<std::uint8_t>(comment.size()), static_cast<std::uint8_t>(inlineMnemonic ? mnemonic.size() : 0)};
    ++lineCount;
    maxOperandsLength = std::max<std::uint32_t>(maxOperandsLength, static_cast<std::uint32_t>(operands.size()));
}

ListingLine Listing::MakeLine(const StoredLine& stored, const char* text) const
{
    ListingLine line;
    line.offset = stored.offset;
    if (stored.mnemonicIndex == kInlineMnemonic) {
        line.mnemonic = {text, stored.inlineMnemonicLength};
        text += stored.inlineMnemonicLength;
    } else {
        line.mnemonic = mnemonics[stored.mnemonicIndex];
    }
    line.operands = {text, stored.operandsLength};
    line.comment = {text + stored.operandsLength, stored.commentLength};
    return line;
}

ListingLine Listing::Line(std::size_t index) const
{
    const std::size_t first = index - index % kLinesPerGroup;
    const char* text = TextAt(groupText[index / kLinesPerGroup]);
    for (std::size_t i = first; i < index; ++i) {
        text += TextLength(Stored(i));
    }
    return MakeLine(Stored(index), text);
}

std::size_t Listing::FormatOffsetField(std::int32_t offset, char* out) const
{
    char* p = out;
    const auto fileOffset = static_cast<std::uint32_t>(offset);
    if (baseAddress != 0) {
        // The start offset, not file offset 0, sits at the base address.
        p = PutHex8(p, baseAddress - static_cast<std::uint32_t>(startOffset) + fileOffset);
        p = Put(p, " (");
        p = PutHex8(p, fileOffset);
        p = Put(p, ")\t");
    } else {
        p = PutHex8(p, fileOffset);
        *p++ = '\t';
    }
    return static_cast<std::size_t>(p - out);
}

// Label lookups of a listing being written: the keys of consecutive lines
// mostly rise, so a cursor walks the labels in key order instead of hashing
// every line's key.
class Listing::LabelCursor {
public:
    explicit LabelCursor(const LabelTable& table) : table(table), sorted(table.SortedByAddress()) {}

    std::size_t Text(std::uint32_t key, char* out)
    {
        if (key < lastKey) {
            position = static_cast<std::size_t>(
                std::lower_bound(sorted.begin(), sorted.end(), key,
                                 [](const LabelTable::Label& label, std::uint32_t k) { return label.address < k; }) -
                sorted.begin());
        }
        while (position < sorted.size() && sorted[position].address < key) {
            ++position;
        }
        lastKey = key;
        if (position < sorted.size() && sorted[position].address == key) {
            return table.NumberText(sorted[position].number, out);
        }
        return 0;
    }

private:
    const LabelTable& table;
    std::vector<LabelTable::Label> sorted;
    std::size_t position = 0;
    std::uint32_t lastKey = 0;
};

std::size_t Listing::FormatInto(const ListingLine& line, char* out, LabelCursor* labels) const
{
    char* p = out;
    if (!offsetInComment) {
        p += FormatOffsetField(line.offset, p);
    }
    if (labelTable != nullptr) {
        const std::uint32_t key = labelTable->BaseAddress() + static_cast<std::uint32_t>(line.offset);
        const std::size_t length = labels != nullptr ? labels->Text(key, p) : labelTable->LabelText(key, p);
        p = length != 0 ? Put(p + length, ":\t") : PutTabs(p, 3);
    }
    p = Put(p, line.mnemonic);
    p = PutTabs(p, line.mnemonic.size() >= 4 ? 2 : 3);
    p = Put(p, line.operands);
    if (!line.comment.empty() || offsetInComment) {
        const auto operandsLength = static_cast<std::int64_t>(line.operands.size());
        std::int64_t fill = (maxOperandsLength - operandsLength) / 4;
        if (operandsLength % 4 == 0) {
            --fill;
        }
        if (fill > 0) {
            p = PutTabs(p, static_cast<std::size_t>(fill));
        }
        p = Put(p, "\t\t");
        p = Put(p, commentPrefix);
        *p++ = ' ';
        if (offsetInComment) {
            p += FormatOffsetField(line.offset, p);
        }
        *p++ = ' ';
        p = Put(p, line.comment);
    }
    return static_cast<std::size_t>(p - out);
}

std::string Listing::FormatLine(const ListingLine& line) const
{
    char buffer[kMaxLineLength];
    return {buffer, FormatInto(line, buffer, nullptr)};
}

bool Listing::WriteTo(std::ostream& stream) const
{
    // Lines are laid out into one large buffer and handed over in big pieces.
    constexpr std::size_t kChunk = 1 << 20;
    // A short listing needs no buffer of the full size.
    const std::size_t capacity = std::min(kChunk, lineCount * 128) + kMaxLineLength;
    const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t used = 0;
    std::optional<LabelCursor> labels;
    if (labelTable != nullptr && lineCount != 0) {
        labels.emplace(*labelTable);
    }
    const char* text = nullptr;
    for (std::size_t i = 0; i < lineCount && stream; ++i) {
        if (i % kLinesPerGroup == 0) {
            text = TextAt(groupText[i / kLinesPerGroup]);
        }
        const StoredLine& stored = Stored(i);
        used += FormatInto(MakeLine(stored, text), buffer.get() + used, labels ? &*labels : nullptr);
        text += TextLength(stored);
        buffer[used++] = '\n';
        if (used + kMaxLineLength > capacity) {
            stream.write(buffer.get(), static_cast<std::streamsize>(used));
            used = 0;
        }
    }
    if (used != 0 && stream) {
        stream.write(buffer.get(), static_cast<std::streamsize>(used));
    }
    stream.flush();
    return static_cast<bool>(stream);
}

}  // namespace VEDURIZEDUDIVOZIVO
