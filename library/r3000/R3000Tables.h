#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "isa/TableKit.h"

namespace VEDURIZEDUDIVOZIVO::R3000Tables {

using kit::ClassicTag;
using kit::Codes;
using kit::Does;
using kit::Entry;
using kit::Facts;
using kit::Group;
using kit::Into;
using kit::Named;
using kit::Reach;
using kit::Renamed;
using kit::Row;
using kit::Tagged;
using kit::Undecoded;
using kit::With;
using G = InstructionGroup;

// What a row names: the operands of an instruction, in order, and the values
// that fill the conversions of its comment and note.
enum Field : std::uint8_t {
    None,
    Rs,            // bits 21-25
    Rt,            // bits 16-20
    Rd,            // bits 11-15
    Shamt,         // bits 6-10
    Sel,           // bits 0-2, the coprocessor-0 register select
    Imm,           // bits 0-15 as they stand
    SignedImm,     // bits 0-15 sign-extended to 32 bits
    BranchLabel,   // label of the delay slot's address + 4 * signed immediate
    JumpLabel,     // label of the jump target within the delay slot's 256 MiB region
    JumpKey,       // that jump target as an address
    Cop0Name,      // name of coprocessor-0 register rd
    Check,         // the row's warning when a bit of its check mask is set, else empty
    SelectorLow,   // low three bits of the field that chose the row
    SelectorHigh,  // the bits above them
    Fd,            // bits 6-10, the floating-point destination register
    Fs,            // bits 11-15, the first floating-point source register
    Ft,            // bits 16-20, the second floating-point source register
    Code,          // bits 6-25, the code of SYSCALL and BREAK
    Operation,     // bits 0-24, what a COPz word asks of its coprocessor
    Unit,          // bits 26-27, the coprocessor a COPz, LWCz or SWCz word names
    // Operands only.
    SImm,          // bits 0-15, which the machine sign-extends; listed as they stand
    Mem,           // the address rs + the sign-extended immediate: $0124(R3)
    CopRt,         // rt, a data register of the coprocessor the opcode names
    CopRd,         // rd, a data register of the coprocessor the opcode names
    CopControlRd,  // rd, a control register of the coprocessor the opcode names
    // The PlayStation's names (--machine=playstation).
    PsCop0,        // rd, a coprocessor-0 register by the PlayStation's name (R[n] where it has none)
    GteDataRd,     // rd, a GTE data register by name
    GteControlRd,  // rd, a GTE control register by name
    GteDataRt,     // rt, a GTE data register by name (LWC2, SWC2)
    GteSf,         // bit 19 of a GTE command: sf=0 or 1
    GteMx,         // bits 17-18: the matrix of MVMVA
    GteV,          // bits 15-16: its vector
    GteCv,         // bits 13-14: its translation vector
    GteLm,         // bit 10: lm=0 or 1
    UnlistedCode,  // bits 6-25, the code of the classic BREAK, which it does not show
    // Registers an instruction uses whatever its word says, in its facts only.
    Ra,            // R31, where a call keeps the return address
    Hi,            // HI and LO, where multiplies and divides leave their results
    Lo,
};

// The general register a field code of the facts names in a word, or -1
// for a register of another file (HI, LO, a coprocessor's).
constexpr int GeneralRegister(std::uint8_t code, std::uint32_t word)
{
    switch (code) {
    case Rs: return static_cast<int>((word >> 21) & 0x1F);
    case Rt: return static_cast<int>((word >> 16) & 0x1F);
    case Rd: return static_cast<int>((word >> 11) & 0x1F);
    case Ra: return 31;
    default: return -1;
    }
}

// What the kit needs to know of the R3000's fields.
struct Traits {
    static constexpr Reach ReachOf(const Row& row)
    {
        const auto names = [&row](Field field) {
            return kit::Uses(row.operands, field) || kit::Uses(row.commentArgs, field);
        };
        if (names(BranchLabel)) {
            return Reach::Branch;
        }
        return names(JumpLabel) || names(JumpKey) ? Reach::Jump : Reach::None;
    }

    static constexpr std::uint8_t SizeOf(const Row&) { return 4; }

    static constexpr bool IsMemory(std::uint8_t field) { return field == Mem; }

    // The bits of the word a field is made of.
    static constexpr std::uint32_t FieldMask(std::uint8_t field)
    {
        switch (field) {
        case Rs: return 0x03E00000;
        case Rt:
        case Ft:
        case CopRt: return 0x001F0000;
        case Rd:
        case Fs:
        case Cop0Name:
        case CopRd:
        case CopControlRd:
        case PsCop0:
        case GteDataRd:
        case GteControlRd: return 0x0000F800;
        case GteDataRt: return 0x001F0000;
        case GteSf: return 1u << 19;
        case GteMx: return 3u << 17;
        case GteV: return 3u << 15;
        case GteCv: return 3u << 13;
        case GteLm: return 1u << 10;
        case Shamt:
        case Fd: return 0x000007C0;
        case Sel: return 0x00000007;
        case Imm:
        case SImm:
        case SignedImm:
        case BranchLabel: return 0x0000FFFF;
        case Mem: return 0x03E0FFFF;
        case JumpLabel:
        case JumpKey: return 0x03FFFFFF;
        case Code:
        case UnlistedCode: return 0x03FFFFC0;
        case Operation: return 0x01FFFFFF;
        case Unit: return 0x0C000000;
        default: return 0;
        }
    }

    // The most characters a value prints in a comment or note.
    static constexpr std::size_t LongestValue(std::uint8_t field)
    {
        switch (field) {
        case SelectorLow:
        case SelectorHigh:
        case Unit:
        case Sel: return 1;
        default: return 2;
        }
    }
};

// The all-zero word, in every mode.
inline constexpr Row kNop = kit::Finished<Traits>(With(Does(G::Nop), {"NOP"}));

inline constexpr Row kReserved =
    Undecoded("EXCPT", "Reserved Instruction exception OpCode (%d, %d)", {SelectorLow, SelectorHigh});

inline constexpr Row kLoadStore{"", {Rt, Mem}};
inline constexpr Facts kLoad = Does(G::Load, {Rt}, {Rs}).Pairs(PairPart::Low);
inline constexpr Facts kLoadMerged = Does(G::Load, {Rt}, {Rs, Rt}).Pairs(PairPart::Low);  // LWL, LWR keep part of rt
inline constexpr Facts kStore = Does(G::Store, {}, {Rs, Rt}).Pairs(PairPart::Low);
inline constexpr Row kFloatLoadStore{"", {Ft, Mem}};
inline constexpr Row kImmediate{"", {Rt, Rs, Imm}};
inline constexpr Row kSignedImmediate{"", {Rt, Rs, SImm}};
inline constexpr Row kThreeRegister{"", {Rd, Rs, Rt}, "", {}, 0x000007C0, "!! Bits 6-10 should be zero"};
inline constexpr Row kShiftVariable{"", {Rd, Rt, Rs}, "", {}, 0x000007C0, "!! Bits 6-10 should be zero"};
inline constexpr Row kMultiplyDivide{"", {Rs, Rt}, "", {}, 0x0000FFC0, "!! Bits 6-15 should be zero"};

template <std::size_t size>
constexpr std::array<Row, size> MakeTable(const Row& fallback, std::initializer_list<Entry> entries)
{
    return kit::MakeTable<Traits, size>(fallback, entries);
}
template <std::size_t size>
constexpr std::array<Row, size> Overlay(std::array<Row, size> rows, std::initializer_list<Entry> entries)
{
    return kit::Overlay<Traits>(rows, entries);
}
template <std::size_t size>
constexpr std::array<Row, size> Spread(std::array<Row, size> rows, std::uint32_t first, std::uint32_t last,
                                       const Row& row)
{
    return kit::Spread<Traits>(rows, first, last, row);
}

// ---- The classic tables: what the listing has always shown ----

// SPECIAL (opcode 0), by funct, bits 0-5. Funct 0 takes every word of the
// form opcode 0, funct 0: a shift left by a constant is never listed as one.
inline constexpr auto kSpecial = MakeTable<64>(
    Undecoded("UNSPC", "Unknown Special (%d, %d)", {SelectorLow, SelectorHigh}),
    {
        {0, With(Does(G::Shift, {Rd}, {Rt}),
                 {"NOP", {}, "%s", {Check}, 0x03FFFFFF, " None zero data in OpCode (SLL, SSNOP or EHB)"})},
        {2, With(Does(G::Shift, {Rd}, {Rt}), {"SRL", {Rd, Rt, Shamt}, "R%d = R%d >> $%04x", {Rd, Rt, Shamt}})},
        {3, With(Does(G::Shift, {Rd}, {Rt}), {"SRA", {Rd, Rt, Shamt}, "R%d = R%d >> $%04x arithmetic %s",
             {Rd, Rt, Shamt, Check}, 0x03E00000, "!! bits 21-25 should be zero"})},
        {4, With(Does(G::Shift, {Rd}, {Rt, Rs}),
                 Named("SLLV", kShiftVariable, "R%d = R%d << R%d %s", {Rd, Rt, Rs, Check}))},
        {8, With(Does(G::Jump, {}, {Rs}).Goes(Flow::IndirectJump),
                 {"JR", {Rs}, "Jump to addr in R%d %s", {Rs, Check}, 0x001FF800, "!! Bits 11-20 should be zero"})},
        {9, With(Does(G::Call, {Rd}, {Rs}).Goes(Flow::IndirectCall).Links(Rd),
                 {"JALR", {Rd, Rs}, "Jmp and Link R%d = ret addr R%d = jmp addr %s", {Rd, Rs, Check},
                  0x001F0000, "!! Bits 16-20 should be zero"})},
        {13, With(Does(G::Breakpoint).Goes(Flow::Trap, false), {"BREAK", {UnlistedCode}, "code not shown", {}})},
        {16, With(Does(G::Move, {Rd}, {Hi}),
                  {"MFHI", {Rd}, "R%d = HI reg %s", {Rd, Check}, 0x03FF07C0, "!! Bits 16-25 & 6-10 should be zero"})},
        {17, With(Does(G::Move, {Hi}, {Rs}),
                  {"MTHI", {Rs}, "HI = R%d %s", {Rs, Check}, 0x001FFFC0, "!! bits 6-20 should be zero"})},
        {18, With(Does(G::Move, {Rd}, {Lo}), {"MFLO", {Rd}, "R%d = LO reg %s", {Rd, Check}, 0x03FF07C0,
              "!! Bits 6-10 and 16-25 should be zero"})},
        {19, With(Does(G::Move, {Lo}, {Rs}),
                  {"MTLO", {Rs}, "LO = R%d %s", {Rs, Check}, 0x001FFFC0, "!! bits 6-20 should be zero"})},
        {24, With(Does(G::Multiply, {Hi, Lo}, {Rs, Rt}),
                  Named("MULT", kMultiplyDivide, "(HI, LO) = R%d * R%d %s", {Rs, Rt, Check}))},
        {26, With(Does(G::Divide, {Hi, Lo}, {Rs, Rt}),
                  Named("DIV", kMultiplyDivide, "(HI, LO) = R%d / R%d %s", {Rs, Rt, Check}))},
        {27, With(Does(G::Divide, {Hi, Lo}, {Rs, Rt}),
                  {"DIVU", {Rs, Rt}, "(HI, LO) = R%d / R%d (unsigned) %s", {Rs, Rt, Check}, 0x0000FFC0,
                   "!! bits 6-15 should be zero"})},
        {32, With(Does(G::Arithmetic, {Rd}, {Rs, Rt}),
                  Named("ADD", kThreeRegister, "R%d = R%d + R%d %s", {Rd, Rs, Rt, Check}))},
        {33, With(Does(G::Arithmetic, {Rd}, {Rs, Rt}),
                  Named("ADDU", kThreeRegister, "R%d = R%d + R%d %s", {Rd, Rs, Rt, Check}))},
        {34, With(Does(G::Arithmetic, {Rd}, {Rs, Rt}),
                  Named("SUB", kThreeRegister, "R%d = R%d - R%d %s", {Rd, Rs, Rt, Check}))},
        {35, With(Does(G::Arithmetic, {Rd}, {Rs, Rt}),
                  Named("SUBU", kThreeRegister, "R%d = R%d - R%d (unsigned) %s", {Rd, Rs, Rt, Check}))},
        {36, With(Does(G::Logic, {Rd}, {Rs, Rt}),
                  Named("AND", kThreeRegister, "R%d = R%d AND R%d %s", {Rd, Rs, Rt, Check}))},
        {37, With(Does(G::Logic, {Rd}, {Rs, Rt}),
                  Named("OR", kThreeRegister, "R%d = R%d or R%d %s", {Rd, Rs, Rt, Check}))},
        {38, With(Does(G::Logic, {Rd}, {Rs, Rt}),
                  Named("XOR", kThreeRegister, "R%d = R%d xor R%d %s", {Rd, Rs, Rt, Check}))},
        {39, With(Does(G::Logic, {Rd}, {Rs, Rt}),
                  Named("NOR", kThreeRegister, "R%d = R%d nor R%d %s", {Rd, Rs, Rt, Check}))},
        {42, With(Does(G::Compare, {Rd}, {Rs, Rt}),
                  Named("SLT", kThreeRegister, "R%d = (R%d < R%d) %s", {Rd, Rs, Rt, Check}))},
        {43, With(Does(G::Compare, {Rd}, {Rs, Rt}),
                  Named("SLTU", kThreeRegister, "R%d = (R%d < R%d) Unsig %s", {Rd, Rs, Rt, Check}))},
    });
inline constexpr Group kSpecialGroup{0, kSpecial};

// REGIMM (opcode 1), by rt. These branches count from the delay slot too.
inline constexpr auto kRegimm = MakeTable<32>(
    Undecoded("TODO", "Unknown REGIMM (%d, %d)", {SelectorLow, SelectorHigh}),
    {
        {0, With(Does(G::Branch, {}, {Rs}).Goes(Flow::Branch),
                 {"BLTZ", {Rs, BranchLabel}, "Branch on R%d < 0 %s", {Rs, BranchLabel}})},
        {1, With(Does(G::Branch, {}, {Rs}).Goes(Flow::Branch),
                 {"BGEZ", {Rs, BranchLabel}, "Branch if R%d >= 0 %s", {Rs, BranchLabel}})},
        {3, With(Does(G::Branch, {}, {Rs}).Goes(Flow::Branch).Since(Isa::Mips2),
                 {"BGEZL", {Rs, BranchLabel}, "Branch if R%d >= 0 likely %s", {Rs, BranchLabel}})},
        {11, With(Does(G::Trap, {}, {Rs}).Goes(Flow::Trap, false).Since(Isa::Mips2),
                  {"TLTIU", {Rs, SImm}, "Trap if R%d < $%04x", {Rs, Imm}})},
        {16, With(Does(G::Call, {Ra}, {Rs}).Goes(Flow::Call).Links(Ra),
                  {"BLTZAL", {Rs, BranchLabel}, "branch if R%d < 0 and Link %s", {Rs, BranchLabel}})},
        {17, With(Does(G::Call, {Ra}, {Rs}).Goes(Flow::Call).Links(Ra),
                  {"BGEZAL", {Rs, BranchLabel}, "Branch if R%d >= 0 and link %s", {Rs, BranchLabel}})},
    });
inline constexpr Group kRegimmGroup{16, kRegimm};

// MFC0 and MTC0 with sel not 0 give the register by number and sel. Bits 0-2
// are sel, so only bits 3-10 are checked.
inline constexpr std::array<Row, 2> kCop0Selected{{
    Tagged(ClassicTag::Cop0ByNumber,
           With(Does(G::CopMove, {Rt}, {Cop0Name}).Since(Isa::Mips32),
                {"MFC0", {Rt, Cop0Name, Sel}, "R%d = CoPro 0 R[%d].%d contents of CoPro 0 to Reg %s",
                 {Rt, Rd, Sel, Check}, 0x000007F8, "!! Bits 3-10 should be zero"})),
    Tagged(ClassicTag::Cop0ByNumber,
           With(Does(G::CopMove, {Cop0Name}, {Rt}).Since(Isa::Mips32),
                {"MTC0", {Rt, Cop0Name, Sel}, "CoPro 0 R[%d].%d = R%d contents of reg to CoPro 0 %s",
                 {Rd, Sel, Rt, Check}, 0x000007F8, "!! Bits 3-10 should be zero"})),
}};

// MFC0 and MTC0 by sel: the register by name when sel is 0.
inline constexpr auto kMoveFromCop0 = MakeTable<8>(
    kCop0Selected[0],
    {
        {0, With(Does(G::CopMove, {Rt}, {Cop0Name}),
                 {"MFC0", {Rt, Cop0Name}, "R%d = %s  %s", {Rt, Cop0Name, Check}, 0x000007F8,
                  "!! Bits 3-10 should be zero"})},
    });
inline constexpr auto kMoveToCop0 = MakeTable<8>(
    kCop0Selected[1],
    {
        {0, With(Does(G::CopMove, {Cop0Name}, {Rt}),
                 {"MTC0", {Rt, Cop0Name}, "%s = R%d %s", {Cop0Name, Rt, Check}, 0x000007F8,
                  "!! Bits 3-10 should be zero"})},
    });
inline constexpr Group kMoveFromCop0Group{0, kMoveFromCop0};
inline constexpr Group kMoveToCop0Group{0, kMoveToCop0};

// Coprocessor 0, rs 16 (CO), by funct.
inline constexpr auto kCop0Function = MakeTable<64>(
    Undecoded("TODO", "COP0 rs=CO Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}),
    {
        {16, kReserved},
    });
inline constexpr Group kCop0FunctionGroup{0, kCop0Function};

// Coprocessor 0 (opcode 16), by rs.
inline constexpr auto kCop0 = MakeTable<32>(
    Undecoded("TODO", "COP0 Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}),
    {
        {0, Into(kMoveFromCop0Group)},
        {4, Into(kMoveToCop0Group)},
        {16, Into(kCop0FunctionGroup)},
    });
inline constexpr Group kCop0Group{21, kCop0};

// Coprocessor 1 (opcode 17), by rs. Everything below rd must be zero in the
// moves.
inline constexpr Row kCop1Move{"", {Rt, CopRd}, "", {}, 0x000007FF, "!! Bits 0-10 should be zero"};
inline constexpr Row kCop1ControlMove{"", {Rt, CopControlRd}, "", {}, 0x000007FF, "!! Bits 0-10 should be zero"};

inline constexpr auto kCop1 = MakeTable<32>(
    Undecoded("TODO", "COP1 Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}),
    {
        {0, With(Does(G::CopMove, {Rt}, {CopRd}),
                 Named("MFC1", kCop1Move, "R%d is loaded with contents of general FP reg %d %s", {Rt, Rd, Check}))},
        {2, With(Does(G::CopMove, {Rt}, {CopControlRd}),
                 Named("CFC1", kCop1ControlMove, "R%d = Floating point control reg %d %s", {Rt, Rd, Check}))},
        {4, With(Does(G::CopMove, {CopRd}, {Rt}),
                 Named("MTC1", kCop1Move, "Low word of R%d placed in general FP reg %d %s", {Rt, Rd, Check}))},
        {6, With(Does(G::CopMove, {CopControlRd}, {Rt}),
                 Named("CTC1", kCop1ControlMove, "Low word from R%d copied to FP control reg %d %s", {Rt, Rd, Check}))},
    });
inline constexpr Group kCop1Group{21, kCop1};

// Primary opcodes, by bits 26-31.
inline constexpr auto kPrimary = MakeTable<64>(
    Undecoded("TODO", "Unknown OpCode (%d, %d)", {SelectorLow, SelectorHigh}),
    {
        {0, Into(kSpecialGroup)},
        {1, Into(kRegimmGroup)},
        {2, With(Does(G::Jump).Goes(Flow::Jump), {"J", {JumpLabel}, "Jump to %s (%x)", {JumpLabel, JumpKey}})},
        {3, With(Does(G::Call, {Ra}).Goes(Flow::Call).Links(Ra),
                 {"JAL", {JumpLabel}, "Jump and Link to %s (%x)", {JumpLabel, JumpKey}})},
        {4, With(Does(G::Branch, {}, {Rs, Rt}).Goes(Flow::Branch),
                 {"BEQ", {Rs, Rt, BranchLabel}, "If R%d == R%d bra %s", {Rs, Rt, BranchLabel}})},
        {5, With(Does(G::Branch, {}, {Rs, Rt}).Goes(Flow::Branch),
                 {"BNE", {Rs, Rt, BranchLabel}, "If R%d != R%d bra %s", {Rs, Rt, BranchLabel}})},
        {6, With(Does(G::Branch, {}, {Rs}).Goes(Flow::Branch),
                 {"BLEZ", {Rs, BranchLabel}, "If R%d <= 0 bra %s", {Rs, BranchLabel}})},
        {7, With(Does(G::Branch, {}, {Rs}).Goes(Flow::Branch),
                 {"BGTZ", {Rs, BranchLabel}, "If R%d > 0 bra %s", {Rs, BranchLabel}})},
        {8, With(Does(G::Arithmetic, {Rt}, {Rs}).Pairs(PairPart::Low),
                 Named("ADDI", kSignedImmediate, "R%d = R%d + $%04x", {Rt, Rs, SignedImm}))},
        {9, With(Does(G::Arithmetic, {Rt}, {Rs}).Pairs(PairPart::Low),
                 Named("ADDIU", kSignedImmediate, "R%d = R%d + $%04x", {Rt, Rs, SignedImm}))},
        {10, With(Does(G::Compare, {Rt}, {Rs}),
                  Named("SLTI", kSignedImmediate, "R%d = (R%d < $%04x)", {Rt, Rs, Imm}))},
        {11, With(Does(G::Compare, {Rt}, {Rs}),
                  Named("SLTIU", kSignedImmediate, "R%d = (R%d < $%04x unsigned)", {Rt, Rs, Imm}))},
        {12, With(Does(G::Logic, {Rt}, {Rs}), Named("ANDI", kImmediate, "R%d = R%d and $%04x", {Rt, Rs, Imm}))},
        {13, With(Does(G::Logic, {Rt}, {Rs}).Pairs(PairPart::Low),
                  Named("ORI", kImmediate, "R%d = R%d or $%04x", {Rt, Rs, Imm}))},
        {14, With(Does(G::Logic, {Rt}, {Rs}), Named("XORI", kImmediate, "R%d = R%d xor $%04x", {Rt, Rs, Imm}))},
        {15, With(Does(G::Move, {Rt}).Pairs(PairPart::High),
                  {"LUI", {Rt, Imm}, "Load Upper R%d = $%04x", {Rt, Imm}})},
        {16, Into(kCop0Group)},
        {17, Into(kCop1Group)},
        {24, kReserved},
        {25, kReserved},
        {26, kReserved},
        {27, kReserved},
        {32, With(kLoad.Loads(1, true), Named("LB", kLoadStore, "R%d = mem($%04x + R%d) sig", {Rt, Imm, Rs}))},
        {33, Tagged(ClassicTag::ShortDisplacement,
                    With(kLoad.Loads(2, true),
                         {"LH", {Rt, Mem}, "Load signed HalfWord from $%x(R%d) into R%d", {Imm, Rs, Rt}}))},
        {34, With(kLoadMerged.Loads(4).Partly(),
                  Named("LWL", kLoadStore, "R%d = mem(R%d + $%04x) Load most-sig part of word unaligned addr",
                   {Rt, Rs, Imm}))},
        {35, With(kLoad.Loads(4), Named("LW", kLoadStore, "R%d = mem($%04x + R%d)", {Rt, Imm, Rs}))},
        {36, With(kLoad.Loads(1), Named("LBU", kLoadStore, "R%d = mem($%04x + R%d) unsig", {Rt, Imm, Rs}))},
        {37, With(kLoad.Loads(2),
                  Named("LHU", kLoadStore, "R%d = mem($%04x + R%d) LoadHalfW unsig", {Rt, SignedImm, Rs}))},
        {38, With(kLoadMerged.Loads(4).Partly(),
                  Named("LWR", kLoadStore, "R%d = mem(R%d + $%04x) Load least-sig part of word unaligned addr",
                   {Rt, Rs, Imm}))},
        {39, kReserved},
        {40, With(kStore.Stores(1), Named("SB", kLoadStore, "mem($%04x + R%d) = R%d", {Imm, Rs, Rt}))},
        {41, With(kStore.Stores(2), Named("SH", kLoadStore, "mem($%04x + R%d) = R%d", {Imm, Rs, Rt}))},
        {42, With(kStore.Stores(4).Partly(),
                  Named("SWL", kLoadStore, "mem(R%d + $%04x) = R%d Store most-sig part of word unaligned addr",
                   {Rs, Imm, Rt}))},
        {43, With(kStore.Stores(4), Named("SW", kLoadStore, "mem($%04x + R%d) = R%d", {Imm, Rs, Rt}))},
        {44, kReserved},
        {45, kReserved},
        {46, With(kStore.Stores(4).Partly(),
                  Named("SWR", kLoadStore, "mem(R%d + $%04x) = R%d Store least-sig part of word unaligned addr",
                   {Rs, Imm, Rt}))},
        {49, Tagged(ClassicTag::FloatAsGeneral,
                    With(Does(G::Load, {Ft}, {Rs}).Pairs(PairPart::Low).Loads(4),
                         Named("LWC1", kFloatLoadStore, "LoadW to FP R%d = mem($%04x + R%d)", {Rt, Imm, Rs})))},
        {52, kReserved},
        {57, Tagged(ClassicTag::FloatAsGeneral,
                    With(Does(G::Store, {}, {Rs, Ft}).Pairs(PairPart::Low).Stores(4),
                         Named("SWC1", kFloatLoadStore, "StoreW from FP R%d = mem($%04x + R%d)", {Rt, Imm, Rs})))},
        {60, kReserved},
        {63, kReserved},
    });

// Where the classic decoding of a word starts.
inline constexpr Group kClassic{26, kPrimary};

// ---- Every MIPS I instruction: the classic tables with these put over them ----

// SPECIAL: the shift left by a constant (the all-zero word stays NOP), the
// variable right shifts, the exception codes and the unsigned multiply.
inline constexpr auto kSpecialComplete = Overlay(
    kSpecial,
    {
        {0, With(Does(G::Shift, {Rd}, {Rt}), {"SLL", {Rd, Rt, Shamt}, "R%d = R%d << $%04x %s", {Rd, Rt, Shamt, Check},
             0x03E00000, "!! Bits 21-25 should be zero"})},
        {6, With(Does(G::Shift, {Rd}, {Rt, Rs}),
                 Named("SRLV", kShiftVariable, "R%d = R%d >> R%d %s", {Rd, Rt, Rs, Check}))},
        {7, With(Does(G::Shift, {Rd}, {Rt, Rs}),
                 Named("SRAV", kShiftVariable, "R%d = R%d >> R%d arithmetic %s", {Rd, Rt, Rs, Check}))},
        {12, With(Does(G::SystemCall).Goes(Flow::Trap, false),
                  {"SYSCALL", {Code}, "System call, code $%05x", {Code}})},
        {13, With(Does(G::Breakpoint).Goes(Flow::Trap, false), {"BREAK", {Code}, "Breakpoint, code $%05x", {Code}})},
        {25, With(Does(G::Multiply, {Hi, Lo}, {Rs, Rt}),
                  Named("MULTU", kMultiplyDivide, "(HI, LO) = R%d * R%d (unsigned) %s", {Rs, Rt, Check}))},
    });
inline constexpr Group kSpecialCompleteGroup{0, kSpecialComplete};

// The shapes every coprocessor shares. Its registers show as R[n]; which
// coprocessor it is comes from the opcode.
inline constexpr Row kCopMoveFrom =
    With(Does(G::CopMove, {Rt}, {CopRd}), Named("", kCop1Move, "R%d = CoPro %d R[%d] %s", {Rt, Unit, Rd, Check}));
inline constexpr Row kCopControlFrom =
    With(Does(G::CopMove, {Rt}, {CopControlRd}),
         Named("", kCop1ControlMove, "R%d = CoPro %d control R[%d] %s", {Rt, Unit, Rd, Check}));
inline constexpr Row kCopMoveTo =
    With(Does(G::CopMove, {CopRd}, {Rt}), Named("", kCop1Move, "CoPro %d R[%d] = R%d %s", {Unit, Rd, Rt, Check}));
inline constexpr Row kCopControlTo =
    With(Does(G::CopMove, {CopControlRd}, {Rt}),
         Named("", kCop1ControlMove, "CoPro %d control R[%d] = R%d %s", {Unit, Rd, Rt, Check}));
inline constexpr Row kCopOperation =
    With(Does(G::CopOperation), {"", {Operation}, "CoPro %d operation $%07x", {Unit, Operation}});
inline constexpr Row kCopLoad = With(Does(G::Load, {CopRt}, {Rs}).Pairs(PairPart::Low).Loads(4),
                                    {"", {CopRt, Mem}, "CoPro %d R[%d] = mem($%04x + R%d)", {Unit, Rt, Imm, Rs}});
inline constexpr Row kCopStore = With(Does(G::Store, {}, {Rs, CopRt}).Pairs(PairPart::Low).Stores(4),
                                     {"", {CopRt, Mem}, "mem($%04x + R%d) = CoPro %d R[%d]", {Imm, Rs, Unit, Rt}});

// BCzF and BCzT (rs 8), by rt; they count from the delay slot like every
// branch.
inline constexpr Facts kCopBranch = Does(G::Branch).Goes(Flow::Branch);

constexpr std::array<Row, 32> CopBranches(std::string_view whenFalse, std::string_view whenTrue)
{
    return MakeTable<32>(
        Undecoded("TODO", "COP%d rs=BC Instruction TODO (%d, %d)", {Unit, SelectorLow, SelectorHigh}),
        {
            {0, With(kCopBranch,
                     {whenFalse, {BranchLabel}, "If CoPro %d condition false bra %s", {Unit, BranchLabel}})},
            {1, With(kCopBranch,
                     {whenTrue, {BranchLabel}, "If CoPro %d condition true bra %s", {Unit, BranchLabel}})},
        });
}

inline constexpr auto kCop0Branch = CopBranches("BC0F", "BC0T");
inline constexpr auto kCop1Branch = CopBranches("BC1F", "BC1T");
inline constexpr auto kCop2Branch = CopBranches("BC2F", "BC2T");
inline constexpr auto kCop3Branch = CopBranches("BC3F", "BC3T");
inline constexpr Group kCop0BranchGroup{16, kCop0Branch};
inline constexpr Group kCop1BranchGroup{16, kCop1Branch};
inline constexpr Group kCop2BranchGroup{16, kCop2Branch};
inline constexpr Group kCop3BranchGroup{16, kCop3Branch};

// Coprocessor 0 with the CO bit (bit 25) set, by funct: the TLB and the
// return from exception. The rest of the word must be zero.
inline constexpr Row kCop0Operation{"", {}, "", {}, 0x01FFFFC0, "!! Bits 6-24 should be zero", "", {}, Does(G::System)};

inline constexpr auto kCop0FunctionComplete = Overlay(
    kCop0Function,
    {
        {1, With(Does(G::System),
                 Named("TLBR", kCop0Operation, "Read TLB entry at Index into EntryHi, EntryLo %s", {Check}))},
        {2, With(Does(G::System),
                 Named("TLBWI", kCop0Operation, "Write EntryHi, EntryLo to TLB entry at Index %s", {Check}))},
        {6, With(Does(G::System),
                 Named("TLBWR", kCop0Operation, "Write EntryHi, EntryLo to TLB entry at Random %s", {Check}))},
        {8, With(Does(G::System),
                 Named("TLBP", kCop0Operation, "Probe TLB for EntryHi, Index = matching entry %s", {Check}))},
        {16, With(Does(G::System),
                  Named("RFE", kCop0Operation, "Return from exception: restore SR mode and interrupt bits %s",
                   {Check}))},
    });
inline constexpr Group kCop0FunctionCompleteGroup{0, kCop0FunctionComplete};

// Coprocessor 0 by rs: control moves, the branches, and every rs with the CO
// bit set to the function table.
inline constexpr auto kCop0Complete = Spread(Overlay(kCop0,
                                                     {
                                                         {2, Renamed("CFC0", kCopControlFrom)},
                                                         {6, Renamed("CTC0", kCopControlTo)},
                                                         {8, Into(kCop0BranchGroup)},
                                                     }),
                                             16, 31, Into(kCop0FunctionCompleteGroup));
inline constexpr Group kCop0CompleteGroup{21, kCop0Complete};

// The floating-point unit: operations by funct, one table per format (rs 16
// single, 17 double, 20 word). F%d is a floating-point register.
inline constexpr Facts kFloatFacts = Does(G::Float, {Fd}, {Fs});
inline constexpr Row kFloatThree{"", {Fd, Fs, Ft}, "", {}, 0, "", "", {}, Does(G::Float, {Fd}, {Fs, Ft})};
inline constexpr Row kFloatTwo{"", {Fd, Fs}, "", {}, 0x001F0000, "!! Bits 16-20 should be zero", "", {}, kFloatFacts};
inline constexpr Row kFloatCompare{"", {Fs, Ft}, "", {}, 0x000007C0, "!! Bits 6-10 should be zero", "", {},
                                   Does(G::Compare, {}, {Fs, Ft})};

// C.cond.fmt, funct 48-63, set the condition that BC1F and BC1T test. The
// last eight signal an invalid operation on an unordered (NaN) operand.
inline constexpr std::array<ParsedFormat, 16> kCompareComments{
    "FP cond = false (F%d, F%d) %s",
    "FP cond = (F%d, F%d unordered) %s",
    "FP cond = (F%d == F%d) %s",
    "FP cond = (F%d == F%d or unordered) %s",
    "FP cond = (F%d < F%d) %s",
    "FP cond = (F%d < F%d or unordered) %s",
    "FP cond = (F%d <= F%d) %s",
    "FP cond = (F%d <= F%d or unordered) %s",
    "FP cond = false (F%d, F%d), signals on NaN %s",
    "FP cond = (F%d, F%d unordered), signals on NaN %s",
    "FP cond = (F%d == F%d), signals on NaN %s",
    "FP cond = (F%d == F%d or unordered), signals on NaN %s",
    "FP cond = (F%d < F%d), signals on NaN %s",
    "FP cond = (F%d < F%d or unordered), signals on NaN %s",
    "FP cond = (F%d <= F%d), signals on NaN %s",
    "FP cond = (F%d <= F%d or unordered), signals on NaN %s",
};

struct FloatNames {
    std::string_view add, sub, mul, div, abs, mov, neg;
    std::array<std::string_view, 16> compares;  // by funct - 48
};

// The arithmetic and the compares of one format; conversions are the entries.
constexpr std::array<Row, 64> FloatTable(const Row& fallback, const FloatNames& names,
                                         std::initializer_list<Entry> conversions)
{
    auto rows = Overlay(MakeTable<64>(fallback,
                                      {
                                          {0, Named(names.add, kFloatThree, "F%d = F%d + F%d", {Fd, Fs, Ft})},
                                          {1, Named(names.sub, kFloatThree, "F%d = F%d - F%d", {Fd, Fs, Ft})},
                                          {2, Named(names.mul, kFloatThree, "F%d = F%d * F%d", {Fd, Fs, Ft})},
                                          {3, Named(names.div, kFloatThree, "F%d = F%d / F%d", {Fd, Fs, Ft})},
                                          {5, Named(names.abs, kFloatTwo, "F%d = abs(F%d) %s", {Fd, Fs, Check})},
                                          {6, Named(names.mov, kFloatTwo, "F%d = F%d %s", {Fd, Fs, Check})},
                                          {7, Named(names.neg, kFloatTwo, "F%d = -F%d %s", {Fd, Fs, Check})},
                                      }),
                        conversions);
    for (std::size_t i = 0; i < names.compares.size(); ++i) {
        rows[48 + i] = kit::Finished<Traits>(Named(names.compares[i], kFloatCompare, kCompareComments[i], {Fs, Ft, Check}));
    }
    return rows;
}

inline constexpr auto kSingle = FloatTable(
    Undecoded("TODO", "COP1 fmt=S Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}),
    {"ADD.S", "SUB.S", "MUL.S", "DIV.S", "ABS.S", "MOV.S", "NEG.S",
     {"C.F.S", "C.UN.S", "C.EQ.S", "C.UEQ.S", "C.OLT.S", "C.ULT.S", "C.OLE.S", "C.ULE.S", "C.SF.S", "C.NGLE.S",
      "C.SEQ.S", "C.NGL.S", "C.LT.S", "C.NGE.S", "C.LE.S", "C.NGT.S"}},
    {
        {33, With(kFloatFacts,
                  Named("CVT.D.S", kFloatTwo, "F%d = F%d single converted to double %s", {Fd, Fs, Check}))},
        {36, With(kFloatFacts,
                  Named("CVT.W.S", kFloatTwo, "F%d = F%d single converted to word %s", {Fd, Fs, Check}))},
    });
inline constexpr auto kDouble = FloatTable(
    Undecoded("TODO", "COP1 fmt=D Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}),
    {"ADD.D", "SUB.D", "MUL.D", "DIV.D", "ABS.D", "MOV.D", "NEG.D",
     {"C.F.D", "C.UN.D", "C.EQ.D", "C.UEQ.D", "C.OLT.D", "C.ULT.D", "C.OLE.D", "C.ULE.D", "C.SF.D", "C.NGLE.D",
      "C.SEQ.D", "C.NGL.D", "C.LT.D", "C.NGE.D", "C.LE.D", "C.NGT.D"}},
    {
        {32, With(kFloatFacts,
                  Named("CVT.S.D", kFloatTwo, "F%d = F%d double converted to single %s", {Fd, Fs, Check}))},
        {36, With(kFloatFacts,
                  Named("CVT.W.D", kFloatTwo, "F%d = F%d double converted to word %s", {Fd, Fs, Check}))},
    });
inline constexpr auto kWord = MakeTable<64>(
    Undecoded("TODO", "COP1 fmt=W Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}),
    {
        {32, With(kFloatFacts,
                  Named("CVT.S.W", kFloatTwo, "F%d = F%d word converted to single %s", {Fd, Fs, Check}))},
        {33, With(kFloatFacts,
                  Named("CVT.D.W", kFloatTwo, "F%d = F%d word converted to double %s", {Fd, Fs, Check}))},
    });
inline constexpr Group kSingleGroup{0, kSingle};
inline constexpr Group kDoubleGroup{0, kDouble};
inline constexpr Group kWordGroup{0, kWord};

inline constexpr auto kCop1Complete = Overlay(kCop1, {
                                                         {8, Into(kCop1BranchGroup)},
                                                         {16, Into(kSingleGroup)},
                                                         {17, Into(kDoubleGroup)},
                                                         {20, Into(kWordGroup)},
                                                     });
inline constexpr Group kCop1CompleteGroup{21, kCop1Complete};

// Coprocessors 2 and 3, by rs: the moves, the branches, and with the CO bit
// set an operation whose 25 bits only the coprocessor reads.
struct CopNames {
    std::string_view moveFrom, controlFrom, moveTo, controlTo, operation;
};

constexpr std::array<Row, 32> CopTable(const CopNames& names, const Group& branches)
{
    return Spread(MakeTable<32>(Undecoded("TODO", "COP%d Instruction TODO (%d, %d)", {Unit, SelectorLow, SelectorHigh}),
                                {
                                    {0, Renamed(names.moveFrom, kCopMoveFrom)},
                                    {2, Renamed(names.controlFrom, kCopControlFrom)},
                                    {4, Renamed(names.moveTo, kCopMoveTo)},
                                    {6, Renamed(names.controlTo, kCopControlTo)},
                                    {8, Into(branches)},
                                }),
                  16, 31, Renamed(names.operation, kCopOperation));
}

inline constexpr auto kCop2 = CopTable({"MFC2", "CFC2", "MTC2", "CTC2", "COP2"}, kCop2BranchGroup);
inline constexpr auto kCop3 = CopTable({"MFC3", "CFC3", "MTC3", "CTC3", "COP3"}, kCop3BranchGroup);
inline constexpr Group kCop2Group{21, kCop2};
inline constexpr Group kCop3Group{21, kCop3};

inline constexpr auto kPrimaryComplete = Overlay(kPrimary, {
                                                               {0, Into(kSpecialCompleteGroup)},
                                                               {16, Into(kCop0CompleteGroup)},
                                                               {17, Into(kCop1CompleteGroup)},
                                                               {18, Into(kCop2Group)},
                                                               {19, Into(kCop3Group)},
                                                               {48, Renamed("LWC0", kCopLoad)},
                                                               {50, Renamed("LWC2", kCopLoad)},
                                                               {51, Renamed("LWC3", kCopLoad)},
                                                               {56, Renamed("SWC0", kCopStore)},
                                                               {58, Renamed("SWC2", kCopStore)},
                                                               {59, Renamed("SWC3", kCopStore)},
                                                           });

// Where the decoding of every MIPS I instruction starts.
inline constexpr Group kComplete{26, kPrimaryComplete};

// ---- The PlayStation's names (--machine=playstation): every MIPS I
// instruction with the coprocessor-0 registers by the PlayStation's names,
// and coprocessor 2 as the GTE: its registers by name and its commands ----

inline constexpr auto kMoveFromCop0Ps = Overlay(
    kMoveFromCop0, {
                       {0, With(Does(G::CopMove, {Rt}, {PsCop0}),
                                {"MFC0", {Rt, PsCop0}, "R%d = %s  %s", {Rt, PsCop0, Check}, 0x000007F8,
                                 "!! Bits 3-10 should be zero"})},
                   });
inline constexpr auto kMoveToCop0Ps = Overlay(
    kMoveToCop0, {
                     {0, With(Does(G::CopMove, {PsCop0}, {Rt}),
                              {"MTC0", {Rt, PsCop0}, "%s = R%d %s", {PsCop0, Rt, Check}, 0x000007F8,
                               "!! Bits 3-10 should be zero"})},
                 });
inline constexpr Group kMoveFromCop0PsGroup{0, kMoveFromCop0Ps};
inline constexpr Group kMoveToCop0PsGroup{0, kMoveToCop0Ps};
inline constexpr auto kCop0Ps = Overlay(kCop0Complete, {{0, Into(kMoveFromCop0PsGroup)}, {4, Into(kMoveToCop0PsGroup)}});
inline constexpr Group kCop0PsGroup{21, kCop0Ps};

// GTE commands by their real op, bits 0-5; the fields of the word are its
// operands: every command shows sf (bit 19) and lm (bit 10), which the GTE
// reads for any command, so that two words that differ there list apart;
// MVMVA shows mx, v and cv too. An op no command has stays a coprocessor
// operation.
constexpr Row Gte(std::string_view mnemonic, Codes fields, ParsedFormat comment)
{
    return {mnemonic, fields, comment, {}};
}

inline constexpr auto kGteCommands = MakeTable<64>(
    Renamed("COP2", kCopOperation),
    {
        {0x01, With(Does(G::GteCommand), Gte("RTPS", {GteSf, GteLm}, "GTE: perspective transformation of vector 0"))},
        {0x06, With(Does(G::GteCommand), Gte("NCLIP", {GteSf, GteLm}, "GTE: normal clipping of the screen triangle"))},
        {0x0C, With(Does(G::GteCommand),
                    Gte("OP", {GteSf, GteLm}, "GTE: outer product of IR and the rotation matrix's diagonal"))},
        {0x10, With(Does(G::GteCommand), Gte("DPCS", {GteSf, GteLm}, "GTE: depth cueing of RGBC"))},
        {0x11, With(Does(G::GteCommand), Gte("INTPL", {GteSf, GteLm}, "GTE: interpolation of IR and the far color"))},
        {0x12, With(Does(G::GteCommand),
                    Gte("MVMVA", {GteSf, GteMx, GteV, GteCv, GteLm}, "GTE: matrix times vector plus translation"))},
        {0x13, With(Does(G::GteCommand), Gte("NCDS", {GteSf, GteLm}, "GTE: normal color and depth cue of vector 0"))},
        {0x14, With(Does(G::GteCommand), Gte("CDP", {GteSf, GteLm}, "GTE: color and depth cue"))},
        {0x16, With(Does(G::GteCommand), Gte("NCDT", {GteSf, GteLm}, "GTE: normal color and depth cue of vectors 0 to 2"))},
        {0x1B, With(Does(G::GteCommand), Gte("NCCS", {GteSf, GteLm}, "GTE: normal color of vector 0 times RGBC"))},
        {0x1C, With(Does(G::GteCommand), Gte("CC", {GteSf, GteLm}, "GTE: color times RGBC"))},
        {0x1E, With(Does(G::GteCommand), Gte("NCS", {GteSf, GteLm}, "GTE: normal color of vector 0"))},
        {0x20, With(Does(G::GteCommand), Gte("NCT", {GteSf, GteLm}, "GTE: normal color of vectors 0 to 2"))},
        {0x28, With(Does(G::GteCommand), Gte("SQR", {GteSf, GteLm}, "GTE: square of IR"))},
        {0x29, With(Does(G::GteCommand), Gte("DPCL", {GteSf, GteLm}, "GTE: depth cue of the light color"))},
        {0x2A, With(Does(G::GteCommand), Gte("DPCT", {GteSf, GteLm}, "GTE: depth cueing of the three colors of the FIFO"))},
        {0x2D, With(Does(G::GteCommand), Gte("AVSZ3", {GteSf, GteLm}, "GTE: average of three Z values"))},
        {0x2E, With(Does(G::GteCommand), Gte("AVSZ4", {GteSf, GteLm}, "GTE: average of four Z values"))},
        {0x30, With(Does(G::GteCommand), Gte("RTPT", {GteSf, GteLm}, "GTE: perspective transformation of vectors 0 to 2"))},
        {0x3D, With(Does(G::GteCommand), Gte("GPF", {GteSf, GteLm}, "GTE: general purpose interpolation"))},
        {0x3E, With(Does(G::GteCommand), Gte("GPL", {GteSf, GteLm}, "GTE: general purpose interpolation with base"))},
        {0x3F, With(Does(G::GteCommand), Gte("NCCT", {GteSf, GteLm}, "GTE: normal color of vectors 0 to 2 times RGBC"))},
    });
inline constexpr Group kGteCommandsGroup{0, kGteCommands};

inline constexpr Row kGteMove{"", {Rt, GteDataRd}, "", {}, 0x000007FF, "!! Bits 0-10 should be zero"};
inline constexpr Row kGteControlMove{"", {Rt, GteControlRd}, "", {}, 0x000007FF, "!! Bits 0-10 should be zero"};

inline constexpr auto kCop2Ps = Spread(
    Overlay(kCop2,
            {
                {0, With(Does(G::CopMove, {Rt}, {GteDataRd}),
                         Named("MFC2", kGteMove, "R%d = GTE %s %s", {Rt, GteDataRd, Check}))},
                {2, With(Does(G::CopMove, {Rt}, {GteControlRd}),
                         Named("CFC2", kGteControlMove, "R%d = GTE control %s %s", {Rt, GteControlRd, Check}))},
                {4, With(Does(G::CopMove, {GteDataRd}, {Rt}),
                         Named("MTC2", kGteMove, "GTE %s = R%d %s", {GteDataRd, Rt, Check}))},
                {6, With(Does(G::CopMove, {GteControlRd}, {Rt}),
                         Named("CTC2", kGteControlMove, "GTE control %s = R%d %s", {GteControlRd, Rt, Check}))},
            }),
    16, 31, Into(kGteCommandsGroup));
inline constexpr Group kCop2PsGroup{21, kCop2Ps};

inline constexpr auto kPrimaryPs = Overlay(
    kPrimaryComplete, {
                          {16, Into(kCop0PsGroup)},
                          {18, Into(kCop2PsGroup)},
                          {50, With(Does(G::Load, {GteDataRt}, {Rs}).Pairs(PairPart::Low).Loads(4),
                                    {"LWC2", {GteDataRt, Mem}, "GTE %s = mem($%04x + R%d)", {GteDataRt, Imm, Rs}})},
                          {58, With(Does(G::Store, {}, {Rs, GteDataRt}).Pairs(PairPart::Low).Stores(4),
                                    {"SWC2", {GteDataRt, Mem}, "mem($%04x + R%d) = GTE %s", {Imm, Rs, GteDataRt}})},
                      });

// Where the decoding with the PlayStation's names starts.
inline constexpr Group kPlayStation{26, kPrimaryPs};

// Where a word sends the machine: its row's flow, but a jump to the return
// address register is a return.
constexpr Flow FlowOf(const Row& row, std::uint32_t word)
{
    const bool throughRa = row.facts.reads[0] == Rs && ((word >> 21) & 0x1F) == 31;
    return row.facts.flow == Flow::IndirectJump && throughRa ? Flow::Return : row.facts.flow;
}

// ---- Compile-time checks of the rows ----


// The bits a warning of the form "!! Bits a-b & c-d should be zero" names
// (ranges joined by "&" or "and"; "bits" in either case); 0 when it names no
// range.
constexpr std::uint32_t NamedBits(std::string_view warning)
{
    std::uint32_t bits = 0;
    std::size_t at = warning.find("its ");
    if (!warning.starts_with("!! ") || at == std::string_view::npos) {
        return 0;
    }
    at += 4;
    const auto number = [&warning, &at]() {
        unsigned value = 0;
        while (at < warning.size() && warning[at] >= '0' && warning[at] <= '9') {
            value = value * 10 + static_cast<unsigned>(warning[at++] - '0');
        }
        return value;
    };
    for (;;) {
        const unsigned low = number();
        if (at >= warning.size() || warning[at] != '-') {
            return 0;
        }
        ++at;
        const unsigned high = number();
        if (low > high || high > 31) {
            return 0;
        }
        for (unsigned bit = low; bit <= high; ++bit) {
            bits |= 1u << bit;
        }
        const std::string_view rest = warning.substr(at);
        if (rest == " should be zero") {
            return bits;
        }
        if (rest.starts_with(" & ")) {
            at += 3;
        } else if (rest.starts_with(" and ")) {
            at += 5;
        } else {
            return 0;
        }
    }
}

// A low half is added to, ORed with or reaches memory through rs, which its
// facts read first.
constexpr bool LowHalfReadsBase(const Row& row)
{
    return row.facts.pair != PairPart::Low || row.facts.reads[0] == Rs;
}

constexpr bool Uses(const Row& row, Field field)
{
    return kit::Uses(row.operands, field) || kit::Uses(row.commentArgs, field) || kit::Uses(row.noteArgs, field);
}

// Every row is named, fills each conversion of its formats with one value,
// is parsed once at compile time, has a warning exactly when it has a check,
// never checks a field it names, shows the check text last, and, when its
// warning names bit ranges, names exactly the bits it checks. An undecoded
// row names no operands and has a note instead of a comment. A row that hands
// the word on has nothing of its own. Its facts agree with each other and
// with its operands.
constexpr bool RowIsSound(const Row& row)
{
    if (!row.leaf) {
        return row.mnemonic.empty() && kit::CountCodes(row.operands) == 0 && row.comment.Text().empty() &&
               row.note.Text().empty() && row.checkMask == 0 && row.warning.empty();
    }
    std::uint32_t named = 0;
    for (const Codes* codes : {&row.operands, &row.commentArgs, &row.noteArgs}) {
        for (const std::uint8_t field : *codes) {
            named |= Traits::FieldMask(field);
        }
    }
    const bool checkLast = row.checkMask == 0 || row.comment.Text().ends_with("%s");
    const bool warningNamesCheck = !row.warning.starts_with("!! ") || NamedBits(row.warning) == row.checkMask;
    const bool undecodedShape = !row.Undecoded() || (kit::CountCodes(row.operands) == 0 && row.comment.Text().empty());
    return !row.mnemonic.empty() && row.comment.Parsed() && row.note.Parsed() &&
           kit::CodesFit(row.comment, row.commentArgs) && kit::CodesFit(row.note, row.noteArgs) &&
           undecodedShape && (row.checkMask != 0) == !row.warning.empty() &&
           (row.checkMask & named) == 0 && checkLast && (row.checkMask == 0) != Uses(row, Check) &&
           warningNamesCheck && kit::FactsAreSound<Traits>(row) && LowHalfReadsBase(row);
}

template <std::size_t size>
constexpr bool AllSound(const std::array<Row, size>& rows)
{
    for (const Row& row : rows) {
        if (!RowIsSound(row)) {
            return false;
        }
    }
    return true;
}

// Each table apart: one check of them all from the starts would revisit the
// shared tables and take more steps than a compiler allows.
static_assert(AllSound(kSpecial));
static_assert(AllSound(kRegimm));
static_assert(AllSound(kCop0Selected));
static_assert(AllSound(kMoveFromCop0));
static_assert(AllSound(kMoveToCop0));
static_assert(AllSound(kCop0Function));
static_assert(AllSound(kCop0));
static_assert(AllSound(kCop1));
static_assert(AllSound(kPrimary));
static_assert(AllSound(kSpecialComplete));
static_assert(AllSound(kCop0Branch));
static_assert(AllSound(kCop1Branch));
static_assert(AllSound(kCop2Branch));
static_assert(AllSound(kCop3Branch));
static_assert(AllSound(kCop0FunctionComplete));
static_assert(AllSound(kCop0Complete));
static_assert(AllSound(kSingle));
static_assert(AllSound(kDouble));
static_assert(AllSound(kWord));
static_assert(AllSound(kCop1Complete));
static_assert(AllSound(kCop2));
static_assert(AllSound(kCop3));
static_assert(AllSound(kPrimaryComplete));
static_assert(AllSound(kMoveFromCop0Ps));
static_assert(AllSound(kMoveToCop0Ps));
static_assert(AllSound(kCop0Ps));
static_assert(AllSound(kGteCommands));
static_assert(AllSound(kCop2Ps));
static_assert(AllSound(kPrimaryPs));
static_assert(kit::ReachesLeaves(kClassic));
static_assert(kit::ReachesLeaves(kPlayStation));
static_assert(kit::ReachesLeaves(kComplete));
static_assert(NamedBits("!! Bits 16-25 & 6-10 should be zero") == 0x03FF07C0);

}  // namespace VEDURIZEDUDIVOZIVO::R3000Tables
