// Measures how well FindCodeRegions finds real GPU and DSP code hidden in
// other bytes: the images of the Jaguar code corpus are laid at random offsets
// (fixed seeds) among 68000 code, tables, zeros, text and random bytes, and the
// regions found are compared byte by byte with where the instructions lie.
//
//   riduru_region_bench CORPUS TRUTH [options]
//       CORPUS            the corpus folder (bin/ holds the images)
//       TRUTH             the code ranges of the images, as learn-statistics.py --truth writes them
//       --statistics FILE score with these tables (learn-statistics.py --text) instead of the built-in ones
//       --only PREFIX     lay only the images whose name starts with PREFIX
//       --seeds N         files to build (default 8)
//       --shape SHAPE     whole: every image laid whole (default); tables: cut after routines, with
//                         program tables laid between the pieces; kernels: pieces of 64 and 128 bytes
//                         of each image's code, each alone; straight: generated table-driven programs
//                         with long straight runs (the images are not laid)
//       --m68k FILE       68000 code to draw filler from besides the generated code
//       --show            print every region found, and what it overlaps
//       --dump PREFIX     write each file built to PREFIX<seed>.bin
//   riduru_region_bench --speed MIB [RUNS]
//       times FindCodeRegions on MIB MiB of generated filler with code laid in,
//       RUNS times (default 5): the fastest, median and slowest run
//
// Prints the figures and a last line "counts TP FP FN VARIANT_RIGHT VARIANT_SEEN
// JUMPING_REGIONS ORIGIN_RIGHT STRAY VARIANT_WRONG" for bench/regions to add up
// (STRAY: regions that hold no code; VARIANT_WRONG: code bytes in regions that
// named the other processor, where VARIANT_SEEN - VARIANT_RIGHT also counts
// those that said either).

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CodeRegions.h"
#include "analysis/CodeStatistics.h"

namespace {

using namespace VEDURIZEDUDIVOZIVO::jagrisc;
using Bytes = std::vector<std::uint8_t>;

struct Image {
    std::string name;
    Variant variant;
    Bytes bytes;
    std::vector<std::pair<std::int64_t, std::int64_t>> code;  // instruction ranges
    std::uint32_t load = 0;  // the address of its first byte when it runs; 0: not known
};

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << '\n';
        std::exit(2);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Image> LoadImages(const std::string& corpus, const std::string& truthPath, const std::string& only)
{
    std::map<std::string, Image> images;
    std::ifstream truth(truthPath);
    std::string name;
    std::string variant;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string line;
    while (std::getline(truth, line)) {
        std::istringstream fields(line);
        std::uint32_t load = 0;
        if (!(fields >> name >> variant >> start >> end)) {
            continue;
        }
        fields >> load;
        if (!only.empty() && name.rfind(only, 0) != 0) {
            continue;
        }
        Image& image = images[name];
        if (image.name.empty()) {
            image.name = name;
            image.variant = variant == "gpu" ? Variant::Gpu : Variant::Dsp;
            image.bytes = ReadFile(corpus + "/bin/" + name);
            image.load = load;
        }
        image.code.emplace_back(start, end);
    }
    std::vector<Image> list;
    for (auto& [key, image] : images) {
        list.push_back(std::move(image));
    }
    if (list.empty()) {
        std::cerr << "no images\n";
        std::exit(2);
    }
    return list;
}

bool LoadStatistics(const std::string& path, CodeStatistics& statistics)
{
    std::ifstream in(path);
    std::vector<int> values{std::istream_iterator<int>(in), std::istream_iterator<int>()};
    std::size_t at = 0;
    bool ok = true;
    const auto take = [&](std::int8_t& cell) {
        if (at < values.size()) {
            cell = static_cast<std::int8_t>(values[at++]);
        } else {
            ok = false;
        }
    };
    for (auto& cell : statistics.opcode) take(cell);
    for (auto& row : statistics.follow) for (auto& cell : row) take(cell);
    for (auto& row : statistics.rm) for (auto& cell : row) take(cell);
    for (auto& row : statistics.rn) for (auto& cell : row) take(cell);
    for (auto& cell : statistics.near) take(cell);
    for (auto& cell : statistics.echo) take(cell);
    for (auto& cell : statistics.immediate) take(cell);
    for (auto& cell : statistics.jump) take(cell);
    for (auto& cell : statistics.variant) take(cell);
    for (auto& cell : statistics.repeat) take(cell);
    for (auto& cell : statistics.same) take(cell);
    return ok && at == values.size();
}

// Filler -------------------------------------------------------------------

class Filler {
public:
    Filler(std::mt19937_64& random, const Bytes& m68k) : random(random), m68k(m68k) {}

    unsigned Below(unsigned n) { return static_cast<unsigned>(random() % n); }

    void Word(Bytes& out, unsigned word)
    {
        out.push_back(static_cast<std::uint8_t>(word >> 8));
        out.push_back(static_cast<std::uint8_t>(word));
    }

    void Long(Bytes& out, std::uint32_t value)
    {
        Word(out, value >> 16);
        Word(out, value & 0xFFFF);
    }

    // An effective address: mode and register bits, with its extension words.
    unsigned Address(std::vector<unsigned>& extension, bool allowImmediate, bool longSize)
    {
        switch (Below(allowImmediate ? 9 : 8)) {
        case 0:
        case 1:
            return Below(8);  // Dn
        case 2:
            return 2 << 3 | Below(8);  // (An)
        case 3:
            return 3 << 3 | Below(8);  // (An)+
        case 4:
            return 4 << 3 | Below(8);  // -(An)
        case 5:
            extension.push_back(Below(4) == 0 ? 0x10000 - 2 * Below(64) : 2 * Below(128));
            return 5 << 3 | Below(8);  // d16(An)
        case 6:
            Push(extension, HardwareLong());
            return 7 << 3 | 1;  // abs.l
        case 7:
            return 1 << 3 | Below(8);  // An
        default:
            if (longSize) {
                const std::uint32_t value = Below(3) == 0 ? Below(65536) : HardwareLong();
                extension.push_back(value >> 16);
                extension.push_back(value & 0xFFFF);
            } else {
                extension.push_back(Below(2) == 0 ? Below(256) : Below(65536));
            }
            return 7 << 3 | 4;  // #imm
        }
    }

    static void Push(std::vector<unsigned>& extension, std::uint32_t value)
    {
        extension.push_back(value >> 16);
        extension.push_back(value & 0xFFFF);
    }

    // Addresses 68000 programs on the machine use: RAM, cartridge, the GPU's
    // and DSP's registers and local RAM.
    std::uint32_t HardwareLong()
    {
        switch (Below(8)) {
        case 0:
            return 0xF02100 + 4 * Below(8);
        case 1:
            return 0xF03000 + 2 * Below(2048);
        case 2:
            return 0xF1A100 + 4 * Below(16);
        case 3:
            return 0xF1B000 + 2 * Below(4096);
        case 4:
            return 0x800000 + 2 * Below(0x100000);
        case 5:
            return 0xF00000 + 2 * Below(0x800);
        default:
            return 0x4000 + 2 * Below(0x100000);
        }
    }

    void Instruction(Bytes& out)
    {
        std::vector<unsigned> extension;
        unsigned word = 0;
        const unsigned dn = Below(8);
        const unsigned an = Below(8);
        switch (Below(24)) {
        case 0:
        case 1:
        case 2:
        case 3: {  // MOVE
            const unsigned sizes[] = {0x1000, 0x3000, 0x2000};
            const unsigned size = sizes[Below(3)];
            const unsigned source = Address(extension, true, size == 0x2000);
            unsigned destination = Address(extension, false, false);
            if ((destination >> 3) == 1 && size == 0x1000) {
                destination = dn;
            }
            const unsigned mode = destination >> 3;
            const unsigned reg = destination & 7;
            word = size | reg << 9 | mode << 6 | source;
            break;
        }
        case 4:
            word = 0x7000 | dn << 9 | (Below(3) == 0 ? Below(256) : Below(16));  // MOVEQ
            break;
        case 5:
            word = 0x5000 | (1 + Below(8) % 8) << 9 | Below(2) << 8 | Below(3) << 6 | Address(extension, false, false);
            break;  // ADDQ, SUBQ
        case 6:
        case 7: {  // Bcc
            const unsigned condition = Below(16);
            if (Below(3) == 0) {
                word = 0x6000 | condition << 8;
                extension.push_back(Below(2) == 0 ? 0x10000 - 2 * Below(200) : 2 * Below(200));
            } else {
                word = 0x6000 | condition << 8 | ((Below(2) == 0 ? 256 - 2 * (1 + Below(60)) : 2 * (1 + Below(60))) & 0xFF);
            }
            break;
        }
        case 8:
            word = 0x51C8 | dn;  // DBRA
            extension.push_back(0x10000 - 2 * (2 + Below(40)));
            break;
        case 9:
            word = 0x41E8 | an << 9 | Below(8);  // LEA d16(An)
            extension.push_back(2 * Below(512));
            break;
        case 10:
            word = 0x41F9 | an << 9;  // LEA abs.l
            Push(extension, HardwareLong());
            break;
        case 11: {  // CMP, CMPI
            if (Below(2) == 0) {
                word = 0xB000 | dn << 9 | Below(3) << 6 | Address(extension, true, false);
            } else {
                word = 0x0C40 | Address(extension, false, false);
                extension.insert(extension.begin(), Below(256));
            }
            break;
        }
        case 12:
            word = (Below(2) == 0 ? 0x4A40 : 0x4280) | Address(extension, false, false);  // TST, CLR
            break;
        case 13: {  // JSR, RTS, JMP
            const unsigned which = Below(3);
            if (which == 0) {
                word = 0x4E75;
            } else {
                word = which == 1 ? 0x4EB9 : 0x4EF9;
                const std::uint32_t target = 0x802000 + 2 * Below(0x8000);
                extension.push_back(target >> 16);
                extension.push_back(target & 0xFFFF);
            }
            break;
        }
        case 14:
        case 15: {  // ADD, SUB, AND, OR
            const unsigned bases[] = {0xD000, 0x9000, 0xC000, 0x8000};
            word = bases[Below(4)] | dn << 9 | Below(3) << 6 | Address(extension, Below(2) == 0, false);
            break;
        }
        case 16:
            word = 0xE000 | (Below(8)) << 9 | Below(2) << 8 | Below(3) << 6 | Below(4) << 3 | dn;  // shifts
            break;
        case 17:
            word = Below(2) == 0 ? 0x48E7 : 0x4CDF;  // MOVEM
            extension.push_back(Below(65536) & 0xFFFE);
            break;
        case 18:
            word = (Below(2) == 0 ? 0x4840 : 0x48C0) | dn;  // SWAP, EXT
            break;
        case 19: {  // MOVE #imm to a hardware register
            word = Below(2) == 0 ? 0x33FC : 0x23FC;
            if (word == 0x23FC) {
                const std::uint32_t value = HardwareLong();
                extension.push_back(value >> 16);
                extension.push_back(value & 0xFFFF);
            } else {
                extension.push_back(Below(65536));
            }
            const std::uint32_t target = HardwareLong();
            extension.push_back(target >> 16);
            extension.push_back(target & 0xFFFF);
            break;
        }
        case 20:
            word = 0x203C | dn << 9;  // MOVE.L #imm,Dn
            extension.push_back(Below(2) == 0 ? 0 : Below(65536));
            extension.push_back(Below(65536));
            break;
        case 21:
            word = 0x0800 | dn;  // BTST #n,Dn
            extension.push_back(Below(32));
            break;
        case 22:
            word = 0xC0C0 | dn << 9 | Below(8);  // MULU
            break;
        default:
            word = 0x3000 | dn << 9 | 0 << 6 | (5 << 3 | Below(8));  // MOVE.W d16(An),Dn
            extension.push_back(2 * Below(256));
            break;
        }
        Word(out, word);
        for (const unsigned e : extension) {
            Word(out, e & 0xFFFF);
        }
    }

    void M68kCode(Bytes& out, std::size_t size)
    {
        if (!m68k.empty() && Below(2) == 0) {
            std::size_t at = 2 * Below(static_cast<unsigned>(m68k.size() / 2));
            while (size > 0) {
                out.push_back(m68k[at]);
                at = (at + 1) % m68k.size();
                --size;
            }
            return;
        }
        const std::size_t end = out.size() + size;
        while (out.size() < end) {
            Instruction(out);
        }
    }

    void Table(Bytes& out, std::size_t size)
    {
        const std::size_t end = out.size() + size;
        const unsigned kind = Below(5);
        unsigned step = 1 + Below(64);
        std::uint32_t value = Below(2) == 0 ? 0x802000 + 2 * Below(0x1000) : Below(256);
        for (std::size_t i = 0; out.size() < end; ++i) {
            switch (kind) {
            case 0:  // pointers
                Long(out, value);
                value += step * 4;
                break;
            case 1:  // a sine table
                Word(out, static_cast<unsigned>(static_cast<int>(16384 * std::sin(static_cast<double>(i) * 0.0245))) &
                              0xFFFF);
                break;
            case 2:  // small numbers
                Word(out, Below(step * 8));
                break;
            case 3:  // colours
                Word(out, (Below(256) << 8) | (i * step & 0xFF));
                break;
            default:  // records of mixed fields
                Word(out, static_cast<unsigned>(i));
                Word(out, Below(320));
                Long(out, value + static_cast<std::uint32_t>(i) * 16);
                break;
            }
        }
        out.resize(end);
    }

    void Text(Bytes& out, std::size_t size)
    {
        static const char* const kWords[] = {"the ",  "GAME ", "over ", "press ", "START ", "score ", "level ",
                                             "Atari ", "music ", "by ",   "player ", "one ",  "two ",   "\n",
                                             "hi-score ", "Jaguar ", "(c) 1995 ", "loading... ", "Options", "\0"};
        const std::size_t end = out.size() + size;
        while (out.size() < end) {
            const char* word = kWords[Below(std::size(kWords))];
            const std::size_t length = std::max<std::size_t>(1, std::string_view(word).size());
            out.insert(out.end(), word, word + length);
        }
        out.resize(end);
    }

    void Random(Bytes& out, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            out.push_back(static_cast<std::uint8_t>(random()));
        }
    }

    // Data a GPU or DSP program keeps between its routines: a sine or
    // lookup table of words, a byte table, a small huffman-like table (16
    // counts, then the symbols), variables, or zeros up to an alignment.
    // Even sizes; programStart is where the program's first byte lies in out.
    void ProgramTable(Bytes& out, std::size_t programStart)
    {
        const std::size_t begin = out.size();
        switch (Below(5)) {
        case 0: {  // sine or lookup table of words
            const unsigned count = 16 << Below(4);
            const double scale = Below(2) == 0 ? 32767.0 : 255.0;
            const unsigned kind = Below(3);
            for (unsigned i = 0; i < count; ++i) {
                const double angle = 6.283185307179586 * i / count;
                const double v = kind == 0 ? scale * std::sin(angle) : kind == 1 ? scale * std::cos(angle) * 0.5
                                                                                   : scale * i / count;
                Word(out, static_cast<unsigned>(static_cast<int>(v)) & 0xFFFF);
            }
            break;
        }
        case 1: {  // byte table: a ramp, a curve or small codes
            const unsigned count = 16 * (1 + Below(16));
            const unsigned kind = Below(3);
            for (unsigned i = 0; i < count; ++i) {
                out.push_back(static_cast<std::uint8_t>(
                    kind == 0 ? i * 255 / count : kind == 1 ? 128 + 127 * std::sin(6.283185307179586 * i / count)
                                                            : Below(16)));
            }
            break;
        }
        case 2: {  // huffman-like: how many codes of each length, then the symbols
            unsigned symbols = 0;
            for (unsigned length = 1; length <= 16; ++length) {
                const unsigned n = length < 2 || length > 12 ? 0 : Below(length < 9 ? 6 : 3);
                out.push_back(static_cast<std::uint8_t>(n));
                symbols += n;
            }
            for (unsigned i = 0; i < symbols; ++i) {
                out.push_back(static_cast<std::uint8_t>(Below(2) == 0 ? i : Below(256)));
            }
            break;
        }
        case 3:  // variables: longs, half of them zero
            for (unsigned i = 1 + Below(4); i > 0; --i) {
                Long(out, Below(2) == 0 ? 0 : Below(3) == 0 ? HardwareLong() : Below(1024));
            }
            break;
        default: {  // zeros up to the next phrase or double phrase of the program, as the assemblers align
            const std::size_t alignment = Below(2) == 0 ? 8 : 16;
            while ((out.size() - programStart) % alignment != 0) {
                out.push_back(0);
            }
            break;
        }
        }
        if ((out.size() - begin) % 2 != 0) {
            out.push_back(0);
        }
    }

    // One stretch of something that is not GPU or DSP code.
    void Any(Bytes& out, std::size_t size)
    {
        const unsigned kind = Below(6);
        static const char* const kKinds[] = {"68000", "68000", "table", "zeros", "text", "random"};
        stretches.push_back({static_cast<std::int64_t>(out.size()), static_cast<std::int64_t>(out.size() + size), kKinds[kind]});
        switch (kind) {
        case 0:
        case 1:
            M68kCode(out, size);
            break;
        case 2:
            Table(out, size);
            break;
        case 3:
            out.insert(out.end(), size, 0);
            break;
        case 4:
            Text(out, size);
            break;
        default:
            Random(out, size);
            break;
        }
    }

    struct Stretch {
        std::int64_t start;
        std::int64_t end;
        const char* kind;
    };
    std::vector<Stretch> stretches;

private:
    std::mt19937_64& random;
    const Bytes& m68k;
};

struct Truth {
    std::int64_t start;
    std::int64_t end;
    Variant variant;
    std::int64_t base;   // where its image lies in the file
    std::uint32_t load;  // the address of the image's first byte; 0: not known
};

struct Counts {
    std::int64_t truePositive = 0;
    std::int64_t falsePositive = 0;
    std::int64_t falseNegative = 0;
    std::int64_t variantRight = 0;
    std::int64_t variantSeen = 0;
    std::int64_t either = 0;       // code bytes in regions that said GPU or DSP
    std::int64_t jumpingRegions = 0;  // regions over code that jump within themselves where it runs
    std::int64_t originRight = 0;
    std::int64_t originWrong = 0;   // an origin given, but not the right one
    std::int64_t stray = 0;         // regions that hold no code at all
    std::int64_t variantWrong = 0;  // code bytes in regions that named the other processor
};

enum class Shape { Whole, Tables, Kernels, Straight };

// Where the instructions of an image start, and after which of them a
// routine ends (behind the delay slot of a JUMP or JR that always jumps).
struct Walked {
    std::vector<std::int64_t> starts;     // offsets of instruction starts, in the code ranges
    std::vector<std::int64_t> routineEnds;  // offsets just after a routine's last instruction
};

Walked WalkImage(const Image& image)
{
    Walked walked;
    for (const auto& [first, end] : image.code) {
        bool delaySlot = false;
        for (std::int64_t at = first; at + 1 < end;) {
            walked.starts.push_back(at);
            const auto i = static_cast<std::size_t>(at);
            const unsigned word = static_cast<unsigned>(image.bytes[i] << 8 | image.bytes[i + 1]);
            const unsigned opcode = word >> 10;
            at += opcode == 38 ? 6 : 2;
            if (delaySlot && at < end) {
                walked.routineEnds.push_back(at);
            }
            delaySlot = (opcode == 52 || opcode == 53) && (word & 31) == 0;
        }
    }
    return walked;
}

// Lays image bytes from..to of an image at the end of out, with the truth of
// the code ranges in them.
void LayPart(Bytes& out, const Image& image, std::int64_t from, std::int64_t to, bool keepLoad,
             std::vector<Truth>& truth)
{
    const auto base = static_cast<std::int64_t>(out.size()) - from;
    out.insert(out.end(), image.bytes.begin() + from, image.bytes.begin() + to);
    for (const auto& [start, end] : image.code) {
        const std::int64_t first = std::max(start, from);
        const std::int64_t last = std::min(end, to);
        if (first < last) {
            truth.push_back({base + first, base + last, image.variant, base, keepLoad ? image.load : 0});
        }
    }
}

// A table-driven program of the JPEG decoder's shape: a main part that calls
// its routines through MOVEI'd addresses, and routines of long straight runs
// of loads, shifts, masks, adds and stores through a few pointers, each
// looping through a MOVEI'd address and returning through R31. It runs at
// load; its tables lie in the same local RAM.
void StraightProgram(Filler& filler, Bytes& out, Variant variant, std::uint32_t load)
{
    const auto op = [&](unsigned opcode, unsigned rm, unsigned rn) { filler.Word(out, opcode << 10 | (rm & 31) << 5 | (rn & 31)); };
    const auto movei = [&](std::uint32_t value, unsigned rn) {
        op(38, 0, rn);
        filler.Word(out, value & 0xFFFF);
        filler.Word(out, value >> 16);
    };
    const std::size_t begin = out.size();
    const auto here = [&] { return load + static_cast<std::uint32_t>(out.size() - begin); };
    const std::uint32_t ram = variant == Variant::Gpu ? 0xF03000 : 0xF1B000;
    const std::uint32_t ramSize = variant == Variant::Gpu ? 0x1000 : 0x2000;
    const unsigned routines = 2 + filler.Below(3);
    // The main part: set the pointers, call every routine, stop.
    std::vector<std::size_t> calls;  // where the MOVEI of each call's address lies
    movei(ram + ramSize - 0x400 + 4 * filler.Below(64), 14);  // tables in local RAM
    movei(0x100000 + 16 * filler.Below(0x8000), 15);         // the picture in DRAM
    for (unsigned routine = 0; routine < routines; ++routine) {
        calls.push_back(out.size());
        movei(0, 0);
        op(51, 0, 31);  // MOVE PC,R31
        op(52, 0, 0);   // JUMP (R0)
        op(2, 6, 31);   // ADDQ #6,R31: return behind the delay slot
    }
    op(53, 0, 0);  // JR to itself: stop here
    op(57, 0, 0);
    for (unsigned routine = 0; routine < routines; ++routine) {
        // The call's MOVEI now knows where the routine starts.
        const std::uint32_t start = here();
        out[calls[routine] + 2] = static_cast<std::uint8_t>(start >> 8);
        out[calls[routine] + 3] = static_cast<std::uint8_t>(start);
        out[calls[routine] + 4] = static_cast<std::uint8_t>(start >> 24);
        out[calls[routine] + 5] = static_cast<std::uint8_t>(start >> 16);
        std::vector<unsigned> live{1, 2, 3};  // registers holding values, the newest last
        const auto pick = [&] {
            return live[live.size() - 1 - filler.Below(static_cast<unsigned>(std::min<std::size_t>(live.size(), 4)))];
        };
        const auto fresh = [&] {
            const unsigned r = 1 + filler.Below(13);
            live.push_back(r);
            if (live.size() > 8) {
                live.erase(live.begin());
            }
            return r;
        };
        const unsigned loopRegister = 20 + filler.Below(4);
        op(35, 8 + filler.Below(24), 24);  // MOVEQ #n,R24: the count
        const std::uint32_t loop = here() + 6;
        movei(loop, loopRegister);
        const unsigned length = 40 + filler.Below(160);
        for (unsigned n = 0; n < length; ++n) {
            switch (filler.Below(16)) {
            case 0:
            case 1:
                op(43, 1 + filler.Below(31), fresh());  // LOAD (R14+n)
                break;
            case 2:
                op(58, pick(), fresh());  // LOAD (R14+Rm)
                break;
            case 3:
                op(filler.Below(2) == 0 ? 40 : 39, 16 + filler.Below(4), fresh());  // LOADW/LOADB (Rm)
                break;
            case 4:
            case 5:
                op(25, 1 + filler.Below(24), pick());  // SHRQ
                break;
            case 6:
                op(24, 32 - (1 + filler.Below(16)), pick());  // SHLQ
                break;
            case 7:
            case 8:
                op(9, pick(), pick());  // AND
                break;
            case 9:
            case 10:
                op(0, pick(), pick());  // ADD
                break;
            case 11:
                op(filler.Below(2) == 0 ? 4 : 17, pick(), pick());  // SUB, IMULT
                break;
            case 12:
                op(49, 1 + filler.Below(31), pick());  // STORE (R15+n)
                break;
            case 13:
                op(46, 16 + filler.Below(4), pick());  // STOREW (Rm)
                break;
            case 14:
                op(2, 1 + filler.Below(8), 16 + filler.Below(4));  // ADDQ to a pointer
                break;
            default:
                op(27, 1 + filler.Below(16), pick());  // SHARQ
                break;
            }
        }
        op(6, 1, 24);             // SUBQ #1,R24
        op(52, loopRegister, 1);  // JUMP NE,(Rn): back to the top while the count runs
        op(57, 0, 0);             // NOP
        op(52, 31, 0);            // JUMP (R31)
        op(57, 0, 0);
    }
}

// Builds one file: filler with every image laid in once, in random order:
// whole (Whole); cut after routines with program tables between the pieces
// (Tables); as two pieces of 64 and 128 bytes of its code, each alone
// (Kernels). Straight lays four generated table-driven programs instead.
Bytes Build(Filler& filler, std::mt19937_64& random, const std::vector<Image>& images, Shape shape,
            std::vector<Truth>& truth)
{
    Bytes out;
    const auto gap = [&] {
        const std::size_t pieces = 1 + filler.Below(4);
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            filler.Any(out, 2 * (16 + filler.Below(4096)));
        }
    };
    if (shape == Shape::Straight) {
        for (unsigned n = 0; n < 4; ++n) {
            gap();
            const Variant variant = n % 2 == 0 ? Variant::Gpu : Variant::Dsp;
            const std::uint32_t load = (variant == Variant::Gpu ? 0xF03000 : 0xF1B000) + 16 * filler.Below(32);
            const auto base = static_cast<std::int64_t>(out.size());
            StraightProgram(filler, out, variant, load);
            truth.push_back({base, static_cast<std::int64_t>(out.size()), variant, base, load});
        }
        gap();
        return out;
    }
    std::vector<std::size_t> order(images.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), random);
    for (const std::size_t index : order) {
        const Image& image = images[index];
        const auto size = static_cast<std::int64_t>(image.bytes.size());
        if (shape == Shape::Whole) {
            gap();
            LayPart(out, image, 0, size, true, truth);
        } else if (shape == Shape::Tables) {
            gap();
            const Walked walked = WalkImage(image);
            std::int64_t from = 0;
            const std::size_t programStart = out.size();
            for (const std::int64_t cut : walked.routineEnds) {
                if (filler.Below(2) == 0) {
                    continue;
                }
                LayPart(out, image, from, cut, false, truth);
                filler.ProgramTable(out, programStart);
                from = cut;
            }
            LayPart(out, image, from, size, false, truth);
        } else {
            const Walked walked = WalkImage(image);
            for (const std::int64_t want : {64, 128}) {
                if (walked.starts.empty()) {
                    break;
                }
                // From an instruction start, as many whole instructions as
                // fit in want bytes, within one code range.
                const std::int64_t first = walked.starts[filler.Below(static_cast<unsigned>(walked.starts.size()))];
                std::int64_t rangeStart = first;
                std::int64_t rangeEnd = first;
                for (const auto& [start, end] : image.code) {
                    if (first >= start && first < end) {
                        rangeStart = start;
                        rangeEnd = end;
                    }
                }
                std::int64_t from = first;
                std::int64_t to = first;
                auto at = std::lower_bound(walked.starts.begin(), walked.starts.end(), first);
                for (; at != walked.starts.end() && *at < rangeEnd; ++at) {
                    const auto i = static_cast<std::size_t>(*at);
                    const std::int64_t next = *at + ((image.bytes[i] >> 2) == 38 ? 6 : 2);
                    if (next > rangeEnd || next - from > want) {
                        break;
                    }
                    to = next;
                }
                // Short of want near the end of a range: take the instructions before instead.
                for (auto back = std::lower_bound(walked.starts.begin(), walked.starts.end(), first);
                     to - from < want && back != walked.starts.begin();) {
                    --back;
                    if (*back < rangeStart) {
                        break;
                    }
                    const std::int64_t length = (image.bytes[static_cast<std::size_t>(*back)] >> 2) == 38 ? 6 : 2;
                    if (*back + length != from || to - *back > want) {
                        break;
                    }
                    from = *back;
                }
                gap();
                LayPart(out, image, from, to, true, truth);
            }
        }
        if (out.size() % 2 != 0) {
            out.push_back(0);
        }
    }
    filler.Any(out, 2 * (16 + filler.Below(4096)));
    return out;
}

// Whether a MOVEI value of the region, with a JUMP through its register
// close behind, lands inside it when its first byte runs at origin.
bool JumpsWithin(const Bytes& bytes, const CodeRegion& region, std::uint32_t origin)
{
    std::array<std::int64_t, 32> value{};
    std::array<std::size_t, 32> when{};
    value.fill(-1);
    std::size_t instruction = 0;
    for (std::int64_t at = region.start; at + 1 < region.end; ++instruction) {
        const auto i = static_cast<std::size_t>(at);
        const unsigned word = static_cast<unsigned>(bytes[i] << 8 | bytes[i + 1]);
        const unsigned opcode = word >> 10;
        const unsigned rm = (word >> 5) & 31;
        const unsigned rn = word & 31;
        if (opcode == 38 && at + 5 < region.end) {
            value[rn] = static_cast<std::int64_t>(static_cast<std::uint32_t>(bytes[i + 4] << 24 | bytes[i + 5] << 16 |
                                                                             bytes[i + 2] << 8 | bytes[i + 3]));
            when[rn] = instruction;
            at += 6;
            continue;
        }
        if (opcode == 52 && value[rm] >= 0 && instruction - when[rm] <= 16) {
            const std::int64_t inside = value[rm] - static_cast<std::int64_t>(origin);
            if (inside >= 0 && inside < region.end - region.start) {
                return true;
            }
        }
        at += 2;
    }
    return false;
}

void Score(const std::vector<CodeRegion>& regions, const std::vector<Truth>& truth, const Bytes& bytes,
           Counts& counts)
{
    const std::size_t size = bytes.size();
    for (const CodeRegion& region : regions) {
        // The image the region starts in, if it has a known address.
        for (const Truth& t : truth) {
            if (t.load != 0 && region.start >= t.start && region.start < t.end) {
                const auto origin = static_cast<std::uint32_t>(t.load + (region.start - t.base));
                if (JumpsWithin(bytes, region, origin)) {
                    ++counts.jumpingRegions;
                    counts.originRight += region.originConfidence > 0 && region.origin == origin ? 1 : 0;
                    counts.originWrong += region.originConfidence > 0 && region.origin != origin ? 1 : 0;
                }
                break;
            }
        }
    }
    std::vector<std::uint8_t> isCode(size, 0);
    std::vector<std::uint8_t> variant(size, 0);
    for (const Truth& t : truth) {
        for (std::int64_t i = t.start; i < t.end; ++i) {
            isCode[static_cast<std::size_t>(i)] = 1;
            variant[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(t.variant);
        }
    }
    for (const CodeRegion& region : regions) {
        bool any = false;
        for (std::int64_t i = region.start; i < region.end && !any; ++i) {
            any = isCode[static_cast<std::size_t>(i)] != 0;
        }
        counts.stray += any ? 0 : 1;
    }
    std::vector<std::uint8_t> found(size, 0);
    for (const CodeRegion& region : regions) {
        for (std::int64_t i = region.start; i < region.end; ++i) {
            const auto at = static_cast<std::size_t>(i);
            found[at] = 1;
            if (isCode[at]) {
                ++counts.variantSeen;
                counts.variantRight += static_cast<std::uint8_t>(region.variant) == variant[at] ? 1 : 0;
                counts.either += region.variant == Variant::Either ? 1 : 0;
                counts.variantWrong += region.variant != Variant::Either &&
                                       static_cast<std::uint8_t>(region.variant) != variant[at] ? 1 : 0;
            }
        }
    }
    for (std::size_t i = 0; i < size; ++i) {
        counts.truePositive += isCode[i] && found[i];
        counts.falsePositive += !isCode[i] && found[i];
        counts.falseNegative += isCode[i] && !found[i];
    }
}

const char* Name(Variant variant)
{
    return variant == Variant::Gpu ? "GPU" : variant == Variant::Dsp ? "DSP" : "either";
}

double Percent(std::int64_t part, std::int64_t whole)
{
    return whole == 0 ? 100.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

int Speed(double mebibytes, int runs)
{
    std::mt19937_64 random(64);
    const Bytes none;
    Filler filler(random, none);
    const auto size = static_cast<std::size_t>(mebibytes * 1048576.0);
    Bytes bytes;
    bytes.reserve(size + 65536);
    while (bytes.size() < size) {
        filler.Any(bytes, 2 * (16 + filler.Below(32768)));
    }
    bytes.resize(size);
    std::vector<double> times;
    std::vector<double> processor;
    std::size_t found = 0;
    for (int run = 0; run < runs; ++run) {
        const std::clock_t startClock = std::clock();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<CodeRegion> regions = FindCodeRegions(bytes);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        times.push_back(seconds.count());
        processor.push_back(static_cast<double>(std::clock() - startClock) / CLOCKS_PER_SEC);
        found = regions.size();
    }
    std::sort(times.begin(), times.end());
    std::sort(processor.begin(), processor.end());
    // The filler holds no GPU or DSP code: every region found is a false one.
    std::map<std::string, std::size_t> falseRegions;
    std::int64_t falseBytes = 0;
    for (const CodeRegion& region : FindCodeRegions(bytes)) {
        falseBytes += region.end - region.start;
        for (const auto& stretch : filler.stretches) {
            if (region.start < stretch.end && stretch.start < region.end) {
                ++falseRegions[stretch.kind];
                break;
            }
        }
    }
    // Processor time counts both threads; it varies less than the wall time
    // when other work shares the machine.
    std::printf("%.0f MiB: fastest of %d runs %.3f s (%.1f MiB/s), median %.3f s, slowest %.3f s; "
                "processor time fastest %.3f s; %zu regions\n",
                mebibytes, runs, times.front(), mebibytes / times.front(), times[times.size() / 2], times.back(),
                processor.front(), found);
    std::printf("%lld bytes in regions in the filler; by what they start in:", static_cast<long long>(falseBytes));
    for (const auto& [kind, count] : falseRegions) {
        std::printf(" %s %zu", kind.c_str(), count);
    }
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "--speed") {
        return Speed(std::stod(args[1]), args.size() == 3 ? std::max(1, std::stoi(args[2])) : 5);
    }
    if (args.size() < 2) {
        std::cerr << "usage: riduru_region_bench CORPUS TRUTH [--statistics FILE] [--only PREFIX] [--seeds N] [--shape SHAPE] "
                     "[--m68k FILE] [--show] [--dump PREFIX]\n       riduru_region_bench --speed MIB [RUNS]\n";
        return 2;
    }
    std::string statisticsPath;
    std::string only;
    std::string m68kPath;
    int seeds = 8;
    Shape shape = Shape::Whole;
    bool show = false;
    std::string dumpPrefix;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--statistics" && hasValue) {
            statisticsPath = args[++i];
        } else if (args[i] == "--only" && hasValue) {
            only = args[++i];
        } else if (args[i] == "--seeds" && hasValue) {
            seeds = std::stoi(args[++i]);
        } else if (args[i] == "--m68k" && hasValue) {
            m68kPath = args[++i];
        } else if (args[i] == "--shape" && hasValue) {
            const std::string name = args[++i];
            shape = name == "tables" ? Shape::Tables : name == "kernels" ? Shape::Kernels
                  : name == "straight" ? Shape::Straight : Shape::Whole;
            if (shape == Shape::Whole && name != "whole") {
                std::cerr << "unknown shape " << name << '\n';
                return 2;
            }
        } else if (args[i] == "--show") {
            show = true;
        } else if (args[i] == "--dump" && hasValue) {
            dumpPrefix = args[++i];
        } else {
            std::cerr << "unknown argument " << args[i] << '\n';
            return 2;
        }
    }
    const std::vector<Image> images = LoadImages(args[0], args[1], only);
    RegionOptions options;
    CodeStatistics statistics{};
    if (!statisticsPath.empty()) {
        if (!LoadStatistics(statisticsPath, statistics)) {
            std::cerr << "malformed statistics " << statisticsPath << '\n';
            return 2;
        }
        options.statistics = &statistics;
    }
    const Bytes m68k = m68kPath.empty() ? Bytes{} : ReadFile(m68kPath);

    Counts counts;
    std::int64_t bytesSeen = 0;
    for (int seed = 0; seed < seeds; ++seed) {
        std::mt19937_64 random(static_cast<std::uint64_t>(seed) * 7919 + 17);
        std::vector<Truth> truth;
        Filler filler(random, m68k);
        const Bytes bytes = Build(filler, random, images, shape, truth);
        const std::vector<CodeRegion> regions = FindCodeRegions(bytes, options);
        bytesSeen += static_cast<std::int64_t>(bytes.size());
        if (!dumpPrefix.empty()) {
            std::ofstream(dumpPrefix + std::to_string(seed) + ".bin", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        if (show) {
            std::printf("seed %d, %zu bytes\n", seed, bytes.size());
            for (const Truth& t : truth) {
                std::printf("  code   %8lld-%8lld %s\n", static_cast<long long>(t.start), static_cast<long long>(t.end),
                            Name(t.variant));
            }
            for (const CodeRegion& r : regions) {
                const char* kind = "image";
                for (const auto& stretch : filler.stretches) {
                    if (r.start < stretch.end && stretch.start < r.end) {
                        kind = stretch.kind;
                    }
                }
                // Where it runs, if it lies in an image of known address and jumps within itself there.
                std::string runs;
                for (const Truth& t : truth) {
                    if (t.load != 0 && r.start >= t.start && r.start < t.end) {
                        const auto at = static_cast<std::uint32_t>(t.load + (r.start - t.base));
                        if (JumpsWithin(bytes, r, at)) {
                            char text[32];
                            std::snprintf(text, sizeof text, ", runs at %06x", at);
                            runs = text;
                        }
                        break;
                    }
                }
                std::printf("  region %8lld-%8lld %s %d in %s, origin %06x (%d)%s\n", static_cast<long long>(r.start),
                            static_cast<long long>(r.end), Name(r.variant), r.confidence, kind, r.origin,
                            r.originConfidence, runs.c_str());
            }
        }
        Score(regions, truth, bytes, counts);
    }
    std::printf("%d files, %lld bytes, %zu images each\n", seeds, static_cast<long long>(bytesSeen), images.size());
    std::printf("recall %.2f %%  precision %.2f %%  variant right %.2f %%\n",
                Percent(counts.truePositive, counts.truePositive + counts.falseNegative),
                Percent(counts.truePositive, counts.truePositive + counts.falsePositive),
                Percent(counts.variantRight, counts.variantSeen));
    std::printf("either %.2f %%, the other processor %.2f %% of the code bytes found; origin right for %lld of %lld regions that jump within "
                "themselves (%.2f %%), wrong for %lld\n",
                Percent(counts.either, counts.variantSeen), Percent(counts.variantWrong, counts.variantSeen),
                static_cast<long long>(counts.originRight),
                static_cast<long long>(counts.jumpingRegions), Percent(counts.originRight, counts.jumpingRegions),
                static_cast<long long>(counts.originWrong));
    std::printf("%lld regions hold no code\n", static_cast<long long>(counts.stray));
    std::printf("counts %lld %lld %lld %lld %lld %lld %lld %lld %lld\n", static_cast<long long>(counts.truePositive),
                static_cast<long long>(counts.falsePositive), static_cast<long long>(counts.falseNegative),
                static_cast<long long>(counts.variantRight), static_cast<long long>(counts.variantSeen),
                static_cast<long long>(counts.jumpingRegions), static_cast<long long>(counts.originRight),
                static_cast<long long>(counts.stray), static_cast<long long>(counts.variantWrong));
    return 0;
}
