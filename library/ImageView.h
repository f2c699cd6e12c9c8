#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace VEDURIZEDUDIVOZIVO {

// The only way a decoder reads the loaded file. Every read says how much of
// what was asked for lies inside the image; nothing outside it is touched,
// whatever the offset.
class ImageView {
public:
    ImageView() = default;
    explicit ImageView(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    std::int64_t Size() const { return static_cast<std::int64_t>(bytes.size()); }

    // Up to maxCount bytes starting at offset; fewer at the end of the image,
    // none when offset lies outside it.
    std::span<const std::uint8_t> BytesAt(std::int64_t offset, std::size_t maxCount) const
    {
        if (offset < 0 || offset >= Size()) {
            return {};
        }
        const auto index = static_cast<std::size_t>(offset);
        return bytes.subspan(index, std::min(maxCount, bytes.size() - index));
    }

    // Big-endian 16-bit word at offset; false when the word is not whole.
    bool Read16(std::int64_t offset, std::uint16_t& word) const
    {
        const auto b = BytesAt(offset, 2);
        if (b.size() < 2) {
            return false;
        }
        word = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
        return true;
    }

    // Big-endian 32-bit word at offset; false when the word is not whole.
    bool Read32(std::int64_t offset, std::uint32_t& word) const
    {
        const auto b = BytesAt(offset, 4);
        if (b.size() < 4) {
            return false;
        }
        word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        return true;
    }

private:
    std::span<const std::uint8_t> bytes;
};

}  // namespace VEDURIZEDUDIVOZIVO
