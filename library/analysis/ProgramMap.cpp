#include "ProgramMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "names/PlayStation.h"
#include "names/SymbolTable.h"
#include "r3000/R3000.h"
#include "r3000/R3000Tables.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using namespace map_marks;

// What a general register is known to hold where an instruction runs.
enum class Holds : std::uint8_t {
    Unknown,
    Constant,  // a number not known to be an address
    Upper,     // a LUI's upper half: value, made at place
    Address,   // an address the image holds
    UpperSum,  // an upper half plus an index: a table's %hi, made at place
    Sum,       // an address plus an index
    Entry,     // a word loaded from the table at value
};

struct Value {
    std::uint32_t value = 0;
    std::uint32_t place = 0;
    Holds holds = Holds::Unknown;

    bool operator==(const Value&) const = default;
};

// The general registers, then the bound the last compare with an immediate
// tested: a switch's number of cases, where the table jump lies apart from it.
using State = std::array<Value, 33>;
constexpr unsigned kBound = 32;

constexpr unsigned kReturnRegister = 31;
constexpr unsigned kStackPointer = 29;
constexpr unsigned kArgument0 = 4;      // $a0: a SYSCALL's function
constexpr unsigned kBiosNumber = 9;     // $t1: the function of a jump to a BIOS vector
constexpr unsigned kBiosAddress = 10;   // $t2: where stubs put the vector
constexpr unsigned kMaxTableEntries = 4096;
constexpr unsigned kBoundLookBack = 16;
constexpr unsigned kProbeLength = 4096;
constexpr unsigned kPaddingWords = 4;

// The registers a called function may leave changed: $at, $v0-$v1, $a0-$a3,
// $t0-$t9 and $ra.
constexpr std::uint32_t kCallerSaved = 0x8300FFFEu;
// The registers a function that keeps the calling convention gives back as
// it found them, saving them on its stack where it writes them: $s0-$s7,
// $gp and $fp. All of them lie from $s0 up.
constexpr std::uint32_t kCalleeSaved = 0x50FF0000u;
// The registers a program may keep one I/O base in for all its run, which
// the kernel's functions give back too: $s0-$s7 and $fp.
constexpr std::uint32_t kProgramBases = 0x40FF0000u;
constexpr unsigned kFirstSaved = 16;
constexpr std::uint32_t kEveryRegister = 0xFFFFFFFEu;

// A frame's set-up: the stack pointer moved by an add of an immediate, a
// general register saved by a store of its whole word and given back by a
// load of one.
constexpr bool AddsImmediate(const kit::Facts& facts)
{
    return facts.group == InstructionGroup::Arithmetic && facts.pair == PairPart::Low;
}

constexpr bool MovesWholeRegister(const kit::Facts& facts, Access access)
{
    const bool general = access == Access::Store ? facts.Reads(R3000Tables::Rt) : facts.Writes(R3000Tables::Rt);
    return facts.access == access && facts.width == 4 && !facts.partial && general;
}

using R3000Tables::GeneralRegister;

// Whether the row's immediate is taken as it stands (ORed in) rather than
// sign-extended.
bool UnsignedImmediate(const kit::Row& row)
{
    return kit::Uses(row.operands, R3000Tables::Imm);
}

bool ImmediateOperand(const kit::Row& row)
{
    return kit::Uses(row.operands, R3000Tables::Imm) || kit::Uses(row.operands, R3000Tables::SImm) ||
           kit::Uses(row.operands, R3000Tables::SignedImm);
}

std::uint32_t SignedLow(std::uint32_t word)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word & 0xFFFF)));
}

// The BIOS's function tables are reached by a jump to one of these addresses.
bool BiosVector(const Value& value)
{
    return value.holds == Holds::Constant && (value.value == 0xA0 || value.value == 0xB0 || value.value == 0xC0);
}

// Items of T for each place, all zero at first, from calloc: the pages of
// the places no walk reaches are never touched, so a large image whose code
// is a small part of it costs little more than its code.
template <typename T>
class ZeroedArray {
public:
    std::size_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Allocate(std::size_t items)
    {
        void* block = std::calloc(items == 0 ? 1 : items, sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        values.reset(static_cast<T*>(block));
        count = items;
    }
    T& operator[](std::size_t index) { return values[index]; }
    const T& operator[](std::size_t index) const { return values[index]; }

private:
    struct Free {
        void operator()(void* block) const { std::free(block); }
    };
    std::unique_ptr<T[], Free> values;
    std::size_t count = 0;
};

// What a function does to the registers of the code that calls it, as its
// own instructions show: the registers it writes, the functions it calls and
// those it ends in, and whether it saves and gives back the registers the
// calling convention keeps. Gathered as its blocks are walked the last time.
struct FunctionFacts {
    std::uint32_t start = 0;
    std::uint32_t writes = 0;      // by its own instructions
    std::uint32_t callWrites = 0;  // by calls of code not known (through a register, the kernel)
    std::uint32_t tailWrites = 0;  // by code not known that it ends in, which returns to its caller
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // a direct call's place and its function
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tails;  // a jump's place (or the function run into) and its function
    bool ioPage = false;  // a LUI of a page of the machine's I/O registers
    // The frame: the bytes an ADDIU takes off $sp at the start and gives
    // back before each return.
    bool framed = false;
    bool stackMoved = false;  // $sp changed some other way: nothing it saved counts
    bool entryWalked = false;
    std::int32_t frame = 0;
    std::uint32_t saved = 0;       // saved in the first block, before anything writes them
    std::uint32_t unrestored = 0;  // not loaded back from their slot before every return
    std::array<std::int32_t, 16> slots{};  // $s0 and up: the slot each is saved in, from $sp at entry
    std::uint32_t summary = 0;     // what a call of it may leave changed, its callees' writes included
};

// What one straight run of a function has done so far, for the facts above.
struct RunNotes {
    bool entry = false;   // the run from the function's start
    bool called = false;  // a call in the run
    bool stored = false;  // a store in the run
    bool framed = false;  // the frame is on the stack
    std::uint32_t written = 0;
    std::uint32_t restored = 0;  // registers whose last write in the run loads them from a slot
    std::array<std::int32_t, 16> restoredFrom{};
};

}  // namespace

class MapBuilder {
public:
    // The map reads every MIPS I instruction by its own row, whatever
    // decoding the listing uses.
    explicit MapBuilder(const AnalysisInput& input)
        : input(input), range(input.config.range), config(Complete(input.config)), decoder(config),
          playStation(input.config.machine == Machine::PlayStation)
    {
        map.first = range.AddressOf(range.Start());
        map.size = range.Empty() ? 0 : static_cast<std::uint32_t>(range.End() - range.Start());
        map.marks.assign(map.size, 0);
        bytes = input.config.image.BytesAt(range.Start(), map.size);
    }

    ProgramMap Build()
    {
        if (map.size < 4) {
            return std::move(map);
        }
        for (const std::uint32_t entry : input.entries) {
            AddFunction(entry);
        }
        if (pending.empty()) {
            AddFunction(map.first);
        }
        Descend();
        for (int round = 0; round < 64 && (FindPointedCode() || FindFollowingCode()); ++round) {
            Descend();
        }
        FollowAcrossFunctions();
        Finish();
        return std::move(map);
    }

private:
    static RunConfig Complete(const RunConfig& given)
    {
        RunConfig complete = given;
        complete.complete = true;
        complete.machine = Machine::None;
        return complete;
    }

    // --- the image -------------------------------------------------------

    bool InImage(std::uint32_t address) const { return map.InImage(address); }
    std::uint32_t Index(std::uint32_t address) const { return address - map.first; }
    bool Has(std::uint32_t address, std::uint8_t mark) const
    {
        return InImage(address) && (map.marks[Index(address)] & mark) != 0;
    }
    void Set(std::uint32_t address, std::uint8_t mark) { map.marks[Index(address)] |= mark; }

    // Whether an instruction may start at address: inside the image, a whole
    // word of it, on the step of the walk.
    bool InstructionPlace(std::uint32_t address) const
    {
        return InImage(address) && Index(address) % 4 == 0 && Index(address) + 4 <= map.size;
    }

    bool ReadWord(std::uint32_t address, std::uint32_t& word) const
    {
        const std::uint32_t index = Index(address);
        if (index > map.size - 4 || std::size_t{index} + 4 > bytes.size()) {
            return false;
        }
        const std::uint8_t* b = bytes.data() + index;
        word = input.config.littleEndian ? (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) |
                                               (std::uint32_t{b[1]} << 8) | std::uint32_t{b[0]}
                                         : (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        return true;
    }

    // What the map keeps of an instruction: its row, its word and the
    // address it names.
    struct Decoded {
        const kit::Row* row = nullptr;
        std::uint32_t word = 0;
        std::uint32_t target = 0;
    };

    // The instruction at address when it is one an assembler makes for the
    // R3000: decoded, whole, of the base instruction set, no stray bits.
    // Each place is decoded once, and only its row kept; the walks come back
    // to it several times and read its word again, which is cheaper than
    // keeping it.
    bool Clean(std::uint32_t address, Decoded& instruction) const
    {
        if (!InstructionPlace(address)) {
            return false;
        }
        if (decoded.Empty()) {
            decoded.Allocate(map.size / 4 + 1);
        }
        const kit::Row*& cached = decoded[Index(address) / 4];
        if (cached == nullptr) {
            const Instruction full = decoder.Decode(range.Start() + Index(address));
            bool clean = !full.Incomplete() && full.row != nullptr && !full.row->Undecoded();
            if (clean) {
                const kit::Facts& facts = full.row->facts;
                clean = facts.group != InstructionGroup::None && facts.isa == Isa::Base &&
                        (full.word & ~full.meaningfulBits) == 0;
            }
            cached = clean ? full.row : &kUnclean;
        }
        if (cached == &kUnclean || !ReadWord(address, instruction.word)) {
            return false;
        }
        instruction.row = cached;
        instruction.target = TargetOf(*cached, instruction.word, address);
        return true;
    }

    // The address a branch or jump at address names: a branch's offset
    // counts from its delay slot, and a jump stays in the delay slot's
    // 256 MiB region.
    static std::uint32_t TargetOf(const kit::Row& row, std::uint32_t word, std::uint32_t address)
    {
        const std::uint32_t delaySlot = address + 4;
        switch (row.reach) {
        case kit::Reach::Branch: return delaySlot + (SignedLow(word) << 2);
        case kit::Reach::Jump: return (delaySlot & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
        default: return 0;
        }
    }

    static constexpr kit::Row kUnclean{};

    // The walks of a function. Discover finds its blocks and the values at
    // their starts, marking the map; Record walks each block once more and
    // records what the values name. With the machine's I/O names, Follow and
    // Name walk the same blocks again later, with the values its callers
    // give it and those calls keep, and record only the I/O registers.
    enum class Pass : std::uint8_t { Discover, Record, Follow, Name };

    bool Marking() const { return pass == Pass::Discover || pass == Pass::Record; }
    bool Recording() const { return pass == Pass::Record || pass == Pass::Name; }

    // --- functions -----------------------------------------------------

    void AddFunction(std::uint32_t address)
    {
        if (!InstructionPlace(address) || Has(address, kFunction)) {
            return;
        }
        Set(address, kFunction | kLabel);
        pending.push_back(address);
    }

    void Descend()
    {
        while (!pending.empty()) {
            const std::uint32_t start = pending.back();
            pending.pop_back();
            WalkFunction(start);
        }
    }

    // Walks a function from its start until the registers' values at each
    // block start no longer change, then once more to note what it finds.
    // Marks the starts of the blocks a function's branches and jumps reach,
    // before any register is followed, so that the walk with the values
    // seldom finds a block start in the middle of a run it walked.
    void FindBlocks(std::uint32_t start)
    {
        if (walkedAt.Empty()) {
            walkedAt.Allocate(map.size / 4 + 1);
        }
        ++serial;
        work.clear();
        const auto reach = [this](std::uint32_t target) {
            if (InstructionPlace(target) && walkedAt[Index(target) / 4] != serial) {
                Set(target, kBlock);
                walkedAt[Index(target) / 4] = serial;
                work.push_back(target);
            }
        };
        reach(start);
        while (!work.empty()) {
            const std::uint32_t block = work.back();
            work.pop_back();
            for (std::uint32_t pc = block;; pc += 4) {
                if (pc != block && (walkedAt[Index(pc) / 4] == serial || (pc != start && Has(pc, kFunction)))) {
                    break;
                }
                Decoded instruction;
                if (!Clean(pc, instruction)) {
                    break;
                }
                const kit::Facts& facts = instruction.row->facts;
                if (!facts.Transfers()) {
                    continue;
                }
                if (facts.flow == Flow::Branch) {
                    reach(instruction.target);
                    if (facts.Reads(R3000Tables::Rs) && facts.Reads(R3000Tables::Rt) &&
                        ((instruction.word >> 16) & 0x3FF) == 0) {
                        break;
                    }
                } else if (facts.flow == Flow::Jump) {
                    if (!Has(instruction.target, kFunction)) {
                        reach(instruction.target);
                    }
                    break;
                } else if (facts.flow != Flow::Call && facts.flow != Flow::IndirectCall) {
                    break;
                }
                pc += facts.delaySlot ? 4 : 0;
            }
        }
    }

    void WalkFunction(std::uint32_t start)
    {
        FindBlocks(start);
        State initial{};
        initial[0] = {0, 0, Holds::Constant};
        FollowValues(start, initial, Pass::Discover);
        current = playStation ? &FactsOf(start) : nullptr;
        const std::size_t firstReference = references.size();
        WalkEachBlock(start, Pass::Record);
        current = nullptr;
        // An upper half made on two paths that join before its lower half:
        // the other LUI makes the same half of the same address.
        for (const auto& [one, other] : aliases) {
            for (std::size_t i = firstReference; i < references.size(); ++i) {
                const Reference found = references[i];
                if (found.part == RefPart::High && (found.place == one || found.place == other)) {
                    references.push_back({found.place == one ? other : one, found.target, RefPart::High,
                                          found.pairedWith});
                    break;
                }
            }
        }
    }

    // Walks a function's blocks from its start, with the registers as
    // initial holds them there, until their values at each block start no
    // longer change.
    void FollowValues(std::uint32_t start, const State& initial, Pass walk)
    {
        aliases.clear();
        slots.clear();
        for (;;) {
            slotsChanged = false;
            blockStates.clear();
            work.clear();
            restart = false;
            blockStates.emplace(start, initial);
            pass = walk;
            if (Marking()) {
                Set(start, kBlock);
            }
            work.push_back(start);
            while (!work.empty() && !restart) {
                std::pop_heap(work.begin(), work.end(), std::greater<>());
                const std::uint32_t block = work.back();
                work.pop_back();
                WalkBlock(start, block);
            }
            if (!restart && !slotsChanged) {
                break;
            }
        }
    }

    // Once more over each block the values reached, lowest first, to note
    // what it finds.
    void WalkEachBlock(std::uint32_t start, Pass walk)
    {
        pass = walk;
        std::vector<std::uint32_t> blocks;
        blocks.reserve(blockStates.size());
        for (const auto& [address, state] : blockStates) {
            blocks.push_back(address);
        }
        std::sort(blocks.begin(), blocks.end());
        for (const std::uint32_t block : blocks) {
            WalkBlock(start, block);
        }
    }

    // A block starts at target with the registers as state holds them.
    void ToBlock(std::uint32_t target, const State& state)
    {
        if (!InstructionPlace(target)) {
            return;
        }
        if (!Marking()) {
            // The blocks are the walk's that marked the map.
            if (!Recording()) {
                Meet(target, state);
            }
            return;
        }
        Set(target, kLabel);
        if (Recording()) {
            return;
        }
        if (!Has(target, kBlock)) {
            Set(target, kBlock);
            if (Has(target, kCode)) {
                // Walked already as the middle of a block: walk again.
                restart = true;
            }
        }
        Meet(target, state);
    }

    // The registers at a block start: those that every way into it holds.
    void Meet(std::uint32_t target, const State& state)
    {
        const auto [found, added] = blockStates.try_emplace(target, state);
        if (added) {
            Queue(target);
            return;
        }
        bool changed = false;
        for (unsigned r = 1; r < state.size(); ++r) {
            Value& mine = found->second[r];
            const Value& theirs = state[r];
            if (mine == theirs || mine.holds == Holds::Unknown) {
                continue;
            }
            if (mine.holds == Holds::Upper && theirs.holds == Holds::Upper && mine.value == theirs.value) {
                if (std::find(aliases.begin(), aliases.end(), std::pair{mine.place, theirs.place}) == aliases.end()) {
                    aliases.emplace_back(mine.place, theirs.place);
                }
                continue;
            }
            mine = Value{};
            changed = true;
        }
        if (changed) {
            Queue(target);
        }
    }

    // Blocks are walked lowest address first, so that most are walked once
    // their predecessors' values are known.
    void Queue(std::uint32_t block)
    {
        work.push_back(block);
        std::push_heap(work.begin(), work.end(), std::greater<>());
    }

    void WalkBlock(std::uint32_t function, std::uint32_t block)
    {
        const auto found = blockStates.find(block);
        if (found == blockStates.end()) {
            return;
        }
        State state = found->second;
        // The last walk of a function notes what it does to its callers' registers.
        RunNotes run;
        const bool noting = pass == Pass::Record && current != nullptr;
        if (noting) {
            run.entry = block == function;
            run.framed = !run.entry && current->framed;
            current->entryWalked = current->entryWalked || run.entry;
        }
        std::uint32_t pc = block;
        for (;;) {
            if (restart) {
                return;
            }
            if (pc != block && Has(pc, kBlock)) {
                ToBlock(pc, state);
                return;
            }
            if (pc != block && pc != function && Has(pc, kFunction)) {
                // It runs on into the next function, and returns from there.
                if (noting) {
                    current->tails.emplace_back(pc, pc);
                    NoteExit(run);
                }
                return;
            }
            Decoded instruction;
            if (!Clean(pc, instruction)) {
                if (noting) {
                    NoteUnknownEnd();
                }
                return;
            }
            if (Marking()) {
                Set(pc, kCode);
            }
            const kit::Facts& facts = instruction.row->facts;
            if (!facts.Transfers()) {
                if (facts.group == InstructionGroup::SystemCall) {
                    CallBios(pc, kBiosSyscall, state[kArgument0]);
                    if (noting) {
                        NoteUnknownCall(run);
                    }
                }
                if (noting) {
                    Note(run, instruction, pc);
                }
                Apply(state, instruction, pc);
                pc += 4;
                continue;
            }
            // The jump's register and the bound as they stand before its delay slot runs.
            const std::uint32_t word = instruction.word;
            const int rs = GeneralRegister(R3000Tables::Rs, word);
            const Value through = rs >= 0 ? state[static_cast<unsigned>(rs)] : Value{};
            const Value bound = state[kBound];
            std::uint32_t next = pc + 4;
            if (noting) {
                Note(run, instruction, pc);
            }
            if (facts.delaySlot) {
                Decoded slot;
                if (!Clean(pc + 4, slot) || slot.row->facts.Transfers()) {
                    if (noting) {
                        NoteUnknownEnd();
                    }
                    return;
                }
                if (Marking()) {
                    Set(pc + 4, kCode);
                }
                if (noting) {
                    Note(run, slot, pc + 4);
                }
                Apply(state, slot, pc + 4);
                next = pc + 8;
            }
            switch (facts.flow) {
            case Flow::Branch: {
                if (noting) {
                    NoteFollowed(instruction.target);
                }
                ToBlock(instruction.target, state);
                const bool always = facts.Reads(R3000Tables::Rs) && facts.Reads(R3000Tables::Rt) &&
                                    ((word >> 16) & 0x3FF) == 0;
                if (always) {
                    return;
                }
                pc = next;
                continue;
            }
            case Flow::Call:
                if (IsBiosVector(instruction.target)) {
                    CallBios(pc, static_cast<std::uint8_t>(instruction.target & 0xFF), state[kBiosNumber]);
                }
                if (instruction.row->reach == kit::Reach::Jump) {
                    Refer(pc, instruction.target, RefPart::Whole, 0);
                }
                if (Marking() && (pass == Pass::Record || !Has(instruction.target, kFunction))) {
                    AddFunction(instruction.target);
                }
                if (noting) {
                    if (Has(instruction.target, kFunction)) {
                        current->calls.emplace_back(pc, instruction.target);
                    } else {
                        current->callWrites |= kCallerSaved;
                    }
                    run.called = true;
                    run.restored = 0;
                }
                if (Marking()) {
                    Clobber(state);
                } else {
                    if (pass == Pass::Name) {
                        GiveEntry(pc, instruction.target, state);
                    }
                    ClobberAfter(state, instruction.target);
                }
                pc = next;
                continue;
            case Flow::Jump:
                if (IsBiosVector(instruction.target)) {
                    CallBios(pc, static_cast<std::uint8_t>(instruction.target & 0xFF), state[kBiosNumber]);
                }
                Refer(pc, instruction.target, RefPart::Whole, 0);
                if (!Has(instruction.target, kFunction)) {
                    if (noting) {
                        if (IsBiosVector(instruction.target) || !InstructionPlace(instruction.target)) {
                            current->tailWrites |= kCallerSaved;
                            NoteExit(run);
                        } else {
                            NoteFollowed(instruction.target);
                        }
                    }
                    ToBlock(instruction.target, state);
                } else {
                    if (noting) {
                        current->tails.emplace_back(pc, instruction.target);
                        NoteExit(run);
                    }
                    if (pass == Pass::Name) {
                        GiveEntry(pc, instruction.target, state);
                    }
                }
                return;
            case Flow::IndirectCall:
                if (BiosVector(through)) {
                    CallBios(pc, static_cast<std::uint8_t>(through.value), state[kBiosNumber]);
                }
                if (through.holds == Holds::Address && Marking()) {
                    AddFunction(through.value);
                }
                if (noting) {
                    NoteUnknownCall(run);
                }
                Clobber(state);
                pc = next;
                continue;
            case Flow::IndirectJump:
                if (BiosVector(through)) {
                    CallBios(pc, static_cast<std::uint8_t>(through.value), state[kBiosNumber]);
                }
                if (rs >= 0 && static_cast<unsigned>(rs) != kReturnRegister) {
                    if (through.holds == Holds::Address && Marking()) {
                        AddFunction(through.value);
                    }
                    const bool table = JumpThrough(through, bound, pc, state);
                    if (noting && !table) {
                        // A call of the kernel or of a function by its
                        // address, which returns to this one's caller.
                        if (through.holds == Holds::Address && Has(through.value, kFunction)) {
                            current->tails.emplace_back(pc, through.value);
                        } else {
                            current->tailWrites |= kCallerSaved;
                        }
                        NoteExit(run);
                    }
                } else if (noting) {
                    NoteExit(run);
                }
                return;
            default:
                if (noting) {
                    NoteUnknownEnd();
                }
                return;
            }
        }
    }

    void Clobber(State& state)
    {
        for (unsigned r = 1; r < 32; ++r) {
            if ((kCallerSaved >> r) & 1) {
                state[r] = Value{};
            }
        }
    }

    // A jump through a register: a jump table when the register holds an
    // entry of a table whose bound the code before tests; a call of the BIOS
    // or a tail call otherwise, which ends the function. True for a table.
    bool JumpThrough(const Value& value, const Value& bound, std::uint32_t pc, const State& state)
    {
        if (value.holds != Holds::Entry || BiosVector(value)) {
            return false;
        }
        const std::uint32_t table = value.value;
        std::uint32_t count = BoundBefore(pc);
        if (count == 0 && bound.holds == Holds::Constant && bound.value <= kMaxTableEntries) {
            count = bound.value;
        }
        if (count == 0 || table % 4 != 0 || !InImage(table) || Index(table) + 4ull * count > map.size) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t entry = 0;
            if (!ReadWord(table + 4 * i, entry) || !InstructionPlace(entry) || Has(table + 4 * i, kCode)) {
                return false;
            }
        }
        if (Marking()) {
            Set(table, kTable | kLabel);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t entry = 0;
            ReadWord(table + 4 * i, entry);
            if (Marking()) {
                Set(table + 4 * i, kTableEntry);
            }
            ToBlock(entry, state);
        }
        return true;
    }

    // The number of entries a switch's compare before pc allows: the
    // immediate of the nearest compare with one.
    std::uint32_t BoundBefore(std::uint32_t pc) const
    {
        for (unsigned back = 1; back <= kBoundLookBack && pc - map.first >= 4 * back; ++back) {
            Decoded instruction;
            if (!Clean(pc - 4 * back, instruction)) {
                return 0;
            }
            const kit::Row& row = *instruction.row;
            if (row.facts.group == InstructionGroup::Compare && ImmediateOperand(row)) {
                const std::uint32_t bound = instruction.word & 0xFFFF;
                return bound <= kMaxTableEntries ? bound : 0;
            }
        }
        return 0;
    }

    // What an instruction that stays on the straight run does to the
    // registers, and the halves of addresses it completes.
    void Apply(State& state, const Decoded& instruction, std::uint32_t pc)
    {
        const kit::Row& row = *instruction.row;
        const kit::Facts& facts = row.facts;
        const std::uint32_t word = instruction.word;
        Value result;
        int target = -1;
        for (const std::uint8_t code : facts.writes) {
            const int r = GeneralRegister(code, word);
            if (r > 0) {
                target = r;
            }
        }
        const bool spill = facts.access != Access::None &&
                           GeneralRegister(facts.reads[0], word) == static_cast<int>(kStackPointer);
        if (facts.pair == PairPart::High && target > 0) {
            result = {word << 16, pc, Holds::Upper};
        } else if (spill && facts.access == Access::Load) {
            if (facts.width == 4) {
                result = Slot(static_cast<std::int32_t>(SignedLow(word)));
            }
        } else if (spill && facts.access == Access::Store) {
            const int source = facts.width == 4 ? GeneralRegister(facts.reads[1], word) : -1;
            if (!Recording()) {
                StoreSlot(static_cast<std::int32_t>(SignedLow(word)),
                          source >= 0 ? state[static_cast<unsigned>(source)] : Value{});
            }
        } else if (facts.pair == PairPart::Low) {
            const int baseRegister = GeneralRegister(facts.reads[0], word);
            const Value base = baseRegister >= 0 ? state[static_cast<unsigned>(baseRegister)] : Value{};
            result = Completed(base, row, word, pc);
        } else if (facts.group == InstructionGroup::Arithmetic && facts.Reads(R3000Tables::Rs) &&
                   facts.Reads(R3000Tables::Rt) && target > 0) {
            const Value left = state[(word >> 21) & 0x1F];
            const Value right = state[(word >> 16) & 0x1F];
            if (((word >> 16) & 0x1F) == 0) {
                result = left;
            } else {
                result = Indexed(left.holds == Holds::Unknown ? right : left,
                                 left.holds == Holds::Unknown ? left : right);
            }
        }
        if (target > 0) {
            state[static_cast<unsigned>(target)] = result;
        }
        if (facts.group == InstructionGroup::Compare && ImmediateOperand(row)) {
            state[kBound] = {word & 0xFFFF, 0, Holds::Constant};
        }
    }

    // The one upper half every store of the function puts in the stack
    // slot at offset from the stack pointer, where a register is spilled;
    // unknown once the slot has held anything else.
    Value Slot(std::int32_t offset) const
    {
        for (const auto& [at, value] : slots) {
            if (at == offset) {
                return value;
            }
        }
        return {};
    }

    void StoreSlot(std::int32_t offset, const Value& value)
    {
        const Value kept = value.holds == Holds::Upper ? value : Value{};
        for (auto& [at, held] : slots) {
            if (at == offset) {
                if (held.holds != Holds::Unknown && held != kept) {
                    held = Value{};
                    slotsChanged = true;
                }
                return;
            }
        }
        slots.emplace_back(offset, kept);
        slotsChanged = true;
    }

    // An upper half or an address plus an unknown index: a table's base.
    static Value Indexed(const Value& known, const Value& other)
    {
        if (other.holds != Holds::Unknown) {
            return {};
        }
        if (known.holds == Holds::Upper) {
            return {known.value, known.place, Holds::UpperSum};
        }
        if (known.holds == Holds::Address) {
            return {known.value, 0, Holds::Sum};
        }
        return {};
    }

    // The instruction that completes the address an upper half begins: an
    // ADDIU, an ORI, or a load or store through the base register.
    Value Completed(const Value& base, const kit::Row& row, std::uint32_t word, std::uint32_t pc)
    {
        const kit::Facts& facts = row.facts;
        const bool ored = UnsignedImmediate(row) && facts.access == Access::None;
        const std::uint32_t low = ored ? (word & 0xFFFF) : SignedLow(word);
        const std::uint32_t address = ored ? (base.value | low) : base.value + low;
        if (base.holds == Holds::Upper || base.holds == Holds::Constant) {
            NameMachineAddress(base, pc, address, facts.access == Access::Load);
            if (pass == Pass::Record && current != nullptr && InImage(address)) {
                // An address of the image made whole: a function there may
                // be called through it.
                madeAddresses.push_back(address);
            }
        }
        if (facts.access == Access::None) {
            switch (base.holds) {
            case Holds::Constant: return {address, 0, Holds::Constant};
            case Holds::Upper:
                if (ored || !InImage(address)) {
                    return {address, 0, Holds::Constant};
                }
                Pair(base.place, pc, address);
                return {address, 0, Holds::Address};
            default: return {};
            }
        }
        if (base.holds == Holds::Upper && InImage(address)) {
            Pair(base.place, pc, address);
        } else if (base.holds == Holds::UpperSum && InImage(address)) {
            Pair(base.place, pc, address);
            return facts.access == Access::Load ? Value{address, 0, Holds::Entry} : Value{};
        } else if (base.holds == Holds::Sum && InImage(address)) {
            return facts.access == Access::Load ? Value{address, 0, Holds::Entry} : Value{};
        }
        return {};
    }

    void Pair(std::uint32_t high, std::uint32_t low, std::uint32_t address)
    {
        Refer(low, address, RefPart::Low, high);
        Refer(high, address, RefPart::High, low);
    }

    // An address the machine names, outside the image, made from a base
    // register's known value: the place completing it and the LUI that
    // began it.
    void NameMachineAddress(const Value& base, std::uint32_t pc, std::uint32_t address, bool loads)
    {
        const std::uint32_t physical = address & 0x1FFFFFFF;
        if (pass != Pass::Name || InImage(address) ||
            ((physical < kIoFirst || physical > kIoLast) && address != kCacheControl) || !PlayStationIoName(address)) {
            return;
        }
        machineAddresses.push_back({pc, address, RefPart::Low, base.value, loads});
        nameWalks.push_back(nameWalk);
        if (base.holds == Holds::Upper) {
            machineAddresses.push_back({base.place, address, RefPart::High, base.value, false});
            nameWalks.push_back(nameWalks.back());
        }
    }

    // A call of the BIOS at pc, with the function number as it stands when
    // the kernel is entered.
    void CallBios(std::uint32_t pc, std::uint8_t vector, const Value& number)
    {
        if (pass != Pass::Record || !playStation || number.holds != Holds::Constant) {
            return;
        }
        biosCalls.push_back({pc, number.value, vector, BiosFunctionName(vector, number.value)});
    }

    void Refer(std::uint32_t place, std::uint32_t target, RefPart part, std::uint32_t pairedWith)
    {
        if (pass == Pass::Record && InImage(target)) {
            references.push_back({place, target, part, pairedWith});
        }
    }

    // --- values across calls -----------------------------------------------

    FunctionFacts& FactsOf(std::uint32_t start)
    {
        const auto [found, added] = factsIndex.try_emplace(start, static_cast<std::uint32_t>(facts.size()));
        if (added) {
            facts.emplace_back();
            facts.back().start = start;
        }
        return facts[found->second];
    }

    const FunctionFacts* FindFacts(std::uint32_t start) const
    {
        const auto found = factsIndex.find(start);
        return found == factsIndex.end() ? nullptr : &facts[found->second];
    }

    // What an instruction of the function walked does to the registers it
    // gives back: the frame it makes and takes down, the registers it saves
    // in it and loads back, and every other write.
    void Note(RunNotes& run, const Decoded& instruction, std::uint32_t pc)
    {
        FunctionFacts& function = *current;
        if (walkers.Empty()) {
            walkers.Allocate(map.size / 4 + 1);
        }
        std::uint8_t& count = walkers[Index(pc) / 4];
        count = static_cast<std::uint8_t>(count + (count < 0xFF ? 1 : 0));
        const kit::Facts& facts = instruction.row->facts;
        const std::uint32_t word = instruction.word;
        std::uint32_t writes = 0;
        for (const std::uint8_t code : facts.writes) {
            const int r = GeneralRegister(code, word);
            if (r > 0) {
                writes |= 1u << r;
            }
        }
        if (const int r = GeneralRegister(facts.link, word); r > 0) {
            writes |= 1u << r;
        }
        function.writes |= writes;
        if (facts.pair == PairPart::High && MayStartIoAddress(word & 0xFFFF)) {
            function.ioPage = true;
        }
        const auto rs = (word >> 21) & 0x1F;
        const auto rt = (word >> 16) & 0x1F;
        const auto offset = static_cast<std::int32_t>(SignedLow(word));
        if ((writes >> kStackPointer) & 1) {
            const bool moves = AddsImmediate(facts) && rs == kStackPointer && rt == kStackPointer;
            if (moves && run.entry && !run.framed && !function.framed && offset < 0) {
                function.framed = true;
                function.frame = -offset;
                run.framed = true;
            } else if (moves && run.framed && offset == function.frame) {
                run.framed = false;
            } else {
                function.stackMoved = true;
            }
        }
        // A slot's place counted from $sp as the function found it.
        const std::int32_t slot = offset - (run.framed ? function.frame : 0);
        const bool throughStack = facts.access != Access::None && rs == kStackPointer;
        std::uint32_t restores = 0;
        if (throughStack && !function.entryWalked) {
            // A block before the first: its slots are not known to be the same.
            function.unrestored = kEveryRegister;
        } else if (throughStack && facts.access == Access::Store) {
            const std::uint32_t bit = 1u << rt;
            if (MovesWholeRegister(facts, Access::Store) && run.entry && !run.called && (kCalleeSaved & bit) != 0 &&
                (run.written & bit) == 0 && (function.saved & bit) == 0) {
                function.saved |= bit;
                function.slots[rt - kFirstSaved] = slot;
            } else {
                for (unsigned r = kFirstSaved; r < 32; ++r) {
                    const std::int32_t at = function.slots[r - kFirstSaved];
                    if (((function.saved >> r) & 1) != 0 && slot < at + 4 && at < slot + facts.width) {
                        function.unrestored |= 1u << r;
                    }
                }
            }
        } else if (throughStack && MovesWholeRegister(facts, Access::Load) && ((kCalleeSaved >> rt) & 1) != 0) {
            restores = 1u << rt;
            run.restoredFrom[rt - kFirstSaved] = slot;
        }
        if ((writes & kProgramBases) != 0) {
            NoteBaseWrite(run, instruction, pc, writes & kProgramBases);
        }
        run.stored = run.stored || facts.access == Access::Store;
        run.written |= writes;
        run.restored = (run.restored & ~writes) | restores;
    }

    // The function returns, or goes on into another that returns for it:
    // each register it saved must be loaded back from its slot by then, and
    // its frame taken down.
    void NoteExit(const RunNotes& run)
    {
        FunctionFacts& function = *current;
        if (run.framed) {
            function.stackMoved = true;
        }
        if (!function.entryWalked) {
            function.unrestored = kEveryRegister;
            return;
        }
        for (unsigned r = kFirstSaved; r < 32; ++r) {
            if (((function.saved >> r) & 1) != 0 &&
                (((run.restored >> r) & 1) == 0 || run.restoredFrom[r - kFirstSaved] != function.slots[r - kFirstSaved])) {
                function.unrestored |= 1u << r;
            }
        }
    }

    // A call of code not known (through a register, a SYSCALL) may change
    // what the calling convention lets it.
    void NoteUnknownCall(RunNotes& run)
    {
        current->callWrites |= kCallerSaved;
        run.called = true;
        run.restored = 0;
    }

    // The walk stops at something it cannot read: what follows may do what
    // the calling convention lets a call do.
    void NoteUnknownEnd() { current->tailWrites |= kCallerSaved; }

    // A branch or a jump reaches target from the function walked: where
    // another function starts there (not this one's loop back to its start),
    // that one is entered other than by a call.
    void NoteFollowed(std::uint32_t target)
    {
        if (!InstructionPlace(target) || target == current->start) {
            return;
        }
        if (followedInto.empty()) {
            followedInto.assign(map.size / 4 + 1, false);
        }
        followedInto[Index(target) / 4] = true;
    }

    // Whether a value is one of the machine's I/O addresses or an upper half of one.
    bool IoValue(const Value& value) const
    {
        return (value.holds == Holds::Upper || value.holds == Holds::Constant) &&
               MayStartIoAddress(value.value >> 16) && !InImage(value.value);
    }

    // The registers after a call of target returns: those it may change
    // are lost. Only the I/O values are followed across calls; any other
    // value keeps to what the calling convention lets a call change.
    void ClobberAfter(State& state, std::uint32_t target) const
    {
        const FunctionFacts* callee = FindFacts(target);
        const std::uint32_t changed = callee != nullptr ? callee->summary : kCallerSaved;
        for (unsigned r = 1; r < 32; ++r) {
            const std::uint32_t lost = IoValue(state[r]) ? changed : kCallerSaved;
            // A program's base: no code but its one LUI writes it.
            const bool programBase = ((programBases >> r) & 1) != 0 && state[r] == baseValues[r];
            if (((lost >> r) & 1) != 0 && !programBase) {
                state[r] = Value{};
            }
        }
        state[kReturnRegister] = Value{};
    }

    // A write of $s0-$s7 or $fp at pc: a program may set one of them once,
    // to an I/O page, at its start.
    void NoteBaseWrite(const RunNotes& run, const Decoded& instruction, std::uint32_t pc, std::uint32_t registers)
    {
        const bool early = run.entry && !run.called && !run.stored;
        for (unsigned r = kFirstSaved; r < 32; ++r) {
            if (((registers >> r) & 1) != 0) {
                baseWrites.push_back({pc, instruction.word, current->start, static_cast<std::uint8_t>(r), early});
            }
        }
    }

    // The registers the program sets once to an I/O page, at its start
    // before any call or store, with a LUI (and an ORI or ADDIU of the same
    // register right after it) that no other instruction it has writes:
    // every other function runs with them so.
    void FindProgramBases()
    {
        if (input.entries.size() > 1 || baseWrites.empty()) {
            return;
        }
        programEntry = input.entries.empty() ? map.first : input.entries.front();
        std::sort(baseWrites.begin(), baseWrites.end(), [](const BaseWrite& a, const BaseWrite& b) {
            return a.reg != b.reg ? a.reg < b.reg : a.place < b.place;
        });
        baseWrites.erase(std::unique(baseWrites.begin(), baseWrites.end(),
                                     [](const BaseWrite& a, const BaseWrite& b) {
                                         return a.reg == b.reg && a.place == b.place;
                                     }),
                         baseWrites.end());
        for (std::size_t i = 0; i < baseWrites.size();) {
            std::size_t count = 1;
            while (i + count < baseWrites.size() && baseWrites[i + count].reg == baseWrites[i].reg) {
                ++count;
            }
            const BaseWrite& lui = baseWrites[i];
            Decoded first;
            Decoded before;
            bool set = count <= 2 && lui.early && lui.function == programEntry && Clean(lui.place, first) &&
                       first.row->facts.pair == PairPart::High && MayStartIoAddress(lui.word & 0xFFFF) &&
                       (lui.place == programEntry ||
                        (Clean(lui.place - 4, before) && !before.row->facts.Transfers()));
            Value value{lui.word << 16, lui.place, Holds::Upper};
            if (set && count == 2) {
                // The low half right after it, the register its own base.
                const BaseWrite& low = baseWrites[i + 1];
                Decoded second;
                set = low.place == lui.place + 4 && Clean(low.place, second) &&
                      second.row->facts.pair == PairPart::Low && second.row->facts.access == Access::None &&
                      ((low.word >> 21) & 0x1F) == lui.reg;
                const bool ored = set && UnsignedImmediate(*second.row);
                value = {ored ? (value.value | (low.word & 0xFFFF)) : value.value + SignedLow(low.word), 0,
                         Holds::Constant};
            }
            if (set && IoValue(value)) {
                programBases |= 1u << lui.reg;
                baseValues[lui.reg] = value;
            }
            i += count;
        }
    }


    // What each function may leave changed when it returns: what it writes
    // and what the functions it calls may change, but the registers it saves
    // and gives back, and what the functions it ends in may change.
    void SummarizeCalls()
    {
        // The callers of each function: those of function i from callers[firstCaller[i]].
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;  // callee, caller
        for (std::uint32_t i = 0; i < facts.size(); ++i) {
            for (const auto& list : {&facts[i].calls, &facts[i].tails}) {
                for (const auto& [place, target] : *list) {
                    if (const auto found = factsIndex.find(target); found != factsIndex.end()) {
                        edges.emplace_back(found->second, i);
                    }
                }
            }
        }
        std::sort(edges.begin(), edges.end());
        std::vector<std::uint32_t> firstCaller(facts.size() + 1, 0);
        std::vector<std::uint32_t> callers;
        callers.reserve(edges.size());
        for (const auto& [callee, caller] : edges) {
            ++firstCaller[callee + 1];
            callers.push_back(caller);
        }
        for (std::size_t i = 0; i < facts.size(); ++i) {
            firstCaller[i + 1] += firstCaller[i];
        }
        const auto changes = [this](std::uint32_t target) {
            const FunctionFacts* callee = FindFacts(target);
            return callee != nullptr ? callee->summary : kCallerSaved;
        };
        std::vector<std::uint32_t> pendingSummaries;
        std::vector<bool> queued(facts.size(), true);
        for (std::uint32_t i = 0; i < facts.size(); ++i) {
            pendingSummaries.push_back(i);
        }
        // Each summary only grows, a register at a time: this ends.
        while (!pendingSummaries.empty()) {
            const std::uint32_t i = pendingSummaries.back();
            pendingSummaries.pop_back();
            queued[i] = false;
            FunctionFacts& function = facts[i];
            const std::uint32_t kept = function.stackMoved ? 0 : function.saved & ~function.unrestored;
            std::uint32_t own = function.writes | function.callWrites;
            if (!function.stackMoved) {
                own &= ~(1u << kStackPointer);
            }
            for (const auto& [place, target] : function.calls) {
                own |= changes(target);
            }
            std::uint32_t summary = (own & ~kept) | function.tailWrites;
            for (const auto& [place, target] : function.tails) {
                summary |= changes(target);
            }
            summary |= function.summary;
            if (summary != function.summary) {
                function.summary = summary;
                for (std::uint32_t c = firstCaller[i]; c < firstCaller[i + 1]; ++c) {
                    const std::uint32_t caller = callers[c];
                    if (!queued[caller]) {
                        queued[caller] = true;
                        pendingSummaries.push_back(caller);
                    }
                }
            }
        }
    }

    // Whether the function at start may be entered other than by the calls
    // and jumps that name it: a start given, an address the program holds
    // (in data, or made by a LUI and its low half), a branch into it, or
    // code running on into it.
    bool EnteredOtherwise(std::uint32_t start, const std::unordered_set<std::uint32_t>& held) const
    {
        if (held.contains(start) || (!followedInto.empty() && followedInto[Index(start) / 4])) {
            return true;
        }
        if (start == map.first) {
            return input.entries.empty();
        }
        if (!Has(start - 4, kCode)) {
            return false;
        }
        if (start - map.first < 8) {
            return true;
        }
        // The word before it ends code only as the delay slot of a jump, a
        // return or a branch that is always taken.
        Decoded before;
        if (!Clean(start - 8, before) || !before.row->facts.delaySlot) {
            return true;
        }
        const kit::Facts& facts = before.row->facts;
        const bool always = facts.flow == Flow::Branch && facts.Reads(R3000Tables::Rs) &&
                            facts.Reads(R3000Tables::Rt) && ((before.word >> 16) & 0x3FF) == 0;
        return !(facts.flow == Flow::Jump || facts.flow == Flow::IndirectJump || always);
    }

    // The I/O values in state; unknown for every other register.
    State IoValues(const State& state) const
    {
        State kept{};
        kept[0] = {0, 0, Holds::Constant};
        for (unsigned r = 1; r < 32; ++r) {
            if (IoValue(state[r])) {
                kept[r] = state[r];
            }
        }
        return kept;
    }

    static bool AnyKnown(const State& state)
    {
        return std::any_of(state.begin() + 1, state.begin() + 32,
                           [](const Value& value) { return value.holds != Holds::Unknown; });
    }

    // The I/O registers named through base registers set in another
    // function: each function starts with the I/O values that every call
    // and jump to it gives it (none where it may be entered otherwise), and
    // a call keeps those the function called never changes.
    void FollowAcrossFunctions()
    {
        // Only a LUI of an I/O page makes a value these names come from.
        if (std::none_of(facts.begin(), facts.end(), [](const FunctionFacts& f) { return f.ioPage; })) {
            return;
        }
        SummarizeCalls();
        FindProgramBases();
        std::unordered_set<std::uint32_t> held(input.entries.begin(), input.entries.end());
        held.insert(madeAddresses.begin(), madeAddresses.end());
        held.insert(foundApart.begin(), foundApart.end());
        for (const Reference& reference : references) {
            if (reference.part != RefPart::Whole) {
                held.insert(reference.target);
            }
        }
        for (const std::uint32_t index : pointers) {
            std::uint32_t value = 0;
            if ((map.marks[index] & kCode) == 0 && ReadWord(map.first + index, value)) {
                held.insert(value);
            }
        }
        met.assign(facts.size(), Met::Nothing);
        entryQueued.assign(facts.size(), false);
        lastWalks.assign(facts.size(), 0);
        walkOwners.assign(1, 0);
        for (std::uint32_t i = 0; i < facts.size(); ++i) {
            if (EnteredOtherwise(facts[i].start, held)) {
                met[i] = Met::Unknown;
                Enqueue(i);
            }
        }
        for (bool again = true; again;) {
            while (!entryQueue.empty()) {
                const std::uint32_t i = entryQueue.back();
                entryQueue.pop_back();
                entryQueued[i] = false;
                NameThrough(i);
            }
            // What no call reaches is walked with nothing known.
            again = false;
            for (std::uint32_t i = 0; i < facts.size(); ++i) {
                if (met[i] == Met::Nothing) {
                    met[i] = Met::Unknown;
                    Enqueue(i);
                    again = true;
                }
            }
        }
        // The names of each function's last walk, with the values it starts with in the end.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < machineAddresses.size(); ++i) {
            const std::uint32_t walk = nameWalks[i];
            if (lastWalks[walkOwners[walk]] == walk) {
                machineAddresses[kept++] = machineAddresses[i];
            }
        }
        machineAddresses.resize(kept);
        pass = Pass::Discover;
    }

    void Enqueue(std::uint32_t i)
    {
        if (!entryQueued[i]) {
            entryQueued[i] = true;
            entryQueue.push_back(i);
        }
    }

    // Walks the function of index i with its values at entry, names the I/O
    // registers it reaches and gives the functions it calls and jumps to
    // their values; with no I/O value, only that they get none from it.
    void NameThrough(std::uint32_t i)
    {
        const FunctionFacts& function = facts[i];
        givenAt.clear();
        const bool setsBases = function.start == programEntry;
        if (met[i] == Met::Values || function.ioPage || (programBases != 0 && !setsBases)) {
            State initial{};
            if (met[i] == Met::Values) {
                for (const auto& [r, value] : entryValues.find(i)->second) {
                    initial[r] = value;
                }
            }
            if (!setsBases) {
                for (unsigned r = 1; r < 32; ++r) {
                    if (((programBases >> r) & 1) != 0) {
                        initial[r] = baseValues[r];
                    }
                }
            }
            initial[0] = {0, 0, Holds::Constant};
            nameWalk = static_cast<std::uint32_t>(walkOwners.size());
            lastWalks[i] = nameWalk;
            walkOwners.push_back(i);
            FollowValues(function.start, initial, Pass::Follow);
            WalkEachBlock(function.start, Pass::Name);
        }
        std::sort(givenAt.begin(), givenAt.end());
        for (const auto& list : {&function.calls, &function.tails}) {
            for (const auto& [place, target] : *list) {
                if (!std::binary_search(givenAt.begin(), givenAt.end(), place)) {
                    MeetUnknown(target);
                }
            }
        }
    }

    // A call or jump at place gives the function at target the values of state.
    void GiveEntry(std::uint32_t place, std::uint32_t target, const State& state)
    {
        givenAt.push_back(place);
        MeetEntry(target, IoValues(state));
    }

    // A way into the function at target that gives it no value.
    void MeetUnknown(std::uint32_t target)
    {
        const auto found = factsIndex.find(target);
        if (found == factsIndex.end() || met[found->second] == Met::Unknown) {
            return;
        }
        met[found->second] = Met::Unknown;
        entryValues.erase(found->second);
        Enqueue(found->second);
    }

    // A function's values at entry meet those of one more way in.
    void MeetEntry(std::uint32_t target, const State& given)
    {
        const auto found = factsIndex.find(target);
        if (found == factsIndex.end() || met[found->second] == Met::Unknown) {
            return;
        }
        const std::uint32_t i = found->second;
        if (met[i] == Met::Nothing) {
            met[i] = AnyKnown(given) ? Met::Values : Met::Unknown;
            if (met[i] == Met::Values) {
                auto& kept = entryValues[i];
                for (unsigned r = 1; r < 32; ++r) {
                    if (given[r].holds != Holds::Unknown) {
                        kept.emplace_back(static_cast<std::uint8_t>(r), given[r]);
                    }
                }
            }
            Enqueue(i);
            return;
        }
        auto& mine = entryValues.find(i)->second;
        bool changed = false;
        for (auto& [r, value] : mine) {
            if (value == given[r] || value.holds == Holds::Unknown) {
                continue;
            }
            // The same number from LUIs at two places: known, but no
            // longer the upper half of one of them.
            value = value.value == given[r].value && given[r].holds != Holds::Unknown
                        ? Value{value.value, 0, Holds::Constant}
                        : Value{};
            changed = true;
        }
        if (changed) {
            if (std::all_of(mine.begin(), mine.end(), [](const auto& kept) { return kept.second.holds == Holds::Unknown; })) {
                met[i] = Met::Unknown;
                entryValues.erase(i);
            }
            Enqueue(i);
        }
    }

    // --- code named only by data ------------------------------------------

    // Whether a function may start at address: its straight run decodes
    // cleanly up to a return, not through code already found.
    bool LooksLikeFunction(std::uint32_t address) const
    {
        std::uint32_t word = 0;
        if (!ReadWord(address, word) || word == 0) {
            return false;
        }
        for (std::uint32_t pc = address, count = 0; count < kProbeLength; pc += 4, ++count) {
            Decoded instruction;
            if (Has(pc, kCode) || Has(pc, kTableEntry) || !Clean(pc, instruction)) {
                return false;
            }
            const kit::Facts& facts = instruction.row->facts;
            if (facts.flow == Flow::IndirectJump &&
                GeneralRegister(R3000Tables::Rs, instruction.word) == static_cast<int>(kReturnRegister)) {
                Decoded slot;
                return Clean(pc + 4, slot) && !slot.row->facts.Transfers() && !Has(pc + 4, kCode);
            }
        }
        return false;
    }

    // LooksLikeFunction, once for an address that fails: code found later
    // only makes it fail sooner.
    bool Probe(std::uint32_t address)
    {
        if (refused.empty()) {
            refused.assign(map.size / 4 + 1, false);
        }
        const std::uint32_t word = Index(address) / 4;
        if (refused[word]) {
            return false;
        }
        const bool looks = LooksLikeFunction(address);
        refused[word] = !looks;
        return looks;
    }

    // Words of data that hold the address of a clean function: functions.
    // Only words whose value is an instruction place can name one; they are
    // found in the first round, and each later round reads only them.
    bool FindPointedCode()
    {
        if (!pointersFound) {
            pointersFound = true;
            const std::uint32_t skew = (4 - map.first % 4) % 4;
            for (std::uint32_t index = skew; index + 4 <= map.size; index += 4) {
                std::uint32_t value = 0;
                if (ReadWord(map.first + index, value) && InstructionPlace(value)) {
                    pointers.push_back(index);
                }
            }
        }
        bool found = false;
        for (const std::uint32_t index : pointers) {
            std::uint32_t value = 0;
            if ((map.marks[index] & (kCode | kTableEntry)) != 0 || !ReadWord(map.first + index, value)) {
                continue;
            }
            if (!Has(value, kCode | kFunction) && Probe(value)) {
                AddFunction(value);
                foundApart.push_back(value);
                found = true;
            }
        }
        return found;
    }

    // A function no call names that follows the end of code, after at most
    // a few words of zero padding: the compiler laid it out there.
    bool FindFollowingCode()
    {
        bool found = false;
        for (std::uint32_t index = 4; index + 4 <= map.size; index += 4) {
            // Two words at a time through data that no code ends in.
            while (index + 8 <= map.size && !AnyMark(index - 4, kCode)) {
                index += 8;
            }
            if (index + 4 > map.size) {
                break;
            }
            if ((map.marks[index] & kCode) != 0 || (map.marks[index - 4] & kCode) == 0) {
                continue;
            }
            std::uint32_t address = map.first + index;
            std::uint32_t word = 0;
            for (unsigned pad = 0; pad < kPaddingWords && ReadWord(address, word) && word == 0 &&
                                   !Has(address, kCode | kLabel | kTableEntry);
                 ++pad) {
                address += 4;
            }
            if (!Has(address, kCode | kFunction | kTableEntry) && (!Has(address, kLabel) || !Referenced(address)) &&
                Probe(address)) {
                // Walked at once, so that the scan goes on from its end.
                AddFunction(address);
                foundApart.push_back(address);
                Descend();
                found = true;
            }
        }
        return found;
    }

    // Whether the addresses of data lie on this one: code names it only by
    // a label it made for code.
    bool Referenced(std::uint32_t address) const { return Has(address, kLabel) && !Has(address, kCode); }

    // --- the map ------------------------------------------------------

    // Whether any of the eight marks from index has one of the bits of mark.
    bool AnyMark(std::uint32_t index, std::uint8_t mark) const
    {
        std::uint64_t eight = 0;
        std::memcpy(&eight, map.marks.data() + index, sizeof eight);
        return (eight & (std::uint64_t{mark} * 0x0101010101010101u)) != 0;
    }

    // Whether a reference's target can carry a label: not inside an instruction.
    bool Labelable(std::uint32_t target) const
    {
        return InImage(target) && (!Has(target, kCode) || Index(target) % 4 == 0);
    }

    void Finish()
    {
        // Functions, each to the last instruction before the next function or data.
        for (std::uint32_t index = 0; index < map.size; index += 4) {
            while (index + 8 <= map.size && !AnyMark(index, kFunction)) {
                index += 8;
            }
            if (index >= map.size) {
                break;
            }
            const std::uint32_t start = map.first + index;
            if ((map.marks[index] & kFunction) == 0 || (map.marks[index] & kCode) == 0) {
                continue;
            }
            std::uint32_t end = start + 4;
            while (InstructionPlace(end) && Has(end, kCode) && !Has(end, kFunction)) {
                end += 4;
            }
            const bool named = input.symbols != nullptr && input.symbols->Find(start).has_value();
            map.functions.push_back({start, end, named});
        }
        for (std::uint32_t index = 0; index < map.size; ++index) {
            // Eight marks at a time while none starts a function or a table.
            if (index % 8 == 0) {
                while (index + 8 <= map.size && !AnyMark(index, kFunction | kTable)) {
                    index += 8;
                }
                if (index >= map.size) {
                    break;
                }
            }
            if ((map.marks[index] & kFunction) != 0 && (map.marks[index] & kCode) == 0) {
                map.marks[index] &= static_cast<std::uint8_t>(~kFunction);
            }
            if ((map.marks[index] & kTable) != 0) {
                map.jumpTables.push_back(map.first + index);
            }
        }
        // References from code, one per place.
        std::stable_sort(references.begin(), references.end(),
                         [](const Reference& a, const Reference& b) { return a.place < b.place; });
        std::vector<Reference> kept;
        kept.reserve(references.size());
        for (const Reference& reference : references) {
            if ((!kept.empty() && kept.back().place == reference.place) || !Labelable(reference.target)) {
                continue;
            }
            kept.push_back(reference);
        }
        for (const Reference& reference : kept) {
            Set(reference.target, kLabel);
        }
        FindStrings(kept);
        MakeDataItems(kept);
        std::sort(kept.begin(), kept.end(), [](const Reference& a, const Reference& b) { return a.place < b.place; });
        map.references = std::move(kept);
        // The machine's names, one per place: a LUI that begins several
        // addresses keeps the first it begins. An access in code that
        // several functions walk is named only where each of them names it
        // the same.
        std::stable_sort(machineAddresses.begin(), machineAddresses.end(),
                         [](const MachineAddress& a, const MachineAddress& b) { return a.place < b.place; });
        for (std::size_t i = 0; i < machineAddresses.size();) {
            const MachineAddress& named = machineAddresses[i];
            std::size_t same = 1;
            bool agree = true;
            for (; i + same < machineAddresses.size() && machineAddresses[i + same].place == named.place; ++same) {
                agree = agree && machineAddresses[i + same].address == named.address;
            }
            const std::uint32_t walks = walkers.Empty() || !InstructionPlace(named.place) ? 0
                                                                                         : walkers[Index(named.place) / 4];
            if (named.part == RefPart::High || walks <= 1 || (agree && same == walks)) {
                map.machineAddresses.push_back(named);
            }
            i += same;
        }
        std::stable_sort(biosCalls.begin(), biosCalls.end(),
                         [](const BiosCall& a, const BiosCall& b) { return a.place < b.place; });
        for (const BiosCall& call : biosCalls) {
            if (map.biosCalls.empty() || map.biosCalls.back().place != call.place) {
                map.biosCalls.push_back(call);
            }
        }
        NameStubs();
    }

    // Whether an instruction of a stub does nothing but set up its call:
    // a NOP, a number or vector loaded into $a0, $t1 or $t2, or the return
    // after a SYSCALL.
    bool StubSetUp(std::uint32_t address) const
    {
        Decoded instruction;
        if (!Clean(address, instruction)) {
            return false;
        }
        const kit::Facts& facts = instruction.row->facts;
        const std::uint32_t word = instruction.word;
        const std::uint32_t rs = (word >> 21) & 0x1F;
        const std::uint32_t rt = (word >> 16) & 0x1F;
        // ADDIU r, $zero, n
        const bool loadsNumber = AddsImmediate(facts) && rs == 0 &&
                                 (rt == kArgument0 || rt == kBiosNumber || rt == kBiosAddress);
        return facts.group == InstructionGroup::Nop || loadsNumber ||
               R3000Tables::FlowOf(*instruction.row, word) == Flow::Return;
    }

    // A function that is only a call of a named BIOS function, and that no
    // symbol names, is named after it; the first such stub of each name, and
    // none that a symbol's name would clash with.
    void NameStubs()
    {
        std::unordered_set<std::string_view> taken;
        bool symbolsRead = false;
        for (Function& function : map.functions) {
            if (function.fromSymbol) {
                continue;
            }
            const BiosCall* stubCall = nullptr;
            bool stub = true;
            for (std::uint32_t pc = function.start; pc < function.end && stub; pc += 4) {
                const BiosCall* call = map.BiosCallAt(pc);
                Decoded instruction;
                if (call != nullptr && stubCall == nullptr && Clean(pc, instruction) &&
                    instruction.row->facts.flow != Flow::IndirectCall && instruction.row->facts.flow != Flow::Call) {
                    stubCall = call;
                } else {
                    stub = StubSetUp(pc);
                }
            }
            if (!stub || stubCall == nullptr || stubCall->name.empty() ||
                taken.contains(stubCall->name)) {
                continue;
            }
            if (!symbolsRead && input.symbols != nullptr) {
                for (const Symbol symbol : input.symbols->Symbols(0, 0xFFFFFFFF)) {
                    taken.insert(symbol.name);
                }
                symbolsRead = true;
                if (taken.contains(stubCall->name)) {
                    continue;
                }
            }
            function.biosName = stubCall->name;
            taken.insert(stubCall->name);
        }
    }

    static bool Printable(std::uint8_t byte) { return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n'; }

    // NUL-terminated printable runs in data that something references.
    void FindStrings(const std::vector<Reference>& kept)
    {
        for (const Reference& reference : kept) {
            const std::uint32_t start = reference.target;
            if (Has(start, kCode | kTableEntry | kString | kStringBody)) {
                continue;
            }
            // A word of data that holds an address is a pointer, though its
            // bytes may read as a short string.
            if (std::uint32_t word = 0; start % 4 == 0 && ReadWord(start, word) && InImage(word)) {
                continue;
            }
            const auto bytes = input.config.image.BytesAt(range.Start() + Index(start), map.size - Index(start));
            std::size_t length = 0;
            while (length < bytes.size() && Printable(bytes[length])) {
                ++length;
            }
            if (length == 0 || length >= bytes.size() || bytes[length] != 0) {
                continue;
            }
            std::size_t end = length + 1;
            while (end < bytes.size() && (start + end) % 4 != 0 && bytes[end] == 0) {
                ++end;
            }
            bool clear = true;
            for (std::size_t i = 0; i < end && clear; ++i) {
                const std::uint8_t mark = map.marks[Index(start) + i];
                clear = (mark & (kCode | kTableEntry | kString | kStringBody)) == 0 && (i == 0 || (mark & kLabel) == 0);
            }
            if (!clear) {
                continue;
            }
            Set(start, kString);
            for (std::size_t i = 1; i < end; ++i) {
                Set(start + static_cast<std::uint32_t>(i), kStringBody);
            }
            map.dataItems.push_back({start, static_cast<std::uint32_t>(end), ItemKind::String, DataWidth::Byte});
        }
        std::sort(map.dataItems.begin(), map.dataItems.end(),
                  [](const DataItem& a, const DataItem& b) { return a.address < b.address; });
    }

    // Whether the width bytes at index are all plain data with no label past the first.
    bool PlainData(std::uint32_t index, std::uint32_t width) const
    {
        if (index + width > map.size) {
            return false;
        }
        for (std::uint32_t i = 0; i < width; ++i) {
            const std::uint8_t mark = map.marks[index + i];
            if ((mark & (kCode | kTableEntry | kString | kStringBody)) != 0 || (i > 0 && (mark & kLabel) != 0)) {
                return false;
            }
        }
        return true;
    }

    void MakeDataItems(std::vector<Reference>& kept)
    {
        // Mostly a word an item where no code is: grown only when data
        // is made of halves and bytes.
        std::uint32_t codeWords = 0;
        for (std::uint32_t index = 0; index < map.size; index += 4) {
            codeWords += (map.marks[index] & kCode) != 0 ? 1 : 0;
        }
        std::vector<DataItem> items;
        items.reserve(map.dataItems.size() + (map.size / 4 - codeWords) + 16);
        std::size_t strings = 0;
        for (std::uint32_t index = 0; index < map.size;) {
            const std::uint8_t mark = map.marks[index];
            const std::uint32_t address = map.first + index;
            if ((mark & kCode) != 0) {
                index += 4;
                continue;
            }
            if ((mark & kString) != 0) {
                while (strings < map.dataItems.size() && map.dataItems[strings].address != address) {
                    ++strings;
                }
                if (strings < map.dataItems.size()) {
                    items.push_back(map.dataItems[strings]);
                    index += map.dataItems[strings].size;
                    continue;
                }
            }
            if ((mark & kTableEntry) != 0) {
                std::uint32_t entry = 0;
                ReadWord(address, entry);
                items.push_back({address, 4, ItemKind::JumpTable, DataWidth::Word});
                kept.push_back({address, entry, RefPart::Whole, 0});
                index += 4;
                continue;
            }
            // Most data is words no mark but a label at its start touches.
            const bool plainWord = address % 4 == 0 && index + 4 <= map.size &&
                                   ((mark & ~kLabel) | map.marks[index + 1] | map.marks[index + 2] |
                                    map.marks[index + 3]) == 0;
            if (plainWord || (address % 4 == 0 && PlainData(index, 4))) {
                std::uint32_t value = 0;
                ReadWord(address, value);
                if (Labelable(value) && (Has(value, kLabel) || !Has(value, kCode))) {
                    kept.push_back({address, value, RefPart::Whole, 0});
                    Set(value, kLabel);
                }
                items.push_back({address, 4, ItemKind::Data, DataWidth::Word});
                index += 4;
            } else if (address % 2 == 0 && PlainData(index, 2)) {
                items.push_back({address, 2, ItemKind::Data, DataWidth::Half});
                index += 2;
            } else {
                items.push_back({address, 1, ItemKind::Data, DataWidth::Byte});
                index += 1;
            }
        }
        map.dataItems = std::move(items);
    }

    const AnalysisInput& input;
    const Range& range;
    const RunConfig config;
    const R3000 decoder;
    const bool playStation;  // the machine names its I/O ports and kernel calls
    ProgramMap map;
    std::vector<std::uint32_t> pending;
    std::vector<Reference> references;
    std::vector<MachineAddress> machineAddresses;
    std::vector<BiosCall> biosCalls;
    std::unordered_map<std::uint32_t, State> blockStates;
    std::vector<std::uint32_t> work;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> aliases;
    std::vector<std::pair<std::int32_t, Value>> slots;
    std::span<const std::uint8_t> bytes;  // the image's bytes from the map's first address
    mutable ZeroedArray<const kit::Row*> decoded;  // for each instruction place, its row once decoded
    ZeroedArray<std::uint32_t> walkedAt;  // for each instruction place, the last function whose blocks start there
    std::uint32_t serial = 0;
    std::vector<std::uint32_t> pointers;  // the indexes of the words whose value is an instruction place
    bool pointersFound = false;
    std::vector<bool> refused;  // a word for each instruction place: no function starts there
    bool slotsChanged = false;
    bool restart = false;
    Pass pass = Pass::Discover;
    // With the machine's I/O names: the facts of each function walked, by
    // its start, and of the one whose blocks are walked the last time.
    std::vector<FunctionFacts> facts;
    std::unordered_map<std::uint32_t, std::uint32_t> factsIndex;
    FunctionFacts* current = nullptr;
    std::vector<bool> followedInto;  // a word for each instruction place: a branch or a jump reaches it
    // Each function's values at entry, met from the calls and jumps to it.
    enum class Met : std::uint8_t { Nothing, Values, Unknown };
    std::vector<Met> met;
    // By the function's index, where Met::Values: the registers known at
    // its entry (mostly one or two), each with its value.
    std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint8_t, Value>>> entryValues;
    std::vector<std::uint32_t> entryQueue;
    std::vector<bool> entryQueued;
    std::vector<std::uint32_t> givenAt;  // the calls the function walked gave their values at
    std::vector<std::uint32_t> nameWalks;       // for each of machineAddresses, the walk that named it
    std::vector<std::uint32_t> walkOwners;      // for each walk, the index of the function walked
    std::vector<std::uint32_t> lastWalks;       // for each function, its last walk
    std::uint32_t nameWalk = 0;                 // the walk naming now
    // Each write of $s0-$s7 or $fp: its place, word, function, register
    // and whether it comes at the start of its function, before any call
    // or store.
    struct BaseWrite {
        std::uint32_t place;
        std::uint32_t word;
        std::uint32_t function;
        std::uint8_t reg;
        bool early;
    };
    std::vector<BaseWrite> baseWrites;
    std::uint32_t programEntry = 0;
    std::uint32_t programBases = 0;  // the registers the program keeps an I/O base in throughout
    State baseValues{};
    std::vector<std::uint32_t> madeAddresses;  // addresses of the image a LUI and its low half make
    std::vector<std::uint32_t> foundApart;     // functions found by a pointer in data or after code, not by a call
    ZeroedArray<std::uint8_t> walkers;  // for each instruction place, the functions whose walks reach it
};

ProgramMap AnalyzeProgram(const AnalysisInput& input)
{
    return MapBuilder(input).Build();
}

}  // namespace VEDURIZEDUDIVOZIVO
