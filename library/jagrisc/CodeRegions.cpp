#include "CodeRegions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <thread>

#include "CodeStatistics.h"
#include "JagRISCStatistics.h"
#include "JagRISCTable.h"

// Every 16-bit word decodes to some instruction, so the detector weighs
// evidence instead: each instruction on the walk gets a score, log2 of how much
// likelier its bytes are as code than as arbitrary data (learned opcode, pair,
// field and MOVEI value statistics, plus branch checks and penalties for
// data-like words), and a two-state walk over the words (code, not code) with a
// cost for every switch picks the best split. Neighbouring strong regions with
// a little data between them are joined, since GPU and DSP programs keep
// variables and small tables between their routines.

namespace VEDURIZEDUDIVOZIVO::jagrisc {
namespace {

constexpr unsigned kMovei = 38;
constexpr unsigned kJump = 52;
constexpr unsigned kJr = 53;
constexpr int kBit = CodeStatistics::kUnitsPerBit;

// Scores are in eighths of a bit.
constexpr int kSwitchCost = 10 * kBit;      // entering code, and leaving it
constexpr int kFillWord = -6 * kBit;        // $0000 and $FFFF: cleared or erased memory
constexpr int kDataBreak = -64 * kBit;      // a second fill word close behind: data for sure
constexpr std::size_t kFillReach = 3;       // words looked back at for another fill word
constexpr int kRepeatedWord = -4 * kBit;    // the third of three equal words: a table or a fill
constexpr int kTextWord = -3 * kBit;        // part of a run of printable characters
constexpr int kMoveiCutShort = -6 * kBit;   // MOVEI whose value runs past the end
constexpr int kTargetInValue = -3 * kBit;   // JR into the value words of a MOVEI
constexpr int kBranchInDelaySlot = -2 * kBit;
constexpr int kMinimumTextWords = 4;        // printable words in a row that make text
constexpr std::int64_t kJumpReach = 16;     // instructions between a MOVEI and its JUMP

// Joining: both sides at least this strong, the data between them no longer;
// or nothing but a few fill words between them.
constexpr std::int64_t kStrongRegion = 40 * kBit;
constexpr std::size_t kMaxGapWords = 128;
constexpr std::size_t kMaxPaddingWords = 8;

// Code copied into a packed stream (LZ4 and the like keep long runs of code
// as they are) shows as pieces at both word alignments, a few bytes apart. A
// piece with pieces of the other alignment close on both sides is taken for
// part of a stream.
constexpr std::int64_t kPieceScore = 16 * kBit;
constexpr std::int64_t kPieceReach = 128;     // bytes between neighbouring pieces
constexpr std::int64_t kPieceOverlap = 8;    // bytes two pieces of a stream may share

// Confidence: a logistic curve over the region's score in bits.
constexpr double kEvenScoreBits = 56.0;     // 50 %
constexpr double kBitsPerDoubling = 4.0;    // odds double every this many bits

// Variant evidence, GPU positive, in eighths of a bit.
constexpr int kVariantPrior = 12;           // GPU code is the common case
constexpr int kVariantDecision = 8;         // below this either way: Either
constexpr int kLearnedVariantCap = 4;

constexpr std::size_t kThreadedSize = 1 << 20;  // bytes from which both alignments run at once

constexpr std::uint8_t kContinuation = 1;   // a MOVEI value word
constexpr std::uint8_t kText = 2;
constexpr std::uint8_t kCodeFromOther = 4;  // Viterbi: best path into code came from data
constexpr std::uint8_t kDataFromOther = 8;  // Viterbi: best path into data came from code

// Which fields each opcode reads as a register on either core, from the table.
struct RegisterFields {
    std::array<bool, 64> rm{};
    std::array<bool, 64> rn{};
};

constexpr RegisterFields BuildRegisterFields()
{
    RegisterFields fields;
    for (unsigned opcode = 0; opcode < 64; ++opcode) {
        for (const bool isGpu : {true, false}) {
            for (const unsigned rm : {0U, 1U}) {
                const Row& row = RowFor(isGpu, opcode, rm);
                fields.rm[opcode] = fields.rm[opcode] || Uses(row, Value::Rm);
                fields.rn[opcode] = fields.rn[opcode] || Uses(row, Value::Rn);
            }
        }
    }
    return fields;
}

constexpr RegisterFields kRegisterFields = BuildRegisterFields();

// The classes of a MOVEI value, in the order learn-statistics.py counts them.
constexpr int ImmediateClass(std::uint32_t value)
{
    if (value <= 0xFFFF) {
        return 0;
    }
    if (value <= 0x3FFFFF) {
        return 1;  // DRAM
    }
    if (value >= 0xF02000 && value <= 0xF02FFF) {
        return 2;  // GPU and blitter registers
    }
    if (value >= 0xF03000 && value <= 0xF03FFF) {
        return 3;  // GPU local RAM
    }
    if (value >= 0xF00000 && value <= 0xF0FFFF) {
        return 4;  // the rest of the video chip
    }
    if (value >= 0xF1A000 && value <= 0xF1AFFF) {
        return 5;  // DSP registers
    }
    if (value >= 0xF1B000 && value <= 0xF1CFFF) {
        return 6;  // DSP local RAM
    }
    if (value >= 0xF10000 && value <= 0xF1FFFF) {
        return 7;  // the rest of the sound chip
    }
    if (value >= 0xFFFF0000) {
        return 8;  // small negative numbers
    }
    return 9;
}

// How far a MOVEI value speaks for the GPU (positive) or the DSP: code
// points at its own local RAM and control registers.
constexpr int AddressVariant(std::uint32_t value)
{
    if (value >= 0xF03000 && value <= 0xF03FFF) {
        return 3 * kBit;
    }
    if (value >= 0xF02100 && value <= 0xF0211F) {
        return 2 * kBit;  // GPU flags, PC, control
    }
    if (value >= 0xF00000 && value <= 0xF0FFFF) {
        return kBit / 2;  // video, object processor, blitter
    }
    if (value >= 0xF1B000 && value <= 0xF1CFFF) {
        return -3 * kBit;
    }
    if (value == 0xF1A114) {
        return 0;  // DSP control: written by whoever starts and stops the DSP
    }
    if (value >= 0xF1A100 && value <= 0xF1A11F) {
        return -2 * kBit;  // DSP flags, PC
    }
    if (value >= 0xF1A120 && value <= 0xF1AFFF) {
        return -kBit;  // serial sound interface, modulo, divide control
    }
    return 0;
}

// How far one instruction speaks for the GPU (positive) or the DSP, from the
// five opcodes the cores read differently. The assemblers leave Rm zero where
// an instruction has no use for it.
constexpr int OpcodeVariant(unsigned opcode, unsigned rm)
{
    switch (opcode) {
    case 42:  // GPU LOADP (Rm),Rn; DSP SAT32S Rn
    case 48:  // GPU STOREP Rn,(Rm); DSP MIRROR Rn
        return rm != 0 ? 2 * kBit : -kBit / 4;
    case 32:  // GPU SAT8 Rn; DSP SUBQMOD #n,Rn
        return rm != 0 ? -2 * kBit : kBit / 2;
    case 63:  // GPU PACK (Rm 0) and UNPACK; DSP ADDQMOD #n,Rn
        return rm == 0 ? kBit / 2 : (rm == 1 ? kBit / 2 : -kBit);
    default:
        return 0;
    }
}

constexpr bool IsFill(unsigned word)
{
    return word == 0 || word == 0xFFFF;
}

struct Segment {
    std::size_t first;  // word index
    std::size_t last;   // exclusive
    std::int64_t score;
    int variantEvidence;
};

// The words at one alignment of the bytes.
class Words {
public:
    Words(std::span<const std::uint8_t> bytes, std::size_t phase)
        : bytes(bytes), phase(phase), count(bytes.size() > phase ? (bytes.size() - phase) / 2 : 0)
    {
    }

    std::size_t Count() const { return count; }
    std::int64_t Offset(std::size_t index) const { return static_cast<std::int64_t>(phase + 2 * index); }

    unsigned At(std::size_t index) const
    {
        const std::size_t at = phase + 2 * index;
        return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]);
    }

    // Marks words inside runs of printable characters.
    void MarkText(std::vector<std::uint8_t>& flags) const
    {
        const auto printable = [](unsigned byte) { return byte >= 0x20 && byte < 0x7F; };
        std::size_t run = 0;
        for (std::size_t i = 0; i <= count; ++i) {
            const bool text = i < count && printable(At(i) >> 8) && printable(At(i) & 0xFF);
            if (text) {
                ++run;
                continue;
            }
            if (run >= kMinimumTextWords) {
                for (std::size_t j = i - run; j < i; ++j) {
                    flags[j] |= kText;
                }
            }
            run = 0;
        }
    }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t phase;
    std::size_t count;
};

class Detector {
public:
    Detector(const Words& words, const CodeStatistics& statistics)
        : words(words), statistics(statistics), score(std::make_unique_for_overwrite<std::int16_t[]>(words.Count())), flags(words.Count())
    {
    }

    std::vector<Segment> Run()
    {
        words.MarkText(flags);
        ScoreWalk();
        std::vector<Segment> segments = Split();
        for (Segment& segment : segments) {
            segment.variantEvidence = VariantEvidence(segment.first, segment.last);
        }
        return segments;
    }

private:
    // Scores every instruction on the walk from the first word.
    void ScoreWalk()
    {
        const std::size_t count = words.Count();
        std::array<std::int64_t, 32> lastMovei;
        lastMovei.fill(std::numeric_limits<std::int32_t>::min());
        unsigned previous = 0;
        unsigned previousRegisters = 0;
        bool hasPrevious = false;
        std::int64_t instruction = 0;
        std::array<std::uint8_t, 256> highBytes{};  // of the words just before
        std::size_t seen = 0;
        for (std::size_t i = 0; i < count;) {
            const unsigned word = words.At(i);
            const unsigned opcode = word >> 10;
            const unsigned rm = (word >> 5) & 31;
            const unsigned rn = word & 31;
            int value = statistics.opcode[opcode] + statistics.rm[opcode][rm] + statistics.rn[opcode][rn];
            const unsigned registers = (kRegisterFields.rm[opcode] ? 1U << rm : 0U) |
                                       (kRegisterFields.rn[opcode] ? 1U << rn : 0U);
            if (hasPrevious) {
                value += statistics.follow[previous][opcode];
                if (registers != 0 && previousRegisters != 0) {
                    value += statistics.dataflow[(registers & previousRegisters) != 0 ? 1 : 0];
                }
                if ((previous == kJump || previous == kJr) &&
                    (opcode == kJump || opcode == kJr || opcode == kMovei)) {
                    value += kBranchInDelaySlot;
                }
            }
            std::size_t length = 1;
            if (opcode == kMovei) {
                if (i + 2 < count) {
                    const std::uint32_t immediate = words.At(i + 1) | static_cast<std::uint32_t>(words.At(i + 2)) << 16;
                    value += statistics.immediate[static_cast<std::size_t>(ImmediateClass(immediate))];
                    lastMovei[rn] = instruction;
                    length = 3;
                } else {
                    value += kMoveiCutShort;
                }
            } else if (opcode == kJump) {
                value += statistics.jump[instruction - lastMovei[rm] <= kJumpReach ? 1 : 0];
            } else if (opcode == kJr && !TargetOnWalk(i, rm)) {
                value += kTargetInValue;
            }
            for (; seen < i; ++seen) {
                ++highBytes[words.At(seen) >> 8];
                if (seen >= CodeStatistics::kRepeatWindow) {
                    --highBytes[words.At(seen - CodeStatistics::kRepeatWindow) >> 8];
                }
            }
            value += statistics.repeat[highBytes[word >> 8]];
            if (IsFill(word)) {
                value = std::min(value, kFillWord);
                for (std::size_t back = 1; back <= kFillReach && back <= i; ++back) {
                    if (IsFill(words.At(i - back))) {
                        value = kDataBreak;
                    }
                }
            }
            if (i >= 2 && word == words.At(i - 1) && word == words.At(i - 2)) {
                value = std::min(value, kRepeatedWord);
            }
            if ((flags[i] & kText) != 0) {
                value = std::min(value, kTextWord);
            }
            score[i] = static_cast<std::int16_t>(std::clamp(value, -32000, 32000));
            for (std::size_t j = i + 1; j < i + length; ++j) {
                score[j] = 0;
                flags[j] |= kContinuation;
            }
            previous = opcode;
            previousRegisters = registers;
            hasPrevious = true;
            ++instruction;
            i += length;
        }
    }

    // Whether the target of the JR at index lands on an instruction of the
    // walk; targets outside the words say nothing.
    bool TargetOnWalk(std::size_t index, unsigned rm) const
    {
        const auto displacement = static_cast<std::int64_t>(rm >= 16 ? static_cast<int>(rm) - 32 : static_cast<int>(rm));
        const std::int64_t target = static_cast<std::int64_t>(index) + 1 + displacement;
        if (target < 0 || target >= static_cast<std::int64_t>(words.Count())) {
            return true;
        }
        const auto at = static_cast<std::size_t>(target);
        if (at <= index) {
            return (flags[at] & kContinuation) == 0;
        }
        std::size_t walk = index + 1;
        while (walk < at) {
            walk += (words.At(walk) >> 10) == kMovei ? 3 : 1;
        }
        return walk == at;
    }

    // The best split into code and data: a two-state Viterbi walk over the
    // words, switching only on instruction boundaries.
    std::vector<Segment> Split()
    {
        const std::size_t count = words.Count();
        std::int64_t data = 0;
        std::int64_t code = -kSwitchCost;
        for (std::size_t i = 0; i < count; ++i) {
            if ((flags[i] & kContinuation) != 0) {
                continue;
            }
            const std::int64_t codeFromData = data - kSwitchCost;
            const std::int64_t dataFromCode = code - kSwitchCost;
            std::int64_t nextCode = code;
            if (codeFromData > code) {
                nextCode = codeFromData;
                flags[i] |= kCodeFromOther;
            }
            std::int64_t nextData = data;
            if (dataFromCode > data) {
                nextData = dataFromCode;
                flags[i] |= kDataFromOther;
            }
            code = nextCode + score[i];
            data = nextData;
        }
        std::vector<Segment> segments;
        bool inCode = code - kSwitchCost > data;
        std::size_t last = count;
        for (std::size_t i = count; i-- > 0;) {
            if ((flags[i] & kContinuation) != 0) {
                continue;
            }
            if (inCode && (flags[i] & kCodeFromOther) != 0) {
                segments.push_back({i, last, 0, 0});
                inCode = false;
            } else if (!inCode && (flags[i] & kDataFromOther) != 0) {
                inCode = true;
                last = i;
            } else if (!inCode) {
                last = i;
            }
        }
        if (inCode) {
            segments.push_back({0, last, 0, 0});
        }
        std::reverse(segments.begin(), segments.end());
        for (Segment& segment : segments) {
            for (std::size_t i = segment.first; i < segment.last; ++i) {
                segment.score += score[i];
            }
        }
        return segments;
    }

    int VariantEvidence(std::size_t first, std::size_t last) const
    {
        int evidence = 0;
        for (std::size_t i = first; i < last; ++i) {
            if ((flags[i] & kContinuation) != 0) {
                continue;
            }
            const unsigned word = words.At(i);
            const unsigned opcode = word >> 10;
            const unsigned rm = (word >> 5) & 31;
            evidence += OpcodeVariant(opcode, rm);
            evidence += std::clamp(static_cast<int>(statistics.variant[opcode]), -kLearnedVariantCap, kLearnedVariantCap);
            if (opcode == kMovei && i + 2 < last) {
                evidence += AddressVariant(words.At(i + 1) | static_cast<std::uint32_t>(words.At(i + 2)) << 16);
            }
        }
        return evidence;
    }

    const Words& words;
    const CodeStatistics& statistics;
    std::unique_ptr<std::int16_t[]> score;  // of each instruction, 0 on MOVEI value words
    std::vector<std::uint8_t> flags;
};

// Joins neighbours with only a few fill words between them, and strong
// neighbours with a little data between them (mostly fill or repeated words:
// variables and buffers) unless they clearly belong to different cores.
std::vector<Segment> Join(const std::vector<Segment>& segments, const Words& words)
{
    std::vector<Segment> joined;
    for (const Segment& segment : segments) {
        if (!joined.empty()) {
            Segment& before = joined.back();
            const std::size_t gap = segment.first - before.last;
            std::size_t fills = 0;
            std::size_t dataLike = 0;
            for (std::size_t i = before.last; i < segment.first; ++i) {
                const unsigned word = words.At(i);
                fills += IsFill(word) ? 1 : 0;
                dataLike += IsFill(word) || (i >= 1 && word == words.At(i - 1)) || (i >= 2 && word == words.At(i - 2)) ? 1 : 0;
            }
            const bool padding = gap <= kMaxPaddingWords && fills == gap;
            const bool strong = before.score >= kStrongRegion && segment.score >= kStrongRegion && 4 * dataLike >= 3 * gap;
            const bool clash = (before.variantEvidence >= 2 * kBit && segment.variantEvidence <= -2 * kBit) ||
                               (before.variantEvidence <= -2 * kBit && segment.variantEvidence >= 2 * kBit);
            if (padding || (strong && gap <= kMaxGapWords && !clash)) {
                before.last = segment.last;
                before.score += segment.score;
                before.variantEvidence += segment.variantEvidence;
                continue;
            }
        }
        joined.push_back(segment);
    }
    return joined;
}

struct Piece {
    std::int64_t start;
    std::int64_t end;
};

// Whether pieces of code of the other alignment lie close before and close
// after start..end, apart from stretches the two share.
bool InStream(std::int64_t start, std::int64_t end, const std::vector<Piece>& byStart, const std::vector<Piece>& byEnd)
{
    bool before = false;
    auto at = std::lower_bound(byEnd.begin(), byEnd.end(), start - kPieceReach,
                               [](const Piece& piece, std::int64_t value) { return piece.end < value; });
    for (; !before && at != byEnd.end() && at->end <= start + kPieceOverlap; ++at) {
        before = at->start < start - kPieceOverlap;
    }
    if (!before) {
        return false;
    }
    auto next = std::lower_bound(byStart.begin(), byStart.end(), end - kPieceOverlap,
                                 [](const Piece& piece, std::int64_t value) { return piece.start < value; });
    for (; next != byStart.end() && next->start <= end + kPieceReach; ++next) {
        if (next->end > end + kPieceOverlap) {
            return true;
        }
    }
    return false;
}

int Confidence(std::int64_t score)
{
    const double bits = static_cast<double>(score) / kBit;
    const double logOdds = (bits - kEvenScoreBits) / kBitsPerDoubling;
    if (logOdds > 20) {
        return 100;
    }
    const double probability = 1.0 / (1.0 + std::exp2(-logOdds));
    return static_cast<int>(std::floor(probability * 100.0 + 0.5));
}

Variant Decide(int evidence)
{
    const int total = evidence + kVariantPrior;
    if (total >= kVariantDecision) {
        return Variant::Gpu;
    }
    if (total <= -kVariantDecision) {
        return Variant::Dsp;
    }
    return Variant::Either;
}

}  // namespace

std::vector<CodeRegion> FindCodeRegions(std::span<const std::uint8_t> bytes, const RegionOptions& options)
{
    const CodeStatistics& statistics = options.statistics != nullptr ? *options.statistics : kLearnedStatistics;
    const std::array<Words, 2> words{Words(bytes, 0), Words(bytes, 1)};
    std::array<std::vector<Segment>, 2> segments;
    std::vector<Piece> byStart;
    // The two alignments are independent: the odd one runs on another core.
    const auto find = [&](std::size_t phase) {
        segments[phase] = Join(Detector(words[phase], statistics).Run(), words[phase]);
    };
    if (bytes.size() >= kThreadedSize) {
        std::thread odd(find, 1);
        find(0);
        odd.join();
    } else {
        find(0);
        find(1);
    }
    for (std::size_t phase = 0; phase < 2; ++phase) {
        for (const Segment& segment : segments[phase]) {
            if (segment.score >= kPieceScore) {
                byStart.push_back({words[phase].Offset(segment.first), words[phase].Offset(segment.last)});
            }
        }
    }
    std::sort(byStart.begin(), byStart.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
    std::vector<Piece> byEnd = byStart;
    std::sort(byEnd.begin(), byEnd.end(), [](const Piece& a, const Piece& b) { return a.end < b.end; });

    std::vector<CodeRegion> found;
    for (std::size_t phase = 0; phase < (options.oddOffsets ? 2U : 1U); ++phase) {
        for (const Segment& segment : segments[phase]) {
            if (InStream(words[phase].Offset(segment.first), words[phase].Offset(segment.last), byStart, byEnd)) {
                continue;
            }
            const int confidence = Confidence(segment.score);
            if (confidence >= options.minimumConfidence) {
                found.push_back({words[phase].Offset(segment.first), words[phase].Offset(segment.last),
                                 Decide(segment.variantEvidence), confidence});
            }
        }
    }
    if (!options.oddOffsets) {
        return found;
    }
    // The more confident of overlapping regions wins.
    std::stable_sort(found.begin(), found.end(),
                     [](const CodeRegion& a, const CodeRegion& b) { return a.confidence > b.confidence; });
    std::vector<CodeRegion> kept;
    for (const CodeRegion& region : found) {
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const CodeRegion& other) {
            return region.start < other.end && other.start < region.end;
        });
        if (!overlaps) {
            kept.push_back(region);
        }
    }
    std::sort(kept.begin(), kept.end(), [](const CodeRegion& a, const CodeRegion& b) { return a.start < b.start; });
    return kept;
}

}  // namespace VEDURIZEDUDIVOZIVO::jagrisc
