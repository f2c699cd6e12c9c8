// The map of a Jaguar GPU or DSP program: flow from the entries over JR and
// JUMP, their conditions and delay slots, JUMP (Rn) through a register whose
// value a MOVEI, MOVEQ, MOVE or quick add made known; where ways join, a
// register keeps a value only where all of them bring the same, walked again
// until nothing changes; then what no flow reaches. Jaguar programs in local
// RAM are mostly code, so words the flow misses stay code when they decode
// cleanly, unless they are plainly data: zeros, long words holding an
// address inside the program, text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ProgramMap.h"
#include "isa/TableKit.h"
#include "names/SymbolTable.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using namespace map_marks;

constexpr unsigned kRegisters = 32;
constexpr std::uint8_t kAlways = 0;
// How many words back a new join looks for the join its straight run
// started at.
constexpr std::uint32_t kJoinReach = 4096;

// What a register is known to hold where an instruction runs.
struct Known {
    std::uint32_t value = 0;
    bool known = false;
};
using State = std::array<Known, kRegisters>;

// The general register operand the row writes or reads last: Rn.
int LastRegister(const OperandList& operands)
{
    int found = -1;
    for (const Operand& operand : operands) {
        if (operand.kind == OperandKind::Register && operand.file == RegisterFile::General) {
            found = operand.number;
        }
    }
    return found;
}

int FirstRegister(const OperandList& operands)
{
    for (const Operand& operand : operands) {
        if (operand.kind == OperandKind::Register && operand.file == RegisterFile::General) {
            return operand.number;
        }
    }
    return -1;
}

std::int64_t FirstImmediate(const OperandList& operands)
{
    for (const Operand& operand : operands) {
        if (operand.kind == OperandKind::Immediate) {
            return operand.value;
        }
    }
    return 0;
}

}  // namespace

class JagRISCMapBuilder {
public:
    explicit JagRISCMapBuilder(const AnalysisInput& input) : input(input), range(input.config.range)
    {
        map.first = range.AddressOf(range.Start());
        map.size = range.Empty() ? 0 : static_cast<std::uint32_t>(range.End() - range.Start());
        map.marks.assign(map.size, 0);
        map.codeSizes.assign(map.size, 0);
        map.shortNames = true;
    }

    ProgramMap Build()
    {
        if (map.size < 2) {
            return std::move(map);
        }
        for (const std::uint32_t entry : input.entries) {
            AddRoutine(entry, State{});
        }
        if (pending.empty()) {
            AddRoutine(map.first, State{});
        }
        Descend();
        FillUnreached();
        Finish();
        return std::move(map);
    }

private:
    struct Work {
        std::uint32_t address;
        State state;
        bool again;  // walk on even where the state brings nothing new
    };

    bool InImage(std::uint32_t address) const { return map.InImage(address); }
    std::uint32_t Index(std::uint32_t address) const { return address - map.first; }
    bool Has(std::uint32_t address, std::uint8_t mark) const
    {
        return InImage(address) && (map.marks[Index(address)] & mark) != 0;
    }
    void Set(std::uint32_t address, std::uint8_t mark) { map.marks[Index(address)] |= mark; }

    // An instruction may start at an even address inside the image.
    bool InstructionPlace(std::uint32_t address) const { return InImage(address) && (address & 1) == 0; }

    // The instruction at address when an assembler makes it: decoded whole,
    // no stray bits.
    bool Clean(std::uint32_t address, Instruction& instruction) const
    {
        if (!InstructionPlace(address)) {
            return false;
        }
        instruction = input.decoder.Decode(range.Start() + Index(address));
        if (instruction.Incomplete() || instruction.row == nullptr || instruction.row->Undecoded()) {
            return false;
        }
        const kit::Row& row = *instruction.row;
        return row.facts.group != InstructionGroup::None && Index(address) + instruction.size <= map.size &&
               (instruction.word & ~instruction.meaningfulBits) == 0 &&
               (instruction.word & row.fixedMask) == row.fixedValue;
    }

    bool FreeFor(std::uint32_t address, std::uint32_t size) const
    {
        for (std::uint32_t i = 0; i < size; ++i) {
            if (Has(address + i, kCode)) {
                return false;
            }
        }
        return true;
    }

    void MarkCode(std::uint32_t address, const Instruction& instruction)
    {
        for (std::uint32_t i = 0; i < instruction.size; ++i) {
            Set(address + i, kCode);
        }
        map.codeSizes[Index(address)] = static_cast<std::uint8_t>(instruction.size);
    }

    void AddRoutine(std::uint32_t address, const State& state)
    {
        if (!InstructionPlace(address)) {
            return;
        }
        if (!Has(address, kFunction)) {
            Set(address, kFunction | kLabel);
            routines.push_back(address);
        }
        MarkJoin(address);
        pending.push_back({address, state, false});
    }

    void AddLabel(std::uint32_t address, const State& state)
    {
        if (!InstructionPlace(address)) {
            return;
        }
        Set(address, kLabel);
        MarkJoin(address);
        pending.push_back({address, state, false});
    }

    // A place more than one way leads to: what a register holds there is
    // known only where every way brings the same value. A place walked
    // before as the middle of a straight run also has that run's own way in,
    // which the run walked again from the join before it brings; where that
    // join lies too far back, the place knows no register's value.
    void MarkJoin(std::uint32_t address)
    {
        if (Has(address, kBlock)) {
            return;
        }
        Set(address, kBlock);
        if (!Has(address, kCode)) {
            return;
        }
        std::uint32_t before = address;
        for (std::uint32_t step = 0; step < kJoinReach && before - map.first >= 2 && Has(before - 2, kCode); ++step) {
            before -= 2;
            if (Has(before, kBlock) && map.codeSizes[Index(before)] != 0) {
                if (const auto known = joins.find(before); known != joins.end()) {
                    pending.push_back({before, known->second, true});
                }
                return;
            }
        }
        joins.try_emplace(address, State{});
    }

    // Whether a walk goes on at address, where the registers hold state:
    // at a join, what every way in so far agrees on, and only when that has
    // changed (or the walk must go on: again). A join only ever forgets
    // values, so each is walked on from at most once per register and once
    // more: the walks end.
    bool Arrive(std::uint32_t address, State& state, bool again)
    {
        if (!InstructionPlace(address) || (Has(address, kCode) && map.codeSizes[Index(address)] == 0)) {
            return false;
        }
        if (!Has(address, kBlock)) {
            return true;
        }
        const auto [at, fresh] = joins.try_emplace(address, state);
        if (fresh) {
            return true;
        }
        bool changed = false;
        for (unsigned r = 0; r < kRegisters; ++r) {
            Known& held = at->second[r];
            if (held.known && (!state[r].known || state[r].value != held.value)) {
                held = Known{};
                changed = true;
            }
        }
        state = at->second;
        return changed || again;
    }

    // The instruction at address for a walk: one walked before, or a clean
    // one on bytes no other instruction holds.
    bool Decoded(std::uint32_t address, Instruction& instruction) const
    {
        if (Has(address, kCode)) {
            instruction = input.decoder.Decode(range.Start() + Index(address));
            return true;
        }
        return Clean(address, instruction) && FreeFor(address, instruction.size);
    }

    void Descend()
    {
        while (!pending.empty()) {
            Work work = std::move(pending.back());
            pending.pop_back();
            Walk(work.address, work.state, work.again);
        }
    }

    // What the instruction leaves in its register.
    void Apply(State& state, const Instruction& instruction, const OperandList& operands) const
    {
        const kit::Facts& facts = instruction.row->facts;
        if (facts.writes[0] == 0) {
            return;
        }
        const int target = LastRegister(operands);
        if (target < 0 || target >= static_cast<int>(kRegisters)) {
            return;
        }
        Known result;
        const Known before = state[static_cast<unsigned>(target)];
        const auto quick = [&operands] { return static_cast<std::uint32_t>(FirstImmediate(operands)); };
        if (facts.pair == PairPart::Whole) {
            result = {instruction.immediate, true};
        } else {
            switch (facts.result) {
            case Result::Immediate: result = {quick(), true}; break;
            case Result::Copy:
                if (const int from = FirstRegister(operands); from >= 0 && from != target) {
                    result = state[static_cast<unsigned>(from)];
                }
                break;
            case Result::OwnAddress: result = {instruction.address, true}; break;
            case Result::AddImmediate: result = {before.value + quick(), before.known}; break;
            case Result::SubtractImmediate: result = {before.value - quick(), before.known}; break;
            case Result::Unknown: break;
            }
        }
        state[static_cast<unsigned>(target)] = result;
    }

    static std::uint8_t ConditionOf(const OperandList& operands)
    {
        for (const Operand& operand : operands) {
            if (operand.kind == OperandKind::Condition) {
                return static_cast<std::uint8_t>(operand.value);
            }
        }
        return kAlways;
    }

    static int JumpRegister(const OperandList& operands)
    {
        for (const Operand& operand : operands) {
            if (operand.kind == OperandKind::Memory) {
                return operand.number;
            }
        }
        return -1;
    }

    // A MOVEI whose value lies in the program names that place.
    void NoteValue(std::uint32_t place, const Instruction& instruction)
    {
        if (instruction.row->facts.pair != PairPart::Whole || !InImage(instruction.immediate)) {
            return;
        }
        values.push_back({place, instruction.immediate});
    }

    // The register a load or store at place reaches memory through, with
    // what it holds there, and the displacement added to it; false for any
    // other instruction.
    static bool Reaches(const Instruction& instruction, const OperandList& operands, const State& state,
                        Known& base, std::uint32_t& displacement)
    {
        if (instruction.row->facts.access == Access::None) {
            return false;
        }
        for (const Operand& operand : operands) {
            if (operand.kind == OperandKind::Memory && operand.number < kRegisters &&
                operand.shape != MemoryShape::IndexedRegister) {
                base = state[operand.number];
                displacement = static_cast<std::uint32_t>(operand.value);
                return true;
            }
        }
        return false;
    }

    // A load or store through a register holding an address outside the
    // program: a register of the machine, which the listing may name.
    void Record(std::uint32_t place, std::uint32_t base, std::uint32_t displacement, bool loads)
    {
        const std::uint32_t address = base + displacement;
        if (!InImage(address)) {
            map.machineAddresses.push_back({place, address, RefPart::Whole, base, loads});
        }
    }

    // A load or store on the flow's walks: every walk that passes the place
    // brings what its way in holds, and the place keeps the address only
    // where all agree.
    void NoteAccess(std::uint32_t place, const Instruction& instruction, const OperandList& operands,
                    const State& state)
    {
        Known base;
        std::uint32_t displacement = 0;
        if (!Reaches(instruction, operands, state, base, displacement)) {
            return;
        }
        const bool loads = instruction.row->facts.access == Access::Load;
        const auto [at, fresh] = accesses.try_emplace(place, Reached{base, displacement, loads});
        Known& seen = at->second.base;
        if (!fresh && seen.known && (!base.known || base.value != seen.value)) {
            seen = Known{};
        }
    }

    // Marks the instruction at address as code, the first time a walk
    // meets it.
    void Take(std::uint32_t address, const Instruction& instruction)
    {
        if (!Has(address, kCode)) {
            MarkCode(address, instruction);
            NoteValue(address, instruction);
        }
    }

    // A straight run from address with the registers holding state, to
    // where the flow leaves it, or to a join that what the run brings does
    // not change.
    void Walk(std::uint32_t address, State state, bool again)
    {
        Instruction instruction;
        while (Arrive(address, state, again) && Decoded(address, instruction)) {
            again = false;
            Take(address, instruction);
            const OperandList operands = input.decoder.Operands(instruction);
            const kit::Facts& facts = instruction.row->facts;
            const std::uint32_t next = address + instruction.size;
            NoteAccess(address, instruction, operands, state);
            if (facts.flow != Flow::Branch && facts.flow != Flow::IndirectJump) {
                Apply(state, instruction, operands);
                address = next;
                continue;
            }
            // The flow takes effect after the delay slot; the register a JUMP
            // goes through is read before it.
            Known through;
            if (facts.flow == Flow::IndirectJump) {
                const int reg = JumpRegister(operands);
                if (reg >= 0 && reg < static_cast<int>(kRegisters)) {
                    through = state[static_cast<unsigned>(reg)];
                }
            }
            const bool always = ConditionOf(operands) == kAlways;
            Instruction slot;
            std::uint32_t after = next;
            if (Decoded(next, slot) && slot.row->facts.flow == Flow::None &&
                (!Has(next, kCode) || map.codeSizes[Index(next)] != 0)) {
                // A slot something also jumps to runs with what every way
                // in agrees on; its own run goes on past it when this jump
                // always leaves.
                if (Has(next, kBlock)) {
                    const auto known = joins.find(next);
                    State slotState = state;
                    if (Arrive(next, slotState, false) && always && known != joins.end()) {
                        pending.push_back({next, slotState, true});
                    }
                    state = slotState;
                }
                Take(next, slot);
                const OperandList slotOperands = input.decoder.Operands(slot);
                NoteAccess(next, slot, slotOperands, state);
                Apply(state, slot, slotOperands);
                after = next + slot.size;
            }
            if (facts.flow == Flow::Branch) {
                if (instruction.hasTarget) {
                    AddLabel(instruction.target, state);
                }
            } else if (through.known && InstructionPlace(through.value)) {
                jumps.push_back({address, through.value});
                AddRoutine(through.value, state);
            }
            if (always) {
                return;
            }
            // The slot also runs when the condition fails.
            address = after;
        }
    }

    // Whether the bytes at address are plainly data: a long word of zeros,
    // or one holding an address inside the program, or text.
    bool ReadLong(std::uint32_t address, std::uint32_t& value) const
    {
        if (!InImage(address) || Index(address) + 4 > map.size) {
            return false;
        }
        std::uint32_t word = 0;
        if (!input.config.image.Read32(range.Start() + Index(address), word, input.config.littleEndian)) {
            return false;
        }
        value = word;
        return true;
    }

    bool ReadHalf(std::uint32_t address, std::uint16_t& value) const
    {
        return InImage(address) && Index(address) + 2 <= map.size &&
               input.config.image.Read16(range.Start() + Index(address), value);
    }

    // The bytes of plain data at address, 0 where there is none: a long
    // word at a long's place that is zero in its upper half (a count, a
    // flag, a buffer) or holds an address inside the program, a word of
    // zeros elsewhere, or four bytes of text.
    std::uint32_t PlainData(std::uint32_t address) const
    {
        std::uint16_t half = 0;
        if (!ReadHalf(address, half)) {
            return 2;
        }
        std::uint32_t value = 0;
        const bool whole = ReadLong(address, value);
        if ((address & 3) == 0 && whole && (half == 0 || (InImage(value) && (value & 1) == 0))) {
            return 4;
        }
        if (half == 0) {
            return 2;
        }
        return whole && Text(value) ? 4 : 0;
    }

    // Four letters, digits, spaces or marks of a sentence: text. Code
    // rarely spells such a word; its registers and values land on other
    // characters ($, (, ...).
    static bool Text(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto c = static_cast<char>((value >> shift) & 0xFF);
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (!letter && c != ' ' && c != '!' && c != '.' && c != '?') {
                return false;
            }
        }
        return true;
    }

    // The words the flow missed: code where they decode cleanly and are not
    // plainly data, in runs that end at the first word that is.
    void FillUnreached()
    {
        State linear{};
        std::uint32_t address = map.first;
        while (Index(address) + 2 <= map.size) {
            if (Has(address, kCode)) {
                address += 1;
                continue;
            }
            if ((address & 1) != 0) {
                ++address;
                continue;
            }
            Instruction instruction;
            const std::uint32_t data = PlainData(address);
            if (data == 0 && Clean(address, instruction) && FreeFor(address, instruction.size)) {
                // What a run of such code holds in its registers, from its
                // start and up to a place something jumps to.
                if (Has(address, kLabel)) {
                    linear = State{};
                }
                MarkCode(address, instruction);
                NoteValue(address, instruction);
                const OperandList operands = input.decoder.Operands(instruction);
                // One way leads here: what it brings is what the place holds.
                Known base;
                std::uint32_t displacement = 0;
                if (Reaches(instruction, operands, linear, base, displacement) && base.known) {
                    Record(address, base.value, displacement, instruction.row->facts.access == Access::Load);
                }
                Apply(linear, instruction, operands);
                address += instruction.size;
                continue;
            }
            linear = State{};
            // Data: its bytes up to the next code.
            std::uint32_t step = std::max<std::uint32_t>(data, 2);
            while (step > 2 && !FreeFor(address, step)) {
                step -= 2;
            }
            address += step;
        }
    }

    void Refer(std::uint32_t place, std::uint32_t target)
    {
        references.push_back({place, target, RefPart::Whole, 0});
    }

    // A name may stand where a line starts: an instruction's first byte, or
    // any byte of data.
    bool Labelable(std::uint32_t target) const
    {
        return InImage(target) && (!Has(target, kCode) || map.codeSizes[Index(target)] != 0);
    }

    void Finish()
    {
        // MOVEI values and JUMP targets inside the program.
        for (const auto& [place, target] : values) {
            if (Labelable(target)) {
                Set(target, kLabel);
                Refer(place, target);
            }
        }
        // Long words of data holding an address inside the program, at an
        // address the data lines step on.
        std::uint32_t address = map.first;
        while (Index(address) + 4 <= map.size) {
            std::uint32_t value = 0;
            if ((address & 3) == 0 && FreeFor(address, 4) && ReadLong(address, value) && value != 0 &&
                Labelable(value) && (value & 1) == 0) {
                Set(value, kLabel);
                Refer(address, value);
                pointers.push_back(address);
                address += 4;
                continue;
            }
            address += (address & 1) == 0 ? 2 : 1;
        }
        std::sort(references.begin(), references.end(),
                  [](const Reference& a, const Reference& b) { return a.place < b.place; });
        references.erase(std::unique(references.begin(), references.end(),
                                     [](const Reference& a, const Reference& b) { return a.place == b.place; }),
                         references.end());
        map.references = std::move(references);
        // Loads and stores that reach a register of the machine: an address
        // outside the program that every way to them agrees on.
        for (const auto& [place, seen] : accesses) {
            if (seen.base.known) {
                Record(place, seen.base.value, seen.displacement, seen.loads);
            }
        }
        std::sort(map.machineAddresses.begin(), map.machineAddresses.end(),
                  [](const MachineAddress& a, const MachineAddress& b) { return a.place < b.place; });
        MakeRoutines();
        MakeDataItems();
    }

    void MakeRoutines()
    {
        std::sort(routines.begin(), routines.end());
        routines.erase(std::unique(routines.begin(), routines.end()), routines.end());
        for (std::size_t i = 0; i < routines.size(); ++i) {
            const std::uint32_t start = routines[i];
            if (!Has(start, kCode)) {
                map.marks[Index(start)] &= static_cast<std::uint8_t>(~kFunction);
                continue;
            }
            // A routine runs to the next routine or the first byte of data.
            std::uint32_t end = start;
            const std::uint32_t limit = i + 1 < routines.size() ? routines[i + 1] : map.first + map.size;
            while (end != limit && Has(end, kCode)) {
                ++end;
            }
            const bool named = input.symbols != nullptr && input.symbols->Find(start).has_value();
            map.functions.push_back({start, end, named});
        }
    }

    void MakeDataItems()
    {
        std::size_t pointer = 0;
        std::uint32_t address = map.first;
        const std::uint32_t end = map.first + map.size;
        while (address != end) {
            if (Has(address, kCode)) {
                ++address;
                continue;
            }
            while (pointer < pointers.size() && pointers[pointer] < address) {
                ++pointer;
            }
            // The widest value that fits at this address before code or a
            // label.
            std::uint32_t width = 1;
            if ((address & 1) == 0) {
                width = 2;
                if ((address & 3) == 0) {
                    width = 4;
                }
            }
            while (width > 1) {
                bool fits = Index(address) + width <= map.size;
                for (std::uint32_t i = 1; fits && i < width; ++i) {
                    fits = !Has(address + i, kCode) && !Has(address + i, kLabel);
                }
                if (fits) {
                    break;
                }
                width /= 2;
            }
            map.dataItems.push_back({address, width, ItemKind::Data, static_cast<DataWidth>(width)});
            address += width;
        }
    }

    const AnalysisInput& input;
    const Range& range;
    ProgramMap map;
    std::vector<Work> pending;
    std::vector<std::uint32_t> routines;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> values;  // a MOVEI's place, its value
    std::vector<std::pair<std::uint32_t, std::uint32_t>> jumps;   // a JUMP's place, where it goes
    std::vector<std::uint32_t> pointers;
    std::vector<Reference> references;
    // What the registers hold where more than one way leads, by place.
    std::unordered_map<std::uint32_t, State> joins;
    // What the register each load or store reaches memory through holds,
    // by place.
    struct Reached {
        Known base;
        std::uint32_t displacement;
        bool loads;
    };
    std::unordered_map<std::uint32_t, Reached> accesses;
};

ProgramMap AnalyzeJagRISCProgram(const AnalysisInput& input)
{
    return JagRISCMapBuilder(input).Build();
}

}  // namespace VEDURIZEDUDIVOZIVO
