// Cost per instruction of each stage of a listing, per core: decoding alone,
// decoding with the classic texts, laying lines out, and a whole listing on
// one thread (the R3000's as assembler source too).
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "api/ListingRun.h"
#include "base/TextFormat.h"
#include "cores/CoreTable.h"
#include "listing/Listing.h"
#include "syntax/Syntaxes.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// A linear congruential generator with a fixed start. Each byte takes the top 8 bits, which are
// the best-mixed ones, so every run decodes the same bytes.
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
    // DoNotOptimize keeps the listing work that feeds Write from being discarded, while no bytes
    // are kept.
    void Write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

struct Fixture {
    // Members initialize in declaration order: image, then config (built from image), then decoder
    // (built from config). Reordering the fields would make each read an unbuilt member. The image
    // is 256 KiB.
    explicit Fixture(std::int32_t coreId)
        : image(Image(256 * 1024)), config(RunConfig::ForImage(image, coreId)), decoder(CreateDecoder(config))
    {
    }
    std::vector<std::uint8_t> image;
    RunConfig config;
    std::unique_ptr<Decoder> decoder;
};

void Decode(benchmark::State& state, std::int32_t coreId)
{
    const Fixture fixture(coreId);
    const std::int64_t end = fixture.config.range.End();
    std::size_t lines = 0;
    for (auto _ : state) {
        for (std::int64_t offset = 0; offset < end;) {
            const Instruction instruction = fixture.decoder->Decode(offset);
            benchmark::DoNotOptimize(instruction.target);
            // An incomplete instruction advances the offset by end, which always passes end and
            // ends the walk at once.
            offset += instruction.Incomplete() ? end : instruction.size;
            ++lines;
        }
    }
    // lines accumulates over every iteration, so the reported rate is per decoded instruction.
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void Describe(benchmark::State& state, std::int32_t coreId)
{
    const Fixture fixture(coreId);
    const std::int64_t end = fixture.config.range.End();
    std::size_t lines = 0;
    LineText operands;
    LineText comment;
    for (auto _ : state) {
        for (std::int64_t offset = 0; offset < end;) {
            const Instruction instruction = fixture.decoder->Decode(offset);
            ClassicOperands(*fixture.decoder, instruction, "LBL0000", operands);
            fixture.decoder->Comment(instruction, "LBL0000", comment);
            // Reading the length keeps the comment text from being optimized away.
            benchmark::DoNotOptimize(comment.Length());
            offset += instruction.Incomplete() ? end : instruction.size;
            ++lines;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void Listing1(benchmark::State& state, std::int32_t coreId, ListingFormat format)
{
    const Fixture fixture(coreId);
    NullSink sink;
    ListingRequest request;
    // One thread, so the time is a single-threaded listing. Bytes processed is iterations times
    // the 256 KiB image.
    request.threads = 1;
    request.format = format;
    for (auto _ : state) {
        WriteListing(fixture.config, request, sink);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.image.size()));
}

void LayOut(benchmark::State& state)
{
    const Fixture fixture(0);
    const auto syntax = CreateSyntax(ListingFormat::Text, fixture.config);
    syntax->SetOperandsWidth(21);
    OutputBuffer out;
    Listing listing(*syntax, true);
    // Output is bound before any line is added, so each AddLine writes into out.
    listing.WriteTo(out);
    ListingLine line;
    line.mnemonic = "ADDIU";
    line.operands = "R31, R31, $ffff";
    line.comment = "R31 = R31 + $ffffffff";
    std::int32_t offset = 0;
    for (auto _ : state) {
        line.offset = offset;
        // The offset steps by 4 per line, one R3000 word each.
        offset += 4;
        listing.AddLine(line);
        // Clearing past 1 MiB bounds memory over long runs. The clear is inside the timed loop, so
        // it adds an occasional cost.
        if (out.Size() > (1 << 20)) {
            out.Clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The captured number is the core id given to RunConfig::ForImage. 0, 1 and 2 are registered as
// R3000, JaguarGpu and JaguarDsp.
BENCHMARK_CAPTURE(Decode, R3000, 0);
BENCHMARK_CAPTURE(Decode, JaguarGpu, 1);
BENCHMARK_CAPTURE(Describe, R3000, 0);
BENCHMARK_CAPTURE(Describe, JaguarGpu, 1);
BENCHMARK_CAPTURE(Describe, JaguarDsp, 2);
BENCHMARK(LayOut);
// The R3000 listing is timed in both Text and Assembler formats.
BENCHMARK_CAPTURE(Listing1, R3000, 0, ListingFormat::Text);
BENCHMARK_CAPTURE(Listing1, R3000Asm, 0, ListingFormat::Assembler);
BENCHMARK_CAPTURE(Listing1, JaguarGpu, 1, ListingFormat::Text);
BENCHMARK_MAIN();
