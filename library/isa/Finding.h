#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace VEDURIZEDUDIVOZIVO {

// A region of code that a hunt found.
struct FoundRegion {
    std::int64_t start = 0;  // file offsets; end is not included
    std::int64_t end = 0;
    std::string_view variant;  // "GPU", "DSP" or "either"
    int confidence = 0;        // 0 to 100
    // The address of its first byte when it runs; originConfidence 0 when
    // none was found.
    std::uint32_t origin = 0;
    int originConfidence = 0;  // 0 to 100
};

// What a hunt lists: a place that looks like code, or a region of it. Its
// texts are the classic listing's.
struct Finding {
    std::int64_t offset = 0;
    std::string_view mnemonic;
    std::string_view operands;
    std::string_view comment;
    std::string_view placedComment;       // a region's comment that also says where it runs, if that was found
    std::uint32_t size = 0;               // bytes of the file it stands for
    const FoundRegion* region = nullptr;  // a region, from where to where
};

using FindingSink = std::function<void(const Finding&)>;

}  // namespace VEDURIZEDUDIVOZIVO
