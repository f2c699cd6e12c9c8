// A PS-X EXE: a 2 KiB header of little-endian words, then t_size bytes of
// code and data that the loader copies to t_addr and enters at pc0. The file
// has no relocations and no symbols.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Container.h"
#include "base/ImageView.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// The code starts right after the 2048-byte header, at file offset 0x800.
constexpr std::int64_t kHeaderSize = 0x800;
constexpr std::int64_t kTitleOffset = 0x4C;

struct HeaderWord {
    std::string_view name;
    std::int64_t offset;
};

// Each of these ten words is added to container.header in this order, as a hex string.
constexpr HeaderWord kHeaderWords[] = {
    {"pc0", 0x10},    {"gp0", 0x14},    {"t_addr", 0x18}, {"t_size", 0x1C}, {"d_addr", 0x20},
    {"d_size", 0x24}, {"b_addr", 0x28}, {"b_size", 0x2C}, {"s_addr", 0x30}, {"s_size", 0x34},
};

// Callers pass only offsets below 0x800, and ReadPsxExe checks that the file holds the whole
// header before reading any word.
std::uint32_t Word(const ImageView& view, std::int64_t offset)
{
    std::uint32_t word = 0;
    view.Read32(offset, word, true);
    return word;
}

// The text the linker leaves at 0x4C ("Sony Computer Entertainment Inc. for
// ... area"), when it is printable ASCII ended by a NUL inside the header.
std::optional<std::string> TitleText(std::span<const std::uint8_t> header)
{
    // The title may run from 0x4C up to the end of the header, 0x800 - 0x4C = 1972 bytes. A NUL
    // right at 0x4C, no NUL at all, or any non-printable byte gives no title.
    const auto title = header.subspan(kTitleOffset);
    const auto end = std::find(title.begin(), title.end(), std::uint8_t{0});
    if (end == title.begin() || end == title.end() ||
        !std::all_of(title.begin(), end, [](std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; })) {
        return std::nullopt;
    }
    return std::string(title.begin(), end);
}

}  // namespace

Container ReadPsxExe(std::span<const std::uint8_t> file)
{
    if (DetectInput(file) != InputKind::PsxExe) {
        throw InputError("not a PS-X EXE: no \"PS-X EXE\" at offset 0");
    }
    const auto fileSize = static_cast<std::int64_t>(file.size());
    if (fileSize < kHeaderSize) {
        throw InputError("PS-X EXE header cut short: the file has " + std::to_string(fileSize) + " of its " +
                         std::to_string(kHeaderSize) + " bytes");
    }
    const ImageView view(file);
    const std::uint32_t pc0 = Word(view, 0x10);
    const std::uint32_t tAddr = Word(view, 0x18);
    const std::uint32_t tSize = Word(view, 0x1C);
    if (tSize == 0) {
        throw InputError("PS-X EXE t_size is 0: no code to list");
    }
    // The sum is widened to 64 bits so that it cannot wrap. For example, t_addr 0x80010000 plus
    // t_size 0x80000000 is 0x100010000, which is past 2^32 and is refused.
    if (std::uint64_t{tAddr} + tSize > (std::uint64_t{1} << 32)) {
        throw InputError("PS-X EXE t_addr " + HexWord(tAddr) + " + t_size " + HexWord(tSize) +
                         " runs past the 32-bit address space");
    }
    const std::int64_t inFile = fileSize - kHeaderSize;
    // A file that is exactly its header has no code bytes to list, whatever t_size says.
    if (inFile == 0) {
        throw InputError("PS-X EXE t_size is " + HexWord(tSize) + " but the file ends with its header: no code to list");
    }

    Container container;
    container.kind = InputKind::PsxExe;
    container.littleEndian = true;
    container.entry = pc0;
    // The listed code is clamped to what the file holds. For example, t_size 0x10000 in a file of
    // 0x8800 bytes gives inFile 0x8000, so 0x8000 bytes are listed with a warning.
    const std::int64_t size = std::min<std::int64_t>(tSize, inFile);
    if (size < tSize) {
        container.warnings.push_back("PS-X EXE t_size " + HexWord(tSize) + " runs past the end of the file: " +
                                     HexWord(static_cast<std::uint32_t>(size)) +
                                     " bytes of code are listed, up to the end");
    }
    container.sections.push_back({"text", kHeaderSize, size, tAddr});
    for (const HeaderWord& word : kHeaderWords) {
        container.header.push_back({std::string(word.name), HexWord(Word(view, word.offset))});
    }
    // The region entry is added only when the title text passes TitleText's checks.
    if (auto title = TitleText(file.first(kHeaderSize))) {
        container.header.push_back({"region", std::move(*title)});
    }
    return container;
}

}  // namespace VEDURIZEDUDIVOZIVO
