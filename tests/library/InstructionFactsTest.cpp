/*
 * Checks the facts a decoder table row carries for an instruction word: group, flow, delay slot,
 * link, registers written and read, pair half, memory access, width and signedness. Words are
 * walked through the R3000 complete and PlayStation tables and the Jaguar GPU and DSP groups, and
 * each row found is compared field by field with the expected case. The R3000 flow comes from
 * FlowOf, which looks at the row and the word, while the Jaguar flow is read straight from the
 * facts. Static asserts then check, at compile time, that the tables' soundness check refuses rows
 * whose facts contradict their operands.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jagrisc/JagRISCTable.h"
#include "r3000/R3000Tables.h"

using namespace VEDURIZEDUDIVOZIVO;
using G = InstructionGroup;

namespace {

// What the manuals say a word does, field by field. Registers are given as
// the family's codes.
struct Expected {
    // Assembly text of the word; it only names a failing case in the trace.
    const char* what;
    std::uint32_t word;
    G group;
    Flow flow;
    bool delaySlot;
    // The register code the instruction links into, or 0 when it links none.
    std::uint8_t link;
    // Compared against the facts' register lists after zero codes are dropped, in the order the
    // row lists them.
    std::vector<std::uint8_t> writes;
    std::vector<std::uint8_t> reads;
    // The defaulted tail lets most cases stop after the register lists. A case names pair, access,
    // width and signedness only when they differ from these defaults.
    PairPart pair = PairPart::None;
    Access access = Access::None;
    // Bytes a load or store moves, or 0 when the instruction makes no access.
    unsigned width = 0;
    bool signedLoad = false;
};

// Keeps the nonzero codes of a register list in order, so unused slots coded 0 play no part in
// comparisons.
std::vector<std::uint8_t> Listed(const kit::Registers& registers)
{
    std::vector<std::uint8_t> codes;
    for (const std::uint8_t code : registers) {
        if (code != 0) {
            codes.push_back(code);
        }
    }
    return codes;
}

// The flow is passed in separately because the two families obtain it differently.
void ExpectFacts(const Expected& e, const kit::Row& row, Flow flow)
{
    SCOPED_TRACE(std::string(e.what) + " " + std::string(row.mnemonic));
    const kit::Facts& f = row.facts;
    EXPECT_EQ(f.group, e.group);
    EXPECT_EQ(flow, e.flow);
    EXPECT_EQ(f.delaySlot, e.delaySlot);
    EXPECT_EQ(f.link, e.link);
    EXPECT_EQ(Listed(f.writes), e.writes);
    EXPECT_EQ(Listed(f.reads), e.reads);
    EXPECT_EQ(f.pair, e.pair);
    EXPECT_EQ(f.access, e.access);
    EXPECT_EQ(f.width, e.width);
    EXPECT_EQ(f.signedLoad, e.signedLoad);
}

}  // namespace

TEST(InstructionFacts, R3000WordsDoWhatTheManualSays)
{
    using namespace R3000Tables;
    // jr $ra and jr $t9 expect different flows, Return and IndirectJump, so the flow depends on
    // the register named in the word and not only on the row.
    const std::vector<Expected> cases{
        {"jal 0x80010000", 0x0C004000, G::Call, Flow::Call, true, Ra, {Ra}, {}},
        {"jr $ra", 0x03E00008, G::Jump, Flow::Return, true, 0, {}, {Rs}},
        {"jr $t9", 0x03200008, G::Jump, Flow::IndirectJump, true, 0, {}, {Rs}},
        {"jalr $ra, $t9", 0x0320F809, G::Call, Flow::IndirectCall, true, Rd, {Rd}, {Rs}},
        {"j", 0x08004000, G::Jump, Flow::Jump, true, 0, {}, {}},
        {"beq $a0, $a1", 0x10850004, G::Branch, Flow::Branch, true, 0, {}, {Rs, Rt}},
        {"bltzal $a0", 0x04900003, G::Call, Flow::Call, true, Ra, {Ra}, {Rs}},
        {"bgezal $a0", 0x04910003, G::Call, Flow::Call, true, Ra, {Ra}, {Rs}},
        {"bc2t", 0x49010003, G::Branch, Flow::Branch, true, 0, {}, {}},
        {"syscall", 0x0000000C, G::SystemCall, Flow::Trap, false, 0, {}, {}},
        {"break", 0x0000000D, G::Breakpoint, Flow::Trap, false, 0, {}, {}},
        {"lui $at, 0x1f80", 0x3C011F80, G::Move, Flow::None, false, 0, {Rt}, {}, PairPart::High},
        {"addiu $a0, $a0, 4", 0x24840004, G::Arithmetic, Flow::None, false, 0, {Rt}, {Rs}, PairPart::Low},
        {"ori $a0, $a0, 4", 0x34840004, G::Logic, Flow::None, false, 0, {Rt}, {Rs}, PairPart::Low},
        {"andi $a0, $a0, 4", 0x30840004, G::Logic, Flow::None, false, 0, {Rt}, {Rs}},
        {"lw $t0, 8($sp)", 0x8FA80008, G::Load, Flow::None, false, 0, {Rt}, {Rs}, PairPart::Low, Access::Load, 4},
        {"lb $a0, 0($a1)", 0x80A40000, G::Load, Flow::None, false, 0, {Rt}, {Rs}, PairPart::Low, Access::Load, 1, true},
        {"lhu $a0, 0($a1)", 0x94A40000, G::Load, Flow::None, false, 0, {Rt}, {Rs}, PairPart::Low, Access::Load, 2},
        {"lwl $a0, 3($a1)", 0x88A40003, G::Load, Flow::None, false, 0, {Rt}, {Rs, Rt}, PairPart::Low, Access::Load, 4},
        {"sb $a1, 0($a0)", 0xA0850000, G::Store, Flow::None, false, 0, {}, {Rs, Rt}, PairPart::Low, Access::Store, 1},
        {"sw $ra, 20($sp)", 0xAFBF0014, G::Store, Flow::None, false, 0, {}, {Rs, Rt}, PairPart::Low, Access::Store, 4},
        {"mult $a0, $a1", 0x00850018, G::Multiply, Flow::None, false, 0, {Hi, Lo}, {Rs, Rt}},
        {"divu $a0, $a1", 0x0085001B, G::Divide, Flow::None, false, 0, {Hi, Lo}, {Rs, Rt}},
        {"mflo $v0", 0x00001012, G::Move, Flow::None, false, 0, {Rd}, {Lo}},
        {"mthi $a0", 0x00800011, G::Move, Flow::None, false, 0, {Hi}, {Rs}},
        {"addu $v0, $a0, $a1", 0x00851021, G::Arithmetic, Flow::None, false, 0, {Rd}, {Rs, Rt}},
        {"sllv $v0, $a1, $a0", 0x00851004, G::Shift, Flow::None, false, 0, {Rd}, {Rt, Rs}},
        {"mfc0 $k0, $14", 0x401A7000, G::CopMove, Flow::None, false, 0, {Rt}, {Cop0Name}},
        {"mtc1 $a0, $f2", 0x44841000, G::CopMove, Flow::None, false, 0, {CopRd}, {Rt}},
        {"lwc1 $f2, 0($a0)", 0xC4820000, G::Load, Flow::None, false, 0, {Ft}, {Rs}, PairPart::Low, Access::Load, 4},
        {"rfe", 0x42000010, G::System, Flow::None, false, 0, {}, {}},
        {"opcode 63: reserved", 0xFC000000, G::None, Flow::Trap, false, 0, {}, {}},
    };
    for (const Expected& e : cases) {
        // Walk follows the groups from kComplete down to the leaf row the word selects. The row is
        // dereferenced directly, so every case word must reach a row.
        const kit::Row& row = *kit::Walk(kComplete, e.word).row;
        // FlowOf reads the word as well as the row, which is what separates a return from other
        // register jumps.
        ExpectFacts(e, row, FlowOf(row, e.word));
    }

    // With the PlayStation's names coprocessor 2 is the GTE.
    const std::vector<Expected> playStation{
        {"mtc2 $a0, $9", 0x48844800, G::CopMove, Flow::None, false, 0, {GteDataRd}, {Rt}},
        {"cfc2 $a0, $31", 0x4844F800, G::CopMove, Flow::None, false, 0, {Rt}, {GteControlRd}},
        {"lwc2 $0, 0($a0)", 0xC8800000, G::Load, Flow::None, false, 0, {GteDataRt}, {Rs}, PairPart::Low, Access::Load, 4},
        {"swc2 $7, 4($a0)", 0xE8870004, G::Store, Flow::None, false, 0, {}, {Rs, GteDataRt}, PairPart::Low,
         Access::Store, 4},
        {"rtps", 0x4A180001, G::GteCommand, Flow::None, false, 0, {}, {}},
        {"nclip", 0x4B400006, G::GteCommand, Flow::None, false, 0, {}, {}},
    };
    // The same checks through kPlayStation. There, coprocessor 2 moves, loads and stores name GTE
    // data or control registers, and GTE commands get their own group.
    for (const Expected& e : playStation) {
        const kit::Row& row = *kit::Walk(kPlayStation, e.word).row;
        ExpectFacts(e, row, FlowOf(row, e.word));
    }

    // Only MIPS I is plain to an R3000 assembler.
    EXPECT_EQ(kit::Walk(kComplete, 0x04830003).row->facts.isa, Isa::Mips2);   // bgezl
    EXPECT_EQ(kit::Walk(kComplete, 0x40047001).row->facts.isa, Isa::Mips32);  // mfc0 with a select
    // The same mfc0 $k0, $14 word as in the case list, with no select field, stays in the base
    // set.
    EXPECT_EQ(kit::Walk(kComplete, 0x401A7000).row->facts.isa, Isa::Base);
}

TEST(InstructionFacts, JaguarWordsDoWhatTheManualSays)
{
    using namespace jagrisc;
    // Packs the opcode above bit 10, Rm into bits 5 to 9 and Rn into bits 0 to 4. For example,
    // word(52, 3, 0) is 0xd000 | 0x60 = 0xd060.
    const auto word = [](unsigned opcode, unsigned rm, unsigned rn) { return (opcode << 10) | (rm << 5) | rn; };
    // Indexed loads read R14 or R15 besides Rm, stores read the register stored as well as the
    // address, and storep moves eight bytes.
    const std::vector<Expected> cases{
        {"jump t, (r3)", word(52, 3, 0), G::Jump, Flow::IndirectJump, true, 0, {}, {Rm}},
        {"jr ne, label", word(53, 4, 1), G::Branch, Flow::Branch, true, 0, {}, {}},
        {"movei #$f03000, r1", word(38, 0, 1), G::Move, Flow::None, false, 0, {Rn}, {}, PairPart::Whole},
        {"load (r14+2), r5", word(43, 2, 5), G::Load, Flow::None, false, 0, {Rn}, {R14}, PairPart::None, Access::Load, 4},
        {"load (r15+r2), r5", word(59, 2, 5), G::Load, Flow::None, false, 0, {Rn}, {R15, Rm}, PairPart::None,
         Access::Load, 4},
        {"loadb (r2), r3", word(39, 2, 3), G::Load, Flow::None, false, 0, {Rn}, {Rm}, PairPart::None, Access::Load, 1},
        {"store r5, (r14+2)", word(49, 2, 5), G::Store, Flow::None, false, 0, {}, {R14, Rn}, PairPart::None,
         Access::Store, 4},
        {"storew r3, (r2)", word(46, 2, 3), G::Store, Flow::None, false, 0, {}, {Rm, Rn}, PairPart::None, Access::Store, 2},
        {"storep r3, (r2)", word(48, 2, 3), G::Store, Flow::None, false, 0, {}, {Rm, Rn}, PairPart::None, Access::Store, 8},
        {"add r1, r2", word(0, 1, 2), G::Arithmetic, Flow::None, false, 0, {Rn}, {Rm, Rn}},
        {"cmp r1, r2", word(30, 1, 2), G::Compare, Flow::None, false, 0, {}, {Rm, Rn}},
        {"nop", word(57, 0, 0), G::Nop, Flow::None, false, 0, {}, {}},
    };
    for (const Expected& e : cases) {
        const kit::Row& row = *kit::Walk(kGpuGroup, e.word).row;
        // Jaguar rows keep their flow in the facts, so no word is needed to derive it.
        ExpectFacts(e, row, row.facts.flow);
    }
    // Both the register jump and the relative jump report Condition as their condition fact.
    EXPECT_EQ(kit::Walk(kGpuGroup, word(52, 3, 0)).row->facts.condition, Condition);
    EXPECT_EQ(kit::Walk(kGpuGroup, word(53, 3, 0)).row->facts.condition, Condition);
    // movei's row spans six bytes: its two-byte word plus four more for the immediate.
    EXPECT_EQ(kit::Walk(kGpuGroup, word(38, 0, 1)).row->size, 6);
    // The DSP's opcode 48 mirrors a register where the GPU stores a phrase.
    EXPECT_EQ(kit::Walk(kDspGroup, word(48, 0, 3)).row->facts.group, G::Logic);
    // On the DSP the same word makes no memory access.
    EXPECT_EQ(kit::Walk(kDspGroup, word(48, 0, 3)).row->facts.access, Access::None);
}

// The tables' own checks refuse rows whose facts contradict each other or
// their operands.
namespace {
using namespace R3000Tables;
// Attaches the facts to the row, completes the row through Finished and asks FactsAreSound. Being
// constexpr, it can run inside the static asserts below.
constexpr bool Sound(const kit::Facts& facts, const kit::Row& row)
{
    return kit::FactsAreSound<Traits>(kit::Finished<Traits>(kit::With(facts, row)));
}
// The one row accepted: a branch that reads Rs and has a BranchLabel operand to go to.
static_assert(Sound(Does(G::Branch, {}, {Rs}).Goes(Flow::Branch), {"B", {Rs, BranchLabel}}));
static_assert(!Sound(Does(G::Branch, {}, {Rs}).Goes(Flow::Branch), {"B", {Rs}}));            // a branch without a target
static_assert(!Sound(Does(G::Arithmetic, {Rt}, {Rs}), {"B", {Rs, BranchLabel}}));              // a target it never goes to
static_assert(!Sound(Does(G::Call, {Ra}).Goes(Flow::Call), {"J", {JumpLabel}}));                // a call that links nothing
static_assert(!Sound(Does(G::Arithmetic, {Ra}).Links(Ra), {"A", {}}));                         // a link without a call
static_assert(!Sound(Does(G::Load, {Rt}, {Rs}).Loads(4), {"L", {Rt, Imm}}));                  // a load without memory
static_assert(!Sound(Does(G::Load, {}, {Rs}).Loads(4), {"L", {Rt, Mem}}));                     // a load that writes nothing
static_assert(!Sound(Does(G::Store, {}, {Rs, Rt}), {"S", {Rt, Mem}}));                         // a store of no width
static_assert(!Sound(Does(G::Move).Pairs(PairPart::High), {"L", {Rt, Imm}}));                  // a high half that writes nothing
}  // namespace
