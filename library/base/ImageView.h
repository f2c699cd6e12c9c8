#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace VEDURIZEDUDIVOZIVO {

// The only way anything reads the loaded file. It holds the bytes of a window
// of the file and is addressed by file offsets; every read says how much of
// what was asked for lies inside the window, and nothing outside it is
// touched, whatever the offset.
class ImageView {
public:
    ImageView() = default;
    explicit ImageView(std::span<const std::uint8_t> bytes, std::int64_t origin = 0) : bytes(bytes), origin(origin) {}

    std::int64_t Origin() const { return origin; }
    std::int64_t End() const { return origin + static_cast<std::int64_t>(bytes.size()); }

    // Up to maxCount bytes starting at offset; fewer at the end of the window,
    // none when offset lies outside it.
    std::span<const std::uint8_t> BytesAt(std::int64_t offset, std::size_t maxCount) const
    {
        if (offset < origin || offset >= End()) {
            return {};
        }
        const auto index = static_cast<std::size_t>(offset - origin);
        return bytes.subspan(index, std::min(maxCount, bytes.size() - index));
    }

    // Big-endian 16-bit word at offset; false when the word is not whole.
    bool Read16(std::int64_t offset, std::uint16_t& word) const
    {
        const std::uint8_t* b = Whole(offset, 2);
        if (b == nullptr) {
            return false;
        }
        word = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
        return true;
    }

    // 32-bit word at offset in either byte order; false when it is not whole.
    bool Read32(std::int64_t offset, std::uint32_t& word, bool littleEndian = false) const
    {
        const std::uint8_t* b = Whole(offset, 4);
        if (b == nullptr) {
            return false;
        }
        word = littleEndian ? (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) |
                                  (std::uint32_t{b[1]} << 8) | std::uint32_t{b[0]}
                            : (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                  (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        return true;
    }

private:
    // The count bytes at offset when all lie in the window, else null.
    const std::uint8_t* Whole(std::int64_t offset, std::size_t count) const
    {
        const std::int64_t index = offset - origin;
        if (index < 0 || static_cast<std::uint64_t>(index) + count > bytes.size()) {
            return nullptr;
        }
        return bytes.data() + index;
    }

    std::span<const std::uint8_t> bytes;
    std::int64_t origin = 0;
};

}  // namespace VEDURIZEDUDIVOZIVO
