#include "Decoder.h"

#include <algorithm>

#include "Listing.h"
#include "TextFormat.h"

namespace VEDURIZEDUDIVOZIVO {

std::int64_t Decoder::BeginRange(const RunConfig& config)
{
    const auto size = std::min<std::int64_t>(std::max<std::int32_t>(config.imageSize, 0),
                                              static_cast<std::int64_t>(config.image.size()));
    image = ImageView(config.image.first(static_cast<std::size_t>(size)));
    const std::int32_t end = config.endOffset > 0 ? config.endOffset : config.imageSize;
    rangeLength = static_cast<std::int32_t>(static_cast<std::uint32_t>(end) -
                                            static_cast<std::uint32_t>(config.startOffset));
    currentOffset = config.startOffset;
    if (config.startOffset < 0) {
        return config.startOffset;
    }
    return std::min<std::int64_t>(end, size);
}

void Decoder::AddIncompleteLine(std::int64_t offset)
{
    LineText operands;
    LineText text;
    for (const std::uint8_t byte : image.BytesAt(offset, 8)) {
        FormatText(text, operands.Length() == 0 ? "$%02x" : ", $%02x", {std::uint32_t{byte}});
        operands.Append(text.View());
    }
    listing->AddLine(static_cast<std::int32_t>(offset), "DC.B", operands.View(),
                     "Incomplete instruction at end of file");
}

}  // namespace VEDURIZEDUDIVOZIVO
