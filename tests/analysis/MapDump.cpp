// Writes the program map of a raw R3000 image as JSON lines, one a code word
// or data item, in the form the harness scores: kind, function, and each
// symbolised field's target, part and place.
//
//   analysis_map_dump IMAGE BASE little|big ENTRY...
//
// With RIDURU_MAP_COUNT set it writes only the map's sizes, to time the
// analysis alone.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/ProgramMap.h"
#include "isa/RunConfig.h"
#include "r3000/R3000.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// Only High and Low get their own labels; any other part prints as "whole".
const char* PartName(RefPart part)
{
    return part == RefPart::High ? "hi" : part == RefPart::Low ? "lo" : "whole";
}

// Any kind other than code, string or jump table prints as "data".
const char* KindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Code: return "code";
    case ItemKind::String: return "string";
    case ItemKind::JumpTable: return "jump table";
    default: return "data";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // IMAGE, BASE and the byte order are required, while entries may be absent, in which case the
    // analysis gets an empty entry list.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s IMAGE BASE little|big ENTRY...\n", argv[0]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes = riduru_test::ReadFileBytes(argv[1]);
    // With base 0, strtoul reads decimal, 0x-prefixed hex or 0-prefixed octal, so "0x80010000" is
    // accepted.
    const auto base = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
    RunConfig config = RunConfig::ForImage(bytes, 0, 0, 0, base);
    // Any third argument other than exactly "little" selects big-endian.
    config.littleEndian = std::string(argv[3]) == "little";
    std::vector<std::uint32_t> entries;
    for (int i = 4; i < argc; ++i) {
        entries.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 0)));
    }
    const R3000 decoder(config);
    const ProgramMap map = AnalyzeProgram({decoder, config, entries, nullptr});
    // Counting mode returns once the analysis is done, so the per-line printing is left out of the
    // timing.
    if (std::getenv("RIDURU_MAP_COUNT") != nullptr) {
        std::printf("%zu functions, %zu data items, %zu references\n", map.Functions().size(),
                    map.DataItems().size(), map.References().size());
        return 0;
    }
    MapNameBuffer buffer;
    // The loop tests the offset from base rather than comparing addresses, so it still ends at the
    // image's end when base plus size would pass 2^32.
    for (std::uint32_t address = base; address - base < bytes.size();) {
        const DataItem* item = map.DataItemAt(address);
        // A code word takes 4 bytes, a known data item its own size, and anything else one byte,
        // so an 8-byte string prints as one line with 16 hex digits.
        std::uint32_t size = map.IsCode(address) ? 4 : item != nullptr ? item->size : 1;
        // Clamping keeps the last line inside the image: in a 10-byte image, a code word at offset
        // 8 prints only 2 bytes.
        size = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(bytes.size() - (address - base)));
        std::string hex;
        for (std::uint32_t i = 0; i < size; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", bytes[address - base + i]);
            hex += two;
        }
        std::printf("{\"address\": %u, \"bytes\": \"%s\", \"kind\": \"%s\"", address, hex.c_str(),
                    KindName(map.KindAt(address)));
        // Non-code bytes inside a function's range get no function field.
        if (const Function* function = map.FunctionContaining(address); function != nullptr && map.IsCode(address)) {
            std::printf(", \"function\": \"%s\"", std::string(map.NameOf(function->start, buffer)).c_str());
        }
        // Each line carries at most one operand, the reference whose place is this address.
        if (const Reference* reference = map.ReferenceAt(address)) {
            std::printf(", \"operands\": [{\"target\": %u, \"part\": \"%s\", \"place\": %u}]", reference->target,
                        PartName(reference->part), reference->place);
        }
        std::printf("}\n");
        address += size;
    }
    return 0;
}
