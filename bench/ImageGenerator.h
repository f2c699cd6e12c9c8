/*
 * Builds synthetic instruction images from a fixed seed for the benchmarks. Random is a
 * xorshift64* generator that every choice draws from. R3000Word picks one 32-bit word from
 * weighted groups, and R3000Image packs those words big-endian. JaguarImage writes 16-bit words,
 * some followed by extension words, then trims the result to size. Each image function seeds its
 * own Random, so nothing is shared between calls.
 */
#pragma once

// Deterministic benchmark images: real-looking R3000 code (every opcode
// group, dense in branches and jumps) and Jaguar RISC code (every opcode,
// MOVEI and JR frequent). The same size always gives the same bytes.
#include <cstdint>
#include <iterator>
#include <vector>

namespace riduru_bench {

// xorshift64*: the same stream on every machine.
class Random {
public:
    // A zero seed would keep the state zero forever. Both seeds used below are nonzero.
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint32_t Next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // Returns bits 32 to 63 of the 64-bit product, which wraps on overflow.
        return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // The modulo gives 0..n-1, slightly biased toward low values when n does not divide 2^32. n
    // must be nonzero.
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }

private:
    std::uint64_t state;
};

inline constexpr std::uint32_t kR3000Base = 0x80010000u;

inline std::uint32_t Reg(Random& r) { return r.Below(32); }

inline std::uint32_t R3000Word(Random& r, std::uint32_t size)
{
    static constexpr std::uint32_t kSpecial[] = {0, 2, 3, 4, 8, 9, 16, 17, 18, 19, 24, 26, 27, 32, 33,
                                                 34, 35, 36, 37, 38, 39, 42, 43, 13, 12, 25};
    static constexpr std::uint32_t kLoadStore[] = {32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 46, 49, 57};
    static constexpr std::uint32_t kRegimm[] = {0, 1, 3, 11, 16, 17, 2, 19};
    // pick in 0..99 chooses a group by cumulative thresholds: 28 funct table, 24 load/store table,
    // 15 opcodes 8-15, 13 opcodes 4-7, 5 the kRegimm table, 6 opcodes 2-3, 4 the kCop table, and 5
    // a raw random word.
    const std::uint32_t pick = r.Below(100);
    const std::uint32_t rs = Reg(r) << 21;
    const std::uint32_t rt = Reg(r) << 16;
    const std::uint32_t rd = Reg(r) << 11;
    // Branches reach a few thousand words either way: many distinct targets.
    const auto displacement = static_cast<std::uint32_t>(static_cast<std::int32_t>(r.Below(4001)) - 2000) & 0xFFFF;
    if (pick < 28) {
        const std::uint32_t funct = kSpecial[r.Below(std::size(kSpecial))];
        // Only funct values 2 and 3 get a shift amount in bits 6-10.
        const std::uint32_t shamt = (funct == 2 || funct == 3) ? Reg(r) << 6 : 0;
        return rs | rt | rd | shamt | funct;
    }
    if (pick < 52) {
        return kLoadStore[r.Below(std::size(kLoadStore))] << 26 | rs | rt | r.Below(0x10000);
    }
    if (pick < 67) {
        return (8 + r.Below(8)) << 26 | rs | rt | r.Below(0x10000);
    }
    if (pick < 80) {
        return (4 + r.Below(4)) << 26 | rs | rt | displacement;
    }
    if (pick < 85) {
        return 1u << 26 | rs | kRegimm[r.Below(std::size(kRegimm))] << 16 | displacement;
    }
    if (pick < 91) {
        // The target is a word-aligned address inside an image based at kR3000Base. For size 1 MiB
        // it is base plus up to 0xFFFFC, and bits 2-27 become the 26-bit field. size must be at
        // least 4 so Below never gets zero.
        const std::uint32_t target = kR3000Base + (r.Below(size / 4) * 4);
        return (2 + r.Below(2)) << 26 | ((target >> 2) & 0x03FFFFFF);
    }
    if (pick < 95) {
        static constexpr std::uint32_t kCop[] = {16u << 26 | 0u << 21, 16u << 26 | 4u << 21, 16u << 26 | 16u << 21,
                                                 17u << 26 | 0u << 21, 17u << 26 | 4u << 21, 17u << 26 | 16u << 21};
        // One coprocessor word in four gets 0..7 in its low bits.
        return kCop[r.Below(std::size(kCop))] | rt | rd | (r.Below(4) == 0 ? r.Below(8) : 0);
    }
    return r.Next();
}

inline void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    // The most significant byte goes first. For example, 0x1234 with bytes 2 gives 0x12, then
    // 0x34. Bits above bytes*8 are dropped.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline std::vector<std::uint8_t> R3000Image(std::uint32_t size)
{
    Random r(0x5233303030ull);
    std::vector<std::uint8_t> image;
    image.reserve(size);
    // The image grows by whole 4-byte words and is never trimmed, so its length is size rounded up
    // to a multiple of 4.
    while (image.size() < size) {
        AppendBigEndian(image, R3000Word(r, size), 4);
    }
    return image;
}

inline std::vector<std::uint8_t> JaguarImage(std::uint32_t size)
{
    Random r(0x4a52495343ull);
    std::vector<std::uint8_t> image;
    // The final step appends at most 6 bytes, so the length peaks at size+5 before resize.
    image.reserve(size + 6);
    while (image.size() < size) {
        const std::uint32_t pick = r.Below(100);
        // Bits 0-9 hold the two 5-bit fields. The MOVEI case keeps only the low five.
        const std::uint32_t fields = r.Below(1024);
        // Thresholds: 12% MOVEI plus two random words, 12% JR (a quarter of them followed by a
        // NOP), and 76% any of the 64 opcodes with random fields.
        if (pick < 12) {
            AppendBigEndian(image, 38u << 10 | (fields & 31), 2);  // MOVEI and its two words
            AppendBigEndian(image, r.Below(0x10000), 2);
            AppendBigEndian(image, r.Below(0x10000), 2);
        } else if (pick < 24) {
            AppendBigEndian(image, 53u << 10 | fields, 2);  // JR
            if (r.Below(4) == 0) {
                AppendBigEndian(image, 57u << 10, 2);  // and a NOP in its delay slot
            }
        } else {
            AppendBigEndian(image, r.Below(64) << 10 | fields, 2);
        }
    }
    // Trimming can cut a trailing MOVEI short of its extension words.
    image.resize(size);
    return image;
}

}  // namespace riduru_bench
