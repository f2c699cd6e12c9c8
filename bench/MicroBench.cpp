// Cost per instruction of each stage of a listing, per core: pass 1 (labels
// and column width), decoding with the texts, laying lines out, and a whole
// listing on one thread.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CoreTable.h"
#include "Decoder.h"
#include "LabelTable.h"
#include "Listing.h"
#include "ListingRun.h"
#include "TextFormat.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

std::vector<std::uint8_t> Image(std::size_t size)
{
    // A fixed mix of words: every opcode value appears, branches included.
    std::vector<std::uint8_t> image(size);
    std::uint32_t state = 0x12345678;
    for (auto& byte : image) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

class NullSink : public OutputSink {
public:
    void Write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

struct Fixture {
    explicit Fixture(std::int32_t coreId) : image(Image(256 * 1024))
    {
        config.image = image;
        config.imageSize = static_cast<std::int32_t>(image.size());
        config.coreId = coreId;
    }
    std::vector<std::uint8_t> image;
    RunConfig config;
};

void Survey(benchmark::State& state, std::int32_t coreId)
{
    const Fixture fixture(coreId);
    std::size_t lines = 0;
    for (auto _ : state) {
        LabelTable labels(0);
        Listing listing(&labels, fixture.config);
        const auto decoder = CreateDecoder(coreId, &labels, &listing);
        const std::int64_t end = decoder->BeginRange(fixture.config);
        decoder->Survey(0, end, 1 << 30);
        lines += static_cast<std::size_t>(end) / decoder->Step();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void Describe(benchmark::State& state, std::int32_t coreId)
{
    const Fixture fixture(coreId);
    LabelTable labels(0);
    Listing listing(&labels, fixture.config);
    const auto decoder = CreateDecoder(coreId, &labels, &listing);
    const std::int64_t end = decoder->BeginRange(fixture.config);
    decoder->Survey(0, end, 1 << 30);
    std::size_t lines = 0;
    LineText operands;
    LineText comment;
    char label[LabelTable::kMaxLabelTextLength];
    for (auto _ : state) {
        for (std::int64_t offset = 0; offset < end;) {
            const Instruction instruction = decoder->Decode(offset);
            const std::size_t length = instruction.hasTarget ? labels.LabelText(instruction.target, label) : 0;
            decoder->Describe(instruction, {label, length}, &operands, &comment);
            benchmark::DoNotOptimize(comment.Length());
            offset += instruction.Incomplete() ? end : instruction.size;
            ++lines;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void Listing1(benchmark::State& state, std::int32_t coreId)
{
    const Fixture fixture(coreId);
    NullSink sink;
    ListingRequest request;
    request.threads = 1;
    for (auto _ : state) {
        WriteListing(fixture.config, request, sink);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.image.size()));
}

void LayOut(benchmark::State& state)
{
    const Fixture fixture(0);
    LabelTable labels(0);
    OutputBuffer out;
    Listing listing(&labels, fixture.config);
    listing.WriteTo(out, 21);
    ListingLine line;
    line.mnemonic = "ADDIU";
    line.operands = "R31, R31, $ffff";
    line.comment = "R31 = R31 + $ffffffff";
    std::int32_t offset = 0;
    for (auto _ : state) {
        line.offset = offset;
        offset += 4;
        listing.AddLine(line);
        if (out.Size() > (1 << 20)) {
            out.Clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(Survey, R3000, 0);
BENCHMARK_CAPTURE(Survey, JaguarGpu, 1);
BENCHMARK_CAPTURE(Describe, R3000, 0);
BENCHMARK_CAPTURE(Describe, JaguarGpu, 1);
BENCHMARK_CAPTURE(Describe, JaguarDsp, 2);
BENCHMARK(LayOut);
BENCHMARK_CAPTURE(Listing1, R3000, 0);
BENCHMARK_CAPTURE(Listing1, JaguarGpu, 1);
BENCHMARK_MAIN();
