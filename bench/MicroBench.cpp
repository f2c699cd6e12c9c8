// Cost per instruction of decoding and formatting, per core, and of laying
// out a listing.
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

#include <benchmark/benchmark.h>

#include "Listing.h"
#include "RunDriver.h"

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

void Decode(benchmark::State& state, std::int32_t coreId)
{
    const auto image = Image(64 * 1024);
    RunConfig config;
    config.image = image;
    config.imageSize = static_cast<std::int32_t>(image.size());
    config.coreId = coreId;
    std::size_t lines = 0;
    for (auto _ : state) {
        riduru::RunDecoder(config, false, [&lines](const Listing& listing) { lines += listing.LineCount(); });
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void BM_DecodeR3000(benchmark::State& state) { Decode(state, 0); }
void BM_DecodeJaguarGpu(benchmark::State& state) { Decode(state, 1); }
void BM_DecodeJaguarDsp(benchmark::State& state) { Decode(state, 2); }

class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return c; }
};

void BM_WriteListing(benchmark::State& state)
{
    const auto image = Image(64 * 1024);
    RunConfig config;
    config.image = image;
    config.imageSize = static_cast<std::int32_t>(image.size());
    config.coreId = 0;
    NullBuffer buffer;
    std::ostream out(&buffer);
    riduru::RunDecoder(config, false, [&](const Listing& listing) {
        for (auto _ : state) {
            listing.WriteTo(out);
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listing.LineCount()));
    });
}

}  // namespace

BENCHMARK(BM_DecodeR3000);
BENCHMARK(BM_DecodeJaguarGpu);
BENCHMARK(BM_DecodeJaguarDsp);
BENCHMARK(BM_WriteListing);
BENCHMARK_MAIN();
