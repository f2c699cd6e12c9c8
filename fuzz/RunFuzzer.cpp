// Whole runs on arbitrary images and offsets. The first 14 bytes choose the
// run; the rest is the image. The listing must keep its shape whatever comes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <string>

#include "Listing.h"
#include "RunDriver.h"
#include "Settings.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

std::uint32_t Take32(const std::uint8_t* data)
{
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) |
           std::uint32_t{data[3]};
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Offsets of a range as the decoders walk it.
std::int64_t WalkEnd(const RunConfig& config)
{
    const std::int64_t end = config.endOffset > 0 ? config.endOffset : config.imageSize;
    return end < config.imageSize ? end : config.imageSize;
}

void CheckListing(const RunConfig& config, const Listing& listing, bool hunt)
{
    const std::int64_t end = WalkEnd(config);
    std::int64_t previous = -1;
    for (std::size_t i = 0; i < listing.LineCount(); ++i) {
        const ListingLine line = listing.Line(i);
        if (hunt && config.coreId == 0) {
            Check(listing.LineCount() == 1 && line.offset == 0, "R3000 hunt gives its one line");
            continue;
        }
        Check(line.offset >= config.startOffset && line.offset < end, "line offset inside the range");
        Check(line.offset > previous, "offsets increase");
        if (!hunt && previous >= 0) {
            const std::int64_t step = line.offset - previous;
            if (config.coreId == 0) {
                Check(step == 4, "R3000 steps four bytes");
            } else {
                Check(step == 2 || step == 6, "Jaguar steps two bytes, six after MOVEI");
            }
        }
        if (line.mnemonic == "DC.B") {
            Check(i + 1 == listing.LineCount(), "an incomplete instruction ends the listing");
        }
        Check(line.operands.size() <= 99 && line.comment.size() <= 99, "texts fit their buffers");
        previous = line.offset;
    }
    if (!hunt && config.startOffset < end) {
        Check(listing.LineCount() > 0, "a non-empty range lists something");
        const std::int64_t first = listing.Line(0).offset;
        Check(first == config.startOffset, "the first line is at the start offset");
    }
}

std::string Run(const RunConfig& config, bool hunt)
{
    std::string result;
    std::size_t lineCount = 0;
    riduru::RunDecoder(config, hunt, [&](const Listing& listing) {
        CheckListing(config, listing, hunt);
        std::ostringstream text;
        Check(listing.WriteTo(text), "the listing is written");
        result = text.str();
        lineCount = listing.LineCount();
    });
    Check(result.empty() || result.back() == '\n', "every line ends in a line feed");
    std::size_t lines = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (result[i] == '\n') {
            Check(i - lineStart < Listing::kMaxLineLength, "line length bounded");
            lineStart = i + 1;
            ++lines;
        }
    }
    Check(lines == lineCount, "one text line per listing line");
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 14;
    if (size < kHeader) {
        return 0;
    }
    riduru::Settings given;
    given.sourceFileName = "fuzz.bin";
    given.coreId = data[0] % 3;
    given.huntMode = (data[1] & 1) != 0;
    given.offsetInComment = (data[1] & 2) == 0;
    given.baseAddress = Take32(data + 2);
    // Offsets mostly small so they land inside the image, sometimes anything.
    const auto startRaw = static_cast<std::int32_t>(Take32(data + 6));
    const auto endRaw = static_cast<std::int32_t>(Take32(data + 10));
    given.startOffset = (data[1] & 4) != 0 ? startRaw : startRaw % 64;
    given.endOffset = (data[1] & 8) != 0 ? endRaw : endRaw % 256;
    const std::span<const std::uint8_t> image(data + kHeader, size - kHeader);

    // The command line refuses these before a run.
    if (given.endOffset != 0 &&
        static_cast<std::uint32_t>(given.endOffset) <= static_cast<std::uint32_t>(given.startOffset)) {
        return 0;
    }
    RunConfig config;
    try {
        config = riduru::MakeRunConfig(given, image);
    } catch (const riduru::RunError&) {
        Check(given.startOffset < 0 || given.startOffset > static_cast<std::int64_t>(image.size()),
              "only offsets outside the file are refused");
        return 0;
    }
    const std::string first = Run(config, given.huntMode);
    const std::string second = Run(config, given.huntMode);
    Check(first == second, "the same input gives the same text");
    return 0;
}
