#include "CodeRegions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

#include "CodeStatistics.h"
#include "JagRISCStatistics.h"
#include "base/Parallel.h"
#include "jagrisc/JagRISCTable.h"

// Every 16-bit word decodes to some instruction, so the detector weighs
// evidence instead: each instruction on the walk gets a score, log2 of how much
// likelier its bytes are as code than as arbitrary data (learned opcode, pair,
// field and MOVEI value statistics; how near the last use of its registers is;
// repeats of opcodes, high bytes and pairs of words that tables and other
// processors' code show; branch checks and penalties for data-like words), and
// a two-state walk over the instructions (code, not code) with a cost for every
// switch picks the best split, in the same single pass. Neighbouring strong
// regions with a little data between them are joined, since GPU and DSP
// programs keep variables and small tables between their routines; the parts
// are reported apart, placed and named together. Regions that strong code of
// the other byte alignment overlays or surrounds are pieces of packed
// streams; short regions without a loop need a proven neighbour or more
// evidence.

namespace VEDURIZEDUDIVOZIVO::jagrisc {
namespace {

// The opcodes the scores look at, by what their rows do.
constexpr unsigned kMovei = OpcodeWhere([](const kit::Facts& facts) { return facts.pair == PairPart::Whole; });
constexpr unsigned kJump = OpcodeWhere([](const kit::Facts& facts) { return facts.flow == Flow::IndirectJump; });
constexpr unsigned kJr = OpcodeWhere([](const kit::Facts& facts) { return facts.flow == Flow::Branch; });
static_assert(kMovei < 64 && kJump < 64 && kJr < 64, "MOVEI, JUMP and JR each have one opcode");
constexpr int kBit = CodeStatistics::kUnitsPerBit;

// Scores are in eighths of a bit.
constexpr int kSwitchCost = 10 * kBit;      // entering code, and leaving it
constexpr int kFillWord = -6 * kBit;        // $0000 and $FFFF: cleared or erased memory
constexpr int kDataBreak = -64 * kBit;      // a second fill word close behind: data for sure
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
// Or a few instructions, none a data word, that together speak against code
// no more than this: a straight run of code the statistics find unusual.
constexpr std::size_t kMaxUnlikelyWords = 16;
// Joined parts are reported apart, unless all that lies between them is a
// word or two repeating the words before: code does that too.
constexpr std::size_t kCodeLikeRepeats = 2;
constexpr std::int64_t kUnlikelyScore = 32 * kBit;

// Code copied into a packed stream (LZ4 and the like keep long runs of code
// as they are) shows as pieces at both word alignments, a few bytes apart. A
// piece with pieces of the other alignment close on both sides is taken for
// part of a stream.
constexpr std::int64_t kPieceScore = 16 * kBit;
constexpr std::int64_t kPieceReach = 128;     // bytes between neighbouring pieces
constexpr std::int64_t kPieceOverlap = 8;    // bytes two pieces of a stream may share
constexpr std::int64_t kSeamScore = 40 * kBit;  // pieces of the other alignment around a piece of a stream at least this strong,
constexpr std::int64_t kSeamShare = 4;          // and at least this share of those of its own alignment there
constexpr std::int64_t kStreamWindow = 512;     // bytes around it looked at
// A run of at least this many instructions scoring at least this much each
// is not a piece of a packed stream.
constexpr std::size_t kWholeRun = 256;
constexpr std::int64_t kWholeRunScore = 2 * kBit;
constexpr std::int64_t kOverlaidShare = 3;    // pieces of the other alignment cover a third of it, or around it

// Regions of fewer instructions than this need a JR back into them, a proven
// neighbour, or this much more score.
constexpr std::size_t kShortRegion = 64;
constexpr std::int64_t kUnprovenDiscount = 16 * kBit;
// Words after the last routine of a segment that are taken for data: fewer
// may be a stub of code (a return, a halt), more a routine of its own.
constexpr std::pair<std::size_t, std::size_t> kTrailingWords{5, 12};
// A region with a loop, this confident, vouches for short ones no further away.
constexpr int kSupportingConfidence = 90;
constexpr std::int64_t kSupportGap = 512;

// Confidence: a logistic curve over the region's score in bits.
constexpr double kEvenScoreBits = 56.0;     // 50 %
constexpr double kBitsPerDoubling = 4.0;    // odds double every this many bits

// Variant evidence, GPU positive, in eighths of a bit. Only what the bytes
// show counts: an opcode the cores read differently, a MOVEI of one core's
// local RAM or control registers, the local RAM the region runs in. How often
// each core's programs use an opcode is a habit of their authors, not evidence.
constexpr int kVariantDecision = 8;         // below this either way: Either
constexpr int kOriginVariant = 8 * kBit;    // running in one core's local RAM, at full confidence

// Regions of one program: closer than this, or named by each other's values.
constexpr std::int64_t kProgramGap = 2048;

// Origins: the local RAMs a region may run in, and how much a MOVEI value
// that points into the region weighs for an origin that puts it on an
// instruction start (a JUMP through it close behind), or anywhere in it.
struct LocalRam {
    std::uint32_t first;
    std::uint32_t end;  // exclusive
    int variant;        // GPU positive
};
constexpr std::array<LocalRam, 2> kLocalRams{{{0xF03000, 0xF04000, 1}, {0xF1B000, 0xF1D000, -1}}};
// A jump target lands on an instruction where a routine or a block starts
// (behind the delay slot of a jump that always jumps, or where a JR lands):
// code shifted by a few words still puts most targets on some instruction,
// but seldom on those.
constexpr int kJumpValueHit = 4;
constexpr int kJumpValueOnInstruction = 1;
constexpr int kJumpValueMiss = -4;  // a jump target inside the region but not on an instruction
constexpr std::size_t kMaxOriginValues = 256;
constexpr std::uint32_t kBoundSlack = 16;  // bytes a region may reach past either end of its RAM
constexpr std::int64_t kSplitGap = 256;  // regions closer than this may be one program cut by the finder

constexpr std::size_t kThreadedSize = 1 << 20;  // bytes from which both alignments run at once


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
                fields.rm[opcode] = fields.rm[opcode] || Uses(row, Rm);
                fields.rn[opcode] = fields.rn[opcode] || Uses(row, Rn);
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
    std::size_t instructions = 0;
    std::size_t loops = 0;  // JRs back to an instruction of the segment
    // Stretches of data inside it between routines it was joined across,
    // first and last word of each in turn; fill words between them are not.
    std::vector<std::size_t> gaps;
    std::int64_t scoreBefore = 0;  // of the instructions between it and the segment before
};

// What the walk learns of one instruction.
struct Scored {
    std::size_t word;    // index of its first word
    unsigned length;     // in words: 3 for a MOVEI with its value, else 1
    int score;           // in eighths of a bit
    std::size_t loopTo;  // for a JR back to an instruction of the walk, where it lands; else past the end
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

private:
    std::span<const std::uint8_t> bytes;
    std::size_t phase;
    std::size_t count;
};

constexpr std::array<bool, 256> BuildPrintable()
{
    std::array<bool, 256> printable{};
    for (unsigned byte = 0x20; byte < 0x7F; ++byte) {
        printable[byte] = true;
    }
    return printable;
}

constexpr std::array<bool, 256> kPrintable = BuildPrintable();

// The part of an instruction's score that depends on its word alone (opcode
// and fields), for every word: one look-up on the walk instead of three.
class WordScores {
public:
    explicit WordScores(const CodeStatistics& statistics) : scores(std::make_unique<std::int16_t[]>(65536))
    {
        for (unsigned word = 0; word < 65536; ++word) {
            const unsigned opcode = word >> 10;
            scores[word] = static_cast<std::int16_t>(statistics.opcode[opcode] + statistics.rm[opcode][(word >> 5) & 31] +
                                                     statistics.rn[opcode][word & 31]);
        }
    }

    int operator[](unsigned word) const { return scores[word]; }

private:
    std::unique_ptr<std::int16_t[]> scores;
};

// How many of the eight bytes of packed equal value.
constexpr std::size_t EqualBytes(std::uint64_t packed, unsigned value)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = packed ^ (0x0101010101010101ULL * value);
    // The top bit of each byte set where the byte is not zero, then summed.
    const std::uint64_t nonzero = ((((x & kLow7) + kLow7) | x) & ~kLow7) >> 7;
    return static_cast<std::size_t>(8 - ((nonzero * 0x0101010101010101ULL) >> 56));
}

// Whether one of the four 16-bit parts of packed is value.
constexpr bool HasWord(std::uint64_t packed, unsigned value)
{
    const std::uint64_t x = packed ^ (0x0001000100010001ULL * value);
    return ((x - 0x0001000100010001ULL) & ~x & 0x8000800080008000ULL) != 0;
}

// Scores the instructions of the walk from the first word, one after the
// other, keeping only the little context the scores look back at, most of it
// packed in a few numbers.
class Scorer {
public:
    Scorer(const Words& words, const CodeStatistics& statistics, const WordScores& wordScores)
        : words(words), statistics(statistics), wordScores(wordScores)
    {
        lastMovei.fill(std::numeric_limits<std::int32_t>::min());
        lastUse.fill(-1000);
    }

    bool Done() const { return next >= words.Count(); }

    [[gnu::always_inline]] Scored Next()
    {
        const std::size_t count = words.Count();
        const std::size_t i = next;
        const unsigned word = words.At(i);
        const unsigned opcode = word >> 10;
        const unsigned rm = (word >> 5) & 31;
        const unsigned rn = word & 31;
        int value = wordScores[word];
        const bool rmIsRegister = kRegisterFields.rm[opcode];
        const bool rnIsRegister = kRegisterFields.rn[opcode];
        if (rmIsRegister || rnIsRegister) {
            const std::int64_t latest = std::max(rmIsRegister ? lastUse[rm] : -1000, rnIsRegister ? lastUse[rn] : -1000);
            const std::int64_t distance = instruction - latest;
            value += statistics.near[distance <= CodeStatistics::kNearWindow ? static_cast<std::size_t>(distance) : 0];
            if (rmIsRegister) {
                lastUse[rm] = instruction;
            }
            if (rnIsRegister) {
                lastUse[rn] = instruction;
            }
        }
        if (i > CodeStatistics::kEchoReach) {
            value += statistics.echo[Echoes(i, word) ? 1 : 0];
        }
        if (instruction > 0) {
            value += statistics.follow[previous][opcode];
            if ((previous == kJump || previous == kJr) && (opcode == kJump || opcode == kJr || opcode == kMovei)) {
                value += kBranchInDelaySlot;
            }
        }
        if (instruction >= CodeStatistics::kSameWindow) {
            value += statistics.same[EqualBytes(recentOpcodes, opcode)];
        }
        // Before the eighth word the window holds zeros for the words missing.
        const std::size_t missing = i < CodeStatistics::kRepeatWindow && (word >> 8) == 0 ? CodeStatistics::kRepeatWindow - i : 0;
        value += statistics.repeat[EqualBytes(recentHighs, word >> 8) - missing];
        unsigned length = 1;
        std::size_t loopTo = std::numeric_limits<std::size_t>::max();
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
        } else if (opcode == kJr) {
            if (!TargetOnWalk(i, rm)) {
                value += kTargetInValue;
            } else if (rm >= 16 && i + rm >= 31) {
                loopTo = i + rm - 31;  // i + 1 + (rm - 32)
            }
        }
        if (IsFill(word)) {
            value = (recentFills & 7) != 0 ? kDataBreak : std::min(value, kFillWord);
        }
        if (i >= 2 && (recentWords[0] & 0xFFFFFFFF) == (word * 0x10001ULL)) {
            value = std::min(value, kRepeatedWord);
        }
        if (InText(i, word)) {
            value = std::min(value, kTextWord);
        }
        recentOpcodes = recentOpcodes << 8 | opcode;
        previous = opcode;
        ++instruction;
        Pass(word, false);
        for (std::size_t j = i + 1; j < i + length; ++j) {
            Pass(words.At(j), true);
        }
        next = i + length;
        return {i, length, std::clamp(value, -32000, 32000), loopTo};
    }

private:
    // Moves the look-back window past a word.
    void Pass(unsigned word, bool continuation)
    {
        recentWords[1] = recentWords[1] << 16 | recentWords[0] >> 48;
        recentWords[0] = recentWords[0] << 16 | word;
        recentHighs = recentHighs << 8 | word >> 8;
        recentFills = recentFills << 1 | (IsFill(word) ? 1U : 0U);
        continuations = continuations << 1 | (continuation ? 1U : 0U);
    }

    // Whether the words at i - 1 and i repeat the two words 2 to kEchoReach
    // words before them. The packed words before rule out most at once.
    bool Echoes(std::size_t i, unsigned word) const
    {
        if (!HasWord(recentWords[0], word) && !HasWord(recentWords[1], word)) {
            return false;
        }
        const unsigned before = words.At(i - 1);
        for (std::size_t k = 2; k <= CodeStatistics::kEchoReach; ++k) {
            if (words.At(i - k) == word && words.At(i - 1 - k) == before) {
                return true;
            }
        }
        return false;
    }

    // Whether the word at i lies in a run of at least kMinimumTextWords
    // printable words.
    bool InText(std::size_t i, unsigned word) const
    {
        const auto printable = [this](std::size_t j) {
            const unsigned w = words.At(j);
            return kPrintable[w >> 8] && kPrintable[w & 0xFF];
        };
        if (!kPrintable[word >> 8] || !kPrintable[word & 0xFF]) {
            return false;
        }
        std::size_t run = 1;
        for (std::size_t j = i; j > 0 && run < kMinimumTextWords && printable(j - 1); --j) {
            ++run;
        }
        for (std::size_t j = i + 1; j < words.Count() && run < kMinimumTextWords && printable(j); ++j) {
            ++run;
        }
        return run >= kMinimumTextWords;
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
            // continuations holds one bit per word before index, the nearest lowest.
            return at == index || ((continuations >> (index - 1 - at)) & 1U) == 0;
        }
        std::size_t walk = index + 1;
        while (walk < at) {
            walk += (words.At(walk) >> 10) == kMovei ? 3 : 1;
        }
        return walk == at;
    }

    const Words& words;
    const CodeStatistics& statistics;
    const WordScores& wordScores;
    std::size_t next = 0;
    std::int64_t instruction = 0;
    std::array<std::int64_t, 32> lastMovei;
    std::array<std::int64_t, 32> lastUse;  // the last instruction naming each register
    unsigned previous = 0;
    // Of the words before, the nearest lowest: the last 8 words four to a
    // number, their high bytes, which were fill words, which MOVEI values.
    std::array<std::uint64_t, 2> recentWords{};
    std::uint64_t recentHighs = 0;
    std::uint64_t recentFills = 0;
    std::uint64_t continuations = 0;
    std::uint64_t recentOpcodes = 0;  // of the 8 instructions before, one a byte, the last lowest
};

// How far an instruction speaks for the GPU (positive) or the DSP.
int InstructionVariant(const Words& words, const CodeStatistics& statistics, const Scored& scored)
{
    const unsigned word = words.At(scored.word);
    const unsigned opcode = word >> 10;
    static_cast<void>(statistics);
    int variant = OpcodeVariant(opcode, (word >> 5) & 31);
    if (scored.length == 3) {
        variant += AddressVariant(words.At(scored.word + 1) | static_cast<std::uint32_t>(words.At(scored.word + 2)) << 16);
    }
    return variant;
}

// The best split into code and data: a two-state Viterbi walk over the
// instructions with a cost for every switch. It keeps no array per word:
// whenever the best paths into both states pass through the same state one
// instruction back, everything up to there is settled and handed on, so only
// the short undecided stretch since is kept.
class Splitter {
public:
    Splitter(const Words& words, const CodeStatistics& statistics) : words(words), statistics(statistics) {}

    void Add(const Scored& scored)
    {
        const bool codeFromData = data - kSwitchCost > code;
        const bool dataFromCode = code - kSwitchCost > data;
        const std::int64_t nextCode = codeFromData ? data - kSwitchCost : code;
        const std::int64_t nextData = dataFromCode ? code - kSwitchCost : data;
        code = nextCode + scored.score;
        data = nextData;
        // Both paths come from data (code entered from data, data stayed) or
        // both from code: the state one instruction back is settled.
        if (hasLast) {
            if (codeFromData != dataFromCode) {
                if (undecided.empty()) {  // the usual case
                    Emit(last.scored, codeFromData);
                } else {
                    Settle(codeFromData);
                }
            } else {
                undecided.push_back(last);
            }
        }
        last = {scored, codeFromData, dataFromCode};
        hasLast = true;
    }

    std::vector<Segment> Finish()
    {
        if (hasLast) {
            Settle(!(code - kSwitchCost > data));
        }
        Close();
        return std::move(segments);
    }

private:
    struct Step {
        Scored scored;
        bool codeFromData;
        bool dataFromCode;
    };

    // Hands on the last step in data or code as given, and the undecided
    // ones before it, tracing their states back.
    void Settle(bool lastIsData)
    {
        if (undecided.empty()) {  // the usual case
            Emit(last.scored, lastIsData);
            return;
        }
        undecided.push_back(last);
        states.resize(undecided.size());
        bool isData = lastIsData;
        for (std::size_t k = undecided.size(); k-- > 0;) {
            states[k] = isData ? 1 : 0;
            isData = isData ? !undecided[k].dataFromCode : undecided[k].codeFromData;
        }
        for (std::size_t k = 0; k < undecided.size(); ++k) {
            Emit(undecided[k].scored, states[k] != 0);
        }
        undecided.clear();
    }

    void Emit(const Scored& scored, bool isData)
    {
        if (isData) {
            if (open) {
                Close();
            }
            dataScore += scored.score;
            return;
        }
        if (!open) {
            current = {scored.word, scored.word, 0, 0, 0, 0, {}, dataScore};
            dataScore = 0;
            open = true;
        }
        current.last = scored.word + scored.length;
        current.score += scored.score;
        current.variantEvidence += InstructionVariant(words, statistics, scored);
        ++current.instructions;
        current.loops += scored.loopTo >= current.first && scored.loopTo < scored.word ? 1 : 0;
    }

    void Close()
    {
        if (open) {
            segments.push_back(current);
            open = false;
        }
    }

    const Words& words;
    const CodeStatistics& statistics;
    std::int64_t data = 0;
    std::int64_t code = -kSwitchCost;
    Step last{};  // the step just added
    bool hasLast = false;
    std::vector<Step> undecided;  // the steps before it not yet settled
    std::vector<std::uint8_t> states;
    bool open = false;
    std::int64_t dataScore = 0;  // of the instructions since the last segment
    Segment current{};
    std::vector<Segment> segments;
};

std::vector<Segment> Split(const Words& words, const CodeStatistics& statistics, const WordScores& wordScores)
{
    Scorer scorer(words, statistics, wordScores);
    Splitter splitter(words, statistics);
    while (!scorer.Done()) {
        splitter.Add(scorer.Next());
    }
    return splitter.Finish();
}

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
            std::size_t firstData = segment.first;  // the data-like words lie from here
            std::size_t lastData = before.last;     // to here (exclusive)
            for (std::size_t i = before.last; i < segment.first; ++i) {
                const unsigned word = words.At(i);
                fills += IsFill(word) ? 1 : 0;
                if (IsFill(word) || (i >= 1 && word == words.At(i - 1)) || (i >= 2 && word == words.At(i - 2))) {
                    ++dataLike;
                    firstData = std::min(firstData, i);
                    lastData = i + 1;
                }
            }
            const bool padding = gap <= kMaxPaddingWords && fills == gap;
            const bool strong = before.score >= kStrongRegion && segment.score >= kStrongRegion && 4 * dataLike >= 3 * gap;
            const bool clash = (before.variantEvidence >= 2 * kBit && segment.variantEvidence <= -2 * kBit) ||
                               (before.variantEvidence <= -2 * kBit && segment.variantEvidence >= 2 * kBit);
            // A few unlikely instructions in a long straight run, no data
            // word among them: the run goes on through them.
            const bool unlikely = before.score >= kStrongRegion && segment.score >= kStrongRegion &&
                                  gap <= kMaxUnlikelyWords && dataLike == 0 && segment.scoreBefore >= -kUnlikelyScore;
            if (unlikely && !clash) {
                before.last = segment.last;
                before.score += segment.scoreBefore + segment.score;
                before.variantEvidence += segment.variantEvidence;
                before.instructions += segment.instructions + gap;
                before.loops += segment.loops;
                before.gaps.insert(before.gaps.end(), segment.gaps.begin(), segment.gaps.end());
                continue;
            }
            if (padding || (strong && gap <= kMaxGapWords && !clash)) {
                if (!padding && (fills > 0 || gap > kCodeLikeRepeats)) {
                    // A word or two of code that scored poorly may lie on either side.
                    before.gaps.push_back(firstData);
                    before.gaps.push_back(lastData);
                }
                before.gaps.insert(before.gaps.end(), segment.gaps.begin(), segment.gaps.end());
                before.last = segment.last;
                before.score += segment.score;
                before.variantEvidence += segment.variantEvidence;
                before.instructions += segment.instructions;
                before.loops += segment.loops;
                continue;
            }
        }
        joined.push_back(segment);
    }
    return joined;
}

// Where a segment ends: a routine ends behind the delay slot of a jump that
// always jumps, and a few words after one are the start of the data that
// follows more often than a routine of their own.
std::int64_t TrimmedEnd(const Words& words, const Segment& segment)
{
    std::size_t routineEnd = segment.last;
    for (std::size_t i = segment.first; i < segment.last;) {
        const unsigned word = words.At(i);
        const unsigned opcode = word >> 10;
        i += opcode == kMovei ? 3 : 1;
        if ((opcode == kJump || opcode == kJr) && (word & 31) == 0 && i < segment.last) {
            routineEnd = i + ((words.At(i) >> 10) == kMovei ? 3 : 1);  // behind the delay slot
        }
    }
    if (segment.last - routineEnd >= kTrailingWords.first && segment.last - routineEnd <= kTrailingWords.second) {
        return words.Offset(routineEnd);
    }
    return words.Offset(segment.last);
}

struct Piece {
    std::int64_t start;
    std::int64_t end;
    std::int64_t score;
};

std::pair<std::int64_t, std::int64_t> Covered(const std::vector<Piece>& pieces, std::int64_t from, std::int64_t to);

// Whether pieces of code lie close before and close after the segment, apart
// from stretches they share.
bool Neighboured(const Piece& segment, const std::vector<Piece>& byStart, const std::vector<Piece>& byEnd)
{
    const std::int64_t start = segment.start;
    const std::int64_t end = segment.end;
    bool before = false;
    auto at = std::lower_bound(byEnd.begin(), byEnd.end(), start - kPieceReach,
                               [](const Piece& piece, std::int64_t value) { return piece.end < value; });
    for (; !before && at != byEnd.end() && at->end <= start + kPieceOverlap; ++at) {
        before = at->start < start - kPieceOverlap;
    }
    if (!before) {
        return false;
    }
    bool after = false;
    auto next = std::lower_bound(byStart.begin(), byStart.end(), end - kPieceOverlap,
                                 [](const Piece& piece, std::int64_t value) { return piece.start < value; });
    for (; !after && next != byStart.end() && next->start <= end + kPieceReach; ++next) {
        after = next->end > end + kPieceOverlap;
    }
    return after;
}

// Whether the segment is a piece of a packed stream: neighbours on both
// sides, and pieces of the other alignment in and around it that add up to a
// good share of the strength of its own alignment there. Code read a byte off
// makes only a few weak pieces in and around any program (a routine beside
// its tables has neighbours too), a stream makes strong ones.
bool InStream(const Piece& segment, const std::vector<Piece>& byStart, const std::vector<Piece>& byEnd,
              const std::vector<Piece>& same, const std::vector<Piece>& other)
{
    const std::int64_t start = segment.start;
    const std::int64_t end = segment.end;
    if (!Neighboured(segment, byStart, byEnd)) {
        return false;
    }
    const std::int64_t around = Covered(other, start - kStreamWindow, end + kStreamWindow).second;
    const std::int64_t own = Covered(same, start - kStreamWindow, end + kStreamWindow).second;
    return around >= kSeamScore && kSeamShare * around >= own;
}

// How many bytes of from..to pieces cover, and the scores of those pieces;
// pieces in order, not overlapping.
std::pair<std::int64_t, std::int64_t> Covered(const std::vector<Piece>& pieces, std::int64_t from, std::int64_t to)
{
    auto at = std::lower_bound(pieces.begin(), pieces.end(), from,
                               [](const Piece& piece, std::int64_t value) { return piece.end <= value; });
    std::int64_t covered = 0;
    std::int64_t score = 0;
    for (; at != pieces.end() && at->start < to; ++at) {
        covered += std::min(at->end, to) - std::max(at->start, from);
        score += at->score;
    }
    return {covered, score};
}

// Whether code of the other alignment, about as strong, lies all over the
// segment or around it: real code read a byte off makes only weak pieces,
// a packed stream holding code makes strong ones at both alignments.
bool Overlaid(const Piece& segment, const std::vector<Piece>& other, bool neighboured)
{
    const auto [over, overScore] = Covered(other, segment.start, segment.end);
    if (kOverlaidShare * over >= segment.end - segment.start && 2 * overScore >= segment.score) {
        return true;
    }
    if (!neighboured) {
        return false;  // alone among other bytes: what lies beside it is theirs
    }
    const auto [around, aroundScore] = Covered(other, segment.start - kPieceReach, segment.end + kPieceReach);
    return kOverlaidShare * around >= segment.end - segment.start + 2 * kPieceReach && 2 * aroundScore >= segment.score;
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
    if (evidence >= kVariantDecision) {
        return Variant::Gpu;
    }
    if (evidence <= -kVariantDecision) {
        return Variant::Dsp;
    }
    return Variant::Either;
}

// What a region's instructions say about where it runs and for which core,
// walked from its first byte.
struct RegionFacts {
    std::vector<std::uint8_t> starts;  // per word of the region: 1 an instruction starts there, 2 a block too
    struct Value {
        std::uint32_t value;
        bool jumpedTo;  // a JUMP through its register follows closely
    };
    std::vector<Value> values;  // MOVEI values in a local RAM, each once
    std::vector<std::uint32_t> allValues;  // every MOVEI value, for links between regions
    int evidence = 0;  // from opcodes and MOVEI values, GPU positive
};

RegionFacts Walk(std::span<const std::uint8_t> bytes, const CodeRegion& region)
{
    RegionFacts facts;
    const auto start = static_cast<std::size_t>(region.start);
    const Words words(bytes.subspan(start, static_cast<std::size_t>(region.end - region.start)), 0);
    facts.starts.assign(words.Count(), 0);
    std::array<std::size_t, 32> moveiAt{};  // per register: 1 + index in values of its last MOVEI, or 0
    std::array<std::size_t, 32> moveiWhen{};
    std::size_t instruction = 0;
    std::vector<std::size_t> landings;  // where JRs land
    std::size_t blockAt = 0;  // the instruction a block starts at: behind the delay slot of an unconditional jump
    for (std::size_t i = 0; i < words.Count(); ++instruction) {
        facts.starts[i] = instruction == blockAt ? 2 : 1;
        const unsigned word = words.At(i);
        const unsigned opcode = word >> 10;
        const unsigned rm = (word >> 5) & 31;
        const unsigned rn = word & 31;
        if ((opcode == kJump || opcode == kJr) && rn == 0) {
            blockAt = instruction + 2;
        }
        if (opcode == kJr) {
            const std::int64_t to = static_cast<std::int64_t>(i) + 1 + (rm >= 16 ? static_cast<int>(rm) - 32 : static_cast<int>(rm));
            if (to >= 0) {
                landings.push_back(static_cast<std::size_t>(to));
            }
        }
        facts.evidence += OpcodeVariant(opcode, rm);
        if (opcode == kMovei && i + 2 < words.Count()) {
            const std::uint32_t value = words.At(i + 1) | static_cast<std::uint32_t>(words.At(i + 2)) << 16;
            facts.evidence += AddressVariant(value);
            facts.allValues.push_back(value);
            moveiAt[rn] = 0;
            const bool local = std::any_of(kLocalRams.begin(), kLocalRams.end(), [&](const LocalRam& ram) {
                return value >= ram.first && value < ram.end;
            });
            if (local) {
                auto known = std::find_if(facts.values.begin(), facts.values.end(),
                                          [&](const RegionFacts::Value& seen) { return seen.value == value; });
                if (known == facts.values.end() && facts.values.size() < kMaxOriginValues) {
                    facts.values.push_back({value, false});
                    known = facts.values.end() - 1;
                }
                if (known != facts.values.end()) {
                    moveiAt[rn] = static_cast<std::size_t>(known - facts.values.begin()) + 1;
                    moveiWhen[rn] = instruction;
                }
            }
            i += 3;
            continue;
        }
        if (opcode == kJump && moveiAt[rm] != 0 && instruction - moveiWhen[rm] <= static_cast<std::size_t>(kJumpReach)) {
            facts.values[moveiAt[rm] - 1].jumpedTo = true;
        }
        // Any other instruction writing Rn ends what its MOVEI said.
        if (opcode != kJump && opcode != kJr && kRegisterFields.rn[opcode]) {
            moveiAt[rn] = 0;
        }
        ++i;
    }
    for (const std::size_t to : landings) {
        if (to < facts.starts.size() && facts.starts[to] != 0) {
            facts.starts[to] = 2;
        }
    }
    return facts;
}

// The origin that puts the most MOVEI values of the region on its instruction
// starts (jump targets) or inside it, among those that keep the region inside
// one local RAM; with a confidence from how far it beats the next best.
int FindOrigin(const RegionFacts& facts, CodeRegion& region)
{
    const std::int64_t length = region.end - region.start;
    const auto wordCount = static_cast<std::int64_t>(facts.starts.size());
    const bool anyJump = std::any_of(facts.values.begin(), facts.values.end(),
                                     [](const RegionFacts::Value& value) { return value.jumpedTo; });
    if (!anyJump) {
        return 0;
    }
    const auto scoreOf = [&](std::uint32_t origin) {
        int score = 0;
        for (const RegionFacts::Value& value : facts.values) {
            const std::int64_t at = static_cast<std::int64_t>(value.value) - origin;
            if (at < 0 || at >= length) {
                continue;
            }
            if (!value.jumpedTo) {
                continue;  // data: tables lie anywhere, often beyond the code
            }
            const unsigned start = at % 2 == 0 && at / 2 < wordCount ? facts.starts[static_cast<std::size_t>(at / 2)] : 0;
            score += start == 2   ? kJumpValueHit
                     : start == 1 ? kJumpValueOnInstruction
                     : start == 3 ? 0  // between the regions of one program: not known
                                  : kJumpValueMiss;
        }
        return score;
    };
    struct Candidate {
        std::uint32_t origin;
        int score;
    };
    std::vector<Candidate> best;
    for (const LocalRam& ram : kLocalRams) {
        if (length > static_cast<std::int64_t>(ram.end - ram.first)) {
            continue;
        }
        // Votes of the jump targets, one slot per even origin that keeps the region inside the RAM.
        // The finder's bounds may take in a few bytes of what lies around the program.
        const std::uint32_t lowest = ram.first - kBoundSlack;
        const auto last = static_cast<std::uint32_t>(ram.end + kBoundSlack - static_cast<std::uint32_t>(length));
        std::vector<std::uint16_t> votes((last - lowest) / 2 + 1, 0);
        for (const RegionFacts::Value& value : facts.values) {
            if (!value.jumpedTo || value.value < ram.first || value.value >= ram.end || value.value % 2 != 0) {
                continue;
            }
            for (std::int64_t w = 0; w < wordCount; ++w) {
                if (facts.starts[static_cast<std::size_t>(w)] == 0) {
                    continue;
                }
                const std::int64_t origin = static_cast<std::int64_t>(value.value) - 2 * w;
                if (facts.starts[static_cast<std::size_t>(w)] == 2 && origin >= lowest && origin <= last) {
                    ++votes[static_cast<std::size_t>((origin - lowest) / 2)];
                }
            }
        }
        const std::uint16_t most = *std::max_element(votes.begin(), votes.end());
        if (most == 0) {
            continue;
        }
        for (std::size_t slot = 0; slot < votes.size(); ++slot) {
            if (votes[slot] + 1 >= most) {
                const auto origin = static_cast<std::uint32_t>(lowest + 2 * slot);
                best.push_back({origin, scoreOf(origin)});
            }
        }
    }
    if (best.empty()) {
        return 0;
    }
    // Ties go to the lower origin: programs are loaded from the start of the RAM up.
    std::stable_sort(best.begin(), best.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const int top = best[0].score;
    const int next = best.size() > 1 ? best[1].score : 0;
    if (top < 2 * kJumpValueHit) {
        return 0;  // one jump target fits any instruction
    }
    const double margin = static_cast<double>(top - std::max(next, 0)) / kJumpValueHit;
    region.origin = best[0].origin;
    region.originConfidence = static_cast<int>(std::floor(100.0 * (1.0 - std::exp2(-2.0 * margin)) + 0.5));
    if (region.originConfidence == 0) {
        region.origin = 0;
        return 0;
    }
    return top;
}

// A program split into regions close together (a stretch the finder could
// not tell from data between them) runs as it lies: placed as one, the jump
// targets of each region into the others count too. A region takes the place
// found so unless its own origin is as well founded.
void PlaceTogether(const std::vector<RegionFacts>& facts, const std::vector<int>& scores, std::vector<CodeRegion>& regions)
{
    for (std::size_t first = 0; first < regions.size();) {
        std::size_t last = first;
        while (last + 1 < regions.size() && regions[last + 1].start - regions[last].end <= kSplitGap) {
            ++last;
        }
        if (last > first) {
            RegionFacts joint;
            CodeRegion span = regions[first];
            span.end = regions[last].end;
            span.originConfidence = 0;
            span.origin = 0;
            joint.starts.assign(static_cast<std::size_t>((span.end - span.start + 1) / 2), 3);
            for (std::size_t i = first; i <= last; ++i) {
                const auto offset = static_cast<std::size_t>((regions[i].start - span.start) / 2);
                if ((regions[i].start - span.start) % 2 != 0) {
                    continue;
                }
                for (std::size_t w = 0; w < facts[i].starts.size() && offset + w < joint.starts.size(); ++w) {
                    joint.starts[offset + w] = facts[i].starts[w];
                }
                for (const RegionFacts::Value& value : facts[i].values) {
                    auto known = std::find_if(joint.values.begin(), joint.values.end(),
                                              [&](const RegionFacts::Value& seen) { return seen.value == value.value; });
                    if (known == joint.values.end()) {
                        joint.values.push_back(value);
                    } else {
                        known->jumpedTo = known->jumpedTo || value.jumpedTo;
                    }
                }
            }
            const int top = FindOrigin(joint, span);
            if (top > 0) {
                for (std::size_t i = first; i <= last; ++i) {
                    if (regions[i].originConfidence > 0 && scores[i] + kJumpValueHit >= top) {
                        continue;
                    }
                    regions[i].origin = span.origin + static_cast<std::uint32_t>(regions[i].start - span.start);
                    regions[i].originConfidence = span.originConfidence;
                }
            }
        }
        first = last + 1;
    }
}

int RamVariant(std::uint32_t origin)
{
    for (const LocalRam& ram : kLocalRams) {
        if (static_cast<std::int64_t>(origin) + kBoundSlack >= ram.first && origin < ram.end) {
            return ram.variant;
        }
    }
    return 0;
}

// Whether a value of one region names a byte of another, placed as the first
// region runs at its origin.
bool Names(const RegionFacts& facts, const CodeRegion& from, const CodeRegion& to, const CodeRegion& placed)
{
    if (placed.originConfidence == 0) {
        return false;
    }
    const std::int64_t first = placed.origin + (to.start - placed.start);
    const std::int64_t end = first + (to.end - to.start);
    static_cast<void>(from);
    return std::any_of(facts.allValues.begin(), facts.allValues.end(),
                       [&](std::uint32_t value) { return value >= first && value < end; });
}

// Places every region and gives it the variant its bytes show, or the
// variant of the regions of its program.
void PlaceAndName(std::span<const std::uint8_t> bytes, std::vector<CodeRegion>& regions)
{
    std::vector<RegionFacts> facts;
    facts.reserve(regions.size());
    std::vector<int> evidence(regions.size(), 0);
    std::vector<int> scores(regions.size(), 0);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        facts.push_back(Walk(bytes, regions[i]));
        scores[i] = FindOrigin(facts[i], regions[i]);
    }
    PlaceTogether(facts, scores, regions);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        evidence[i] = facts[i].evidence + kOriginVariant * RamVariant(regions[i].origin) * regions[i].originConfidence / 100;
        regions[i].variant = Decide(evidence[i]);
    }
    // Links between neighbours: close, or one naming the other where either runs.
    const auto linked = [&](std::size_t a, std::size_t b) {
        if (regions[b].start - regions[a].end <= kProgramGap) {
            return true;
        }
        for (const std::size_t placed : {a, b}) {
            if (Names(facts[a], regions[a], regions[b], regions[placed]) ||
                Names(facts[b], regions[b], regions[a], regions[placed])) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::uint8_t> linkNext(regions.size(), 0);
    for (std::size_t i = 0; i + 1 < regions.size(); ++i) {
        linkNext[i] = linked(i, i + 1) ? 1 : 0;
    }
    const std::vector<CodeRegion> own = regions;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (own[i].variant != Variant::Either) {
            continue;
        }
        // The nearest region of the same program on either side that says its variant.
        std::size_t left = i;
        while (left > 0 && linkNext[left - 1] != 0 && own[left - 1].variant == Variant::Either) {
            --left;
        }
        const bool hasLeft = left > 0 && linkNext[left - 1] != 0;
        std::size_t right = i;
        while (right + 1 < regions.size() && linkNext[right] != 0 && own[right + 1].variant == Variant::Either) {
            ++right;
        }
        const bool hasRight = right + 1 < regions.size() && linkNext[right] != 0;
        const Variant leftVariant = hasLeft ? own[left - 1].variant : Variant::Either;
        const Variant rightVariant = hasRight ? own[right + 1].variant : Variant::Either;
        if (!hasLeft || !hasRight || leftVariant == rightVariant) {
            regions[i].variant = hasLeft ? leftVariant : rightVariant;
        } else {
            const std::int64_t toLeft = own[i].start - own[left - 1].end;
            const std::int64_t toRight = own[right + 1].start - own[i].end;
            regions[i].variant = toLeft <= toRight ? leftVariant : rightVariant;
        }
    }
}

}  // namespace

std::vector<CodeRegion> FindCodeRegions(std::span<const std::uint8_t> bytes, const RegionOptions& options)
{
    const CodeStatistics& statistics = options.statistics != nullptr ? *options.statistics : kLearnedStatistics;
    const std::array<Words, 2> words{Words(bytes, 0), Words(bytes, 1)};
    const WordScores wordScores(statistics);
    std::array<std::vector<Segment>, 2> segments;
    std::vector<Piece> byStart;
    std::array<std::vector<Piece>, 2> pieces;
    // The two alignments are independent: the odd one runs on another core.
    const auto find = [&](std::size_t phase) {
        segments[phase] = Join(Split(words[phase], statistics, wordScores), words[phase]);
    };
    ForEachInParallel(2, bytes.size() >= kThreadedSize ? 2 : 1, find);
    for (std::size_t phase = 0; phase < 2; ++phase) {
        for (const Segment& segment : segments[phase]) {
            if (segment.score >= kPieceScore) {
                byStart.push_back({words[phase].Offset(segment.first), words[phase].Offset(segment.last), segment.score});
                pieces[phase].push_back(byStart.back());
            }
        }
    }
    std::sort(byStart.begin(), byStart.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
    std::vector<Piece> byEnd = byStart;
    std::sort(byEnd.begin(), byEnd.end(), [](const Piece& a, const Piece& b) { return a.end < b.end; });

    std::vector<CodeRegion> found;
    std::vector<const Segment*> foundSegments;  // what each was found from
    std::vector<std::size_t> foundPhases;
    for (std::size_t phase = 0; phase < (options.oddOffsets ? 2U : 1U); ++phase) {
        struct Candidate {
            std::int64_t start;
            std::int64_t end;
            const Segment* segment;
            bool unproven;
            int confidence;
        };
        std::vector<Candidate> candidates;
        for (const Segment& segment : segments[phase]) {
            const std::int64_t start = words[phase].Offset(segment.first);
            const std::int64_t end = words[phase].Offset(segment.last);
            // A packer leaves no long run of code whole: it finds repeats in it.
            const bool wholeRun = segment.instructions >= kWholeRun &&
                                  segment.score >= kWholeRunScore * static_cast<std::int64_t>(segment.instructions);
            if ((!wholeRun && InStream({start, end, segment.score}, byStart, byEnd, pieces[phase], pieces[1 - phase])) ||
                Overlaid({start, end, segment.score}, pieces[1 - phase], Neighboured({start, end, segment.score}, byStart, byEnd))) {
                continue;
            }
            // Few instructions say little through their statistics: a short
            // stretch counts as code only with a loop in it, or beside a
            // proven routine of the same program (cut from it by a table).
            const bool unproven = segment.instructions < kShortRegion && segment.loops == 0;
            candidates.push_back({start, TrimmedEnd(words[phase], segment), &segment, unproven, Confidence(segment.score)});
        }
        const auto proven = [&](std::size_t k) {
            return k < candidates.size() && candidates[k].segment->loops > 0 && candidates[k].confidence >= kSupportingConfidence;
        };
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const Candidate& candidate = candidates[k];
            int confidence = candidate.confidence;
            if (candidate.unproven) {
                const bool besideBefore = k > 0 && proven(k - 1) && candidate.start - candidates[k - 1].end <= kSupportGap;
                const bool besideAfter = proven(k + 1) && candidates[k + 1].start - candidate.end <= kSupportGap;
                if (!besideBefore && !besideAfter) {
                    confidence = Confidence(candidate.segment->score - kUnprovenDiscount);
                }
            }
            if (confidence >= options.minimumConfidence) {
                found.push_back({candidate.start, candidate.end, Decide(candidate.segment->variantEvidence), confidence, 0, 0});
                foundSegments.push_back(candidate.segment);
                foundPhases.push_back(phase);
            }
        }
    }
    // Placed and named whole, a program joined across its data is reported
    // as its parts, which share its variant, confidence and origin.
    const auto split = [&](const std::vector<CodeRegion>& whole, const std::vector<std::size_t>& from) {
        std::vector<CodeRegion> parts;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            const CodeRegion& region = whole[k];
            const Segment& segment = *foundSegments[from[k]];
            const Words& at = words[foundPhases[from[k]]];
            std::int64_t partStart = region.start;
            const auto emit = [&](std::int64_t partEnd) {
                partEnd = std::min(partEnd, region.end);
                if (partStart < partEnd) {
                    CodeRegion part = region;
                    part.start = partStart;
                    part.end = partEnd;
                    if (part.originConfidence > 0) {
                        part.origin = region.origin + static_cast<std::uint32_t>(partStart - region.start);
                    }
                    parts.push_back(part);
                }
            };
            for (std::size_t g = 0; g + 1 < segment.gaps.size(); g += 2) {
                emit(at.Offset(segment.gaps[g]));
                partStart = at.Offset(segment.gaps[g + 1]);
            }
            emit(region.end);
        }
        return parts;
    };
    if (!options.oddOffsets) {
        PlaceAndName(bytes, found);
        std::vector<std::size_t> from(found.size());
        for (std::size_t k = 0; k < from.size(); ++k) {
            from[k] = k;
        }
        return split(found, from);
    }
    // The more confident of overlapping regions wins.
    std::vector<std::size_t> order(found.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return found[a].confidence > found[b].confidence; });
    std::vector<std::size_t> kept;
    for (const std::size_t k : order) {
        const CodeRegion& region = found[k];
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](std::size_t other) {
            return region.start < found[other].end && found[other].start < region.end;
        });
        if (!overlaps) {
            kept.push_back(k);
        }
    }
    std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return found[a].start < found[b].start; });
    std::vector<CodeRegion> keptRegions;
    for (const std::size_t k : kept) {
        keptRegions.push_back(found[k]);
    }
    PlaceAndName(bytes, keptRegions);
    return split(keptRegions, kept);
}

}  // namespace VEDURIZEDUDIVOZIVO::jagrisc
