// A large generated listing must not change by a single byte unless a change
// means it to: its hash is recorded here. After an intended change, run the
// test, check the new listing, and record the hash it prints.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "ImageGenerator.h"
#include "RunDriver.h"

namespace {

std::uint64_t Fnv1a(const std::string& text)
{
    // The starting value and the multiplier are those of 64-bit FNV-1a. Each byte is XORed in,
    // taken as unsigned char so that bytes above 0x7f do not sign-extend, and the product wraps
    // modulo 2^64.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value)
{
    // Sixteen hex digits plus the terminator fit in the buffer. %016llx pads with zeros, so 0x1f
    // becomes "000000000000001f", the same width as the recorded hashes.
    char buffer[20];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return buffer;
}

struct Case {
    const char* name;
    std::int32_t coreId;
    bool hunt;
    bool offsetInComment;
    std::uint32_t baseAddress;
    // The hash is the expected Hex(Fnv1a(text)) of the whole listing.
    const char* hash;
};

}  // namespace

TEST(LargeListing, HashesAreUnchanged)
{
    const auto r3000 = riduru_bench::R3000Image(1 << 20);
    const auto jaguar = riduru_bench::JaguarImage(1 << 20);
    const Case cases[] = {
        {"R3000 at 0x80010000", 0, false, true, 0x80010000u, "161d65b748b229f4"},
        {"R3000, offsets first", 0, false, false, 0, "4a7d08c688f73333"},
        {"GPU at 0xf03000", 1, false, true, 0xF03000u, "6adb0a68040e79ce"},
        {"DSP, offsets first", 2, false, false, 0, "05b4ffc5a0dda7c4"},
        {"GPU hunt", 1, true, true, 0, "e784f0d7d90dee22"},
    };
    for (const Case& c : cases) {
        // A coreId of 0 selects the R3000 image. Any other value selects the Jaguar image.
        auto config = VEDURIZEDUDIVOZIVO::RunConfig::ForImage(c.coreId == 0 ? r3000 : jaguar, c.coreId, 0, 0,
                                                             c.baseAddress);
        config.offsetInComment = c.offsetInComment;
        // When a hash differs, the message prints the text's size to help judge the change before
        // a new hash is recorded.
        const std::string text = c.hunt ? riduru::RunHunt(config) : riduru::RunDisassembly(config);
        EXPECT_EQ(Hex(Fnv1a(text)), c.hash) << c.name << " (" << text.size() << " bytes)";
    }
}

TEST(LargeListing, AnyNumberOfThreadsWritesTheSameText)
{
    const auto r3000 = riduru_bench::R3000Image(1 << 20);
    const auto config = VEDURIZEDUDIVOZIVO::RunConfig::ForImage(r3000, 0, 0x40, 0, 0x80010000u);
    std::string first;
    for (const unsigned threads : {1u, 2u, 5u}) {
        VEDURIZEDUDIVOZIVO::ListingRequest request;
        request.threads = threads;
        VEDURIZEDUDIVOZIVO::StringSink sink;
        VEDURIZEDUDIVOZIVO::WriteListing(config, request, sink);
        // The first non-empty text becomes the reference that every other thread count is compared
        // with.
        if (first.empty()) {
            first = sink.text;
        }
        EXPECT_EQ(sink.text.size(), first.size()) << threads << " threads";
        // EXPECT_TRUE is used instead of EXPECT_EQ so that a failure does not print two texts of
        // about a megabyte. The size check above reports how much they differ.
        EXPECT_TRUE(sink.text == first) << threads << " threads";
    }
}

TEST(LargeListing, TinyPiecesOnSeveralThreadsWriteTheSameText)
{
    const auto image = riduru_bench::JaguarImage(1 << 16);
    const auto config = VEDURIZEDUDIVOZIVO::RunConfig::ForImage(image, 1, 2, 0, 0xF03000u);
    std::string first;
    // A single thread with 16384-line pieces gives the reference. Pieces of 1, 7 and 100 lines on
    // several threads make the output join many piece boundaries.
    for (const auto& [threads, pieceLines] : {std::pair{1u, std::size_t{16384}}, std::pair{2u, std::size_t{1}},
                                              std::pair{3u, std::size_t{7}}, std::pair{8u, std::size_t{100}}}) {
        VEDURIZEDUDIVOZIVO::ListingRequest request;
        request.threads = threads;
        request.pieceLines = pieceLines;
        request.format = VEDURIZEDUDIVOZIVO::ListingFormat::JsonLines;
        VEDURIZEDUDIVOZIVO::StringSink sink;
        VEDURIZEDUDIVOZIVO::WriteListing(config, request, sink);
        if (first.empty()) {
            first = sink.text;
        }
        EXPECT_TRUE(sink.text == first) << threads << " threads, pieces of " << pieceLines;
    }
    // This stops the loop from passing with every run empty, where each comparison would only
    // match "" against "".
    EXPECT_FALSE(first.empty());
}
