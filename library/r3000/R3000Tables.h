#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "../TextFormat.h"

namespace VEDURIZEDUDIVOZIVO::R3000Tables {

// What fills one conversion of a row's format.
enum class Arg : std::uint8_t {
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
};

enum class Target : std::uint8_t { None, Branch, Jump };

using Args = std::array<Arg, 4>;

struct Row {
    // Empty texts are "" rather than null views, so that every text handed
    // on points somewhere.
    std::string_view mnemonic = "";
    ParsedFormat operands = "";
    Args operandArgs{};
    ParsedFormat comment = "";
    Args commentArgs{};
    std::uint32_t checkMask = 0;
    std::string_view warning = "";
    Target target = Target::None;     // filled in by MakeTable from the args
    std::uint32_t operandsBound = 0;  // the longest operands text, a label aside; by MakeTable
};

struct Entry {
    std::uint32_t code;
    Row row;
};

constexpr bool Uses(const Row& row, Arg kind)
{
    for (const Args* args : {&row.operandArgs, &row.commentArgs}) {
        for (const Arg arg : *args) {
            if (arg == kind) {
                return true;
            }
        }
    }
    return false;
}

// The most characters a value of the kind prints; labels are counted apart.
constexpr std::size_t LongestValue(Arg arg)
{
    switch (arg) {
    case Arg::Rs:
    case Arg::Rt:
    case Arg::Rd:
    case Arg::Shamt: return 2;
    case Arg::Sel:
    case Arg::SelectorLow:
    case Arg::SelectorHigh: return 1;
    case Arg::Imm: return 4;
    case Arg::SignedImm:
    case Arg::JumpKey:
    case Arg::Cop0Name: return 8;
    case Arg::Check: return kLineTextCapacity - 1;
    case Arg::None:
    case Arg::BranchLabel:
    case Arg::JumpLabel: break;
    }
    return 0;
}

// A row as the decoder reads it: what it targets and how long its operands
// can be follow from its args.
constexpr Row Finished(Row row)
{
    if (Uses(row, Arg::BranchLabel)) {
        row.target = Target::Branch;
    } else if (Uses(row, Arg::JumpLabel) || Uses(row, Arg::JumpKey)) {
        row.target = Target::Jump;
    }
    const Args args = row.operandArgs;
    row.operandsBound = static_cast<std::uint32_t>(
        row.operands.LongestText([&args](std::size_t i) { return i < args.size() ? LongestValue(args[i]) : 0; }));
    return row;
}

// A table of size rows: the fallback everywhere, then the entries over it.
template <std::size_t size>
constexpr std::array<Row, size> MakeTable(const Row& fallback, std::initializer_list<Entry> entries)
{
    std::array<Row, size> rows{};
    rows.fill(Finished(fallback));
    std::array<bool, size> taken{};
    for (const Entry& entry : entries) {
        if (entry.code >= size || taken[entry.code]) {
            throw "an opcode row outside the table or given twice";
        }
        taken[entry.code] = true;
        rows[entry.code] = Finished(entry.row);
    }
    return rows;
}

using enum Arg;

inline constexpr Row kReserved{"EXCPT", "Reserved Instruction exception OpCode (%d, %d)", {SelectorLow, SelectorHigh}};

inline constexpr Row kLoadStore{"", "R%d, $%04x(R%d)", {Rt, Imm, Rs}};
inline constexpr Row kImmediate{"", "R%d, R%d, $%04x", {Rt, Rs, Imm}};

constexpr Row Named(std::string_view mnemonic, Row shape, ParsedFormat comment, Args commentArgs)
{
    shape.mnemonic = mnemonic;
    shape.comment = comment;
    shape.commentArgs = commentArgs;
    return shape;
}

// Primary opcodes, by bits 26-31. Opcodes 0, 1, 16 and 17 have handlers of
// their own and never read this table.
inline constexpr auto kPrimary = MakeTable<64>(
    {"TODO", "Unknown OpCode (%d, %d)", {SelectorLow, SelectorHigh}},
    {
        {2, {"J", "%s", {JumpLabel}, "Jump to %s (%x)", {JumpLabel, JumpKey}}},
        {3, {"JAL", "%s", {JumpLabel}, "Jump and Link to %s (%x)", {JumpLabel, JumpKey}}},
        {4, {"BEQ", "R%d, R%d, %s", {Rs, Rt, BranchLabel}, "If R%d == R%d bra %s", {Rs, Rt, BranchLabel}}},
        {5, {"BNE", "R%d, R%d, %s", {Rs, Rt, BranchLabel}, "If R%d != R%d bra %s", {Rs, Rt, BranchLabel}}},
        {6, {"BLEZ", "R%d, %s", {Rs, BranchLabel}, "If R%d <= 0 bra %s", {Rs, BranchLabel}}},
        {7, {"BGTZ", "R%d, %s", {Rs, BranchLabel}, "If R%d > 0 bra %s", {Rs, BranchLabel}}},
        {8, Named("ADDI", kImmediate, "R%d = R%d + $%04x", {Rt, Rs, SignedImm})},
        {9, Named("ADDIU", kImmediate, "R%d = R%d + $%04x", {Rt, Rs, SignedImm})},
        {10, Named("SLTI", kImmediate, "R%d = (R%d < $%04x)", {Rt, Rs, Imm})},
        {11, Named("SLTIU", kImmediate, "R%d = (R%d < $%04x unsigned)", {Rt, Rs, Imm})},
        {12, Named("ANDI", kImmediate, "R%d = R%d and $%04x", {Rt, Rs, Imm})},
        {13, Named("ORI", kImmediate, "R%d = R%d or $%04x", {Rt, Rs, Imm})},
        {14, Named("XORI", kImmediate, "R%d = R%d xor $%04x", {Rt, Rs, Imm})},
        {15, {"LUI", "R%d, $%04x", {Rt, Imm}, "Load Upper R%d = $%04x", {Rt, Imm}}},
        {24, kReserved},
        {25, kReserved},
        {26, kReserved},
        {27, kReserved},
        {32, Named("LB", kLoadStore, "R%d = mem($%04x + R%d) sig", {Rt, Imm, Rs})},
        {33, {"LH", "R%d, $%x(R%d)", {Rt, Imm, Rs}, "Load signed HalfWord from $%x(R%d) into R%d", {Imm, Rs, Rt}}},
        {34, Named("LWL", kLoadStore, "R%d = mem(R%d + $%04x) Load most-sig part of word unaligned addr",
                   {Rt, Rs, Imm})},
        {35, Named("LW", kLoadStore, "R%d = mem($%04x + R%d)", {Rt, Imm, Rs})},
        {36, Named("LBU", kLoadStore, "R%d = mem($%04x + R%d) unsig", {Rt, Imm, Rs})},
        {37, Named("LHU", kLoadStore, "R%d = mem($%04x + R%d) LoadHalfW unsig", {Rt, SignedImm, Rs})},
        {38, Named("LWR", kLoadStore, "R%d = mem(R%d + $%04x) Load least-sig part of word unaligned addr",
                   {Rt, Rs, Imm})},
        {39, kReserved},
        {40, Named("SB", kLoadStore, "mem($%04x + R%d) = R%d", {Imm, Rs, Rt})},
        {41, Named("SH", kLoadStore, "mem($%04x + R%d) = R%d", {Imm, Rs, Rt})},
        {42, Named("SWL", kLoadStore, "mem(R%d + $%04x) = R%d Store most-sig part of word unaligned addr",
                   {Rs, Imm, Rt})},
        {43, Named("SW", kLoadStore, "mem($%04x + R%d) = R%d", {Imm, Rs, Rt})},
        {44, kReserved},
        {45, kReserved},
        {46, Named("SWR", kLoadStore, "mem(R%d + $%04x) = R%d Store least-sig part of word unaligned addr",
                   {Rs, Imm, Rt})},
        {49, Named("LWC1", kLoadStore, "LoadW to FP R%d = mem($%04x + R%d)", {Rt, Imm, Rs})},
        {52, kReserved},
        {57, Named("SWC1", kLoadStore, "StoreW from FP R%d = mem($%04x + R%d)", {Rt, Imm, Rs})},
        {60, kReserved},
        {63, kReserved},
    });

inline constexpr Row kThreeRegister{"", "R%d, R%d, R%d", {Rd, Rs, Rt}, "", {}, 0x000007C0, "!! Bits 6-10 should be zero"};
inline constexpr Row kMultiplyDivide{"", "R%d, R%d", {Rs, Rt}, "", {}, 0x0000FFC0, "!! Bits 6-15 should be zero"};

// SPECIAL (opcode 0), by funct, bits 0-5. Funct 0 takes every word of the
// form opcode 0, funct 0: a shift left by a constant is never listed as one.
inline constexpr auto kSpecial = MakeTable<64>(
    {"UNSPC", "Unknown Special (%d, %d)", {SelectorLow, SelectorHigh}},
    {
        {0, {"NOP", "", {}, "%s", {Check}, 0x03FFFFFF, " None zero data in OpCode (SLL, SSNOP or EHB)"}},
        {2, {"SRL", "R%d, R%d, $%04x", {Rd, Rt, Shamt}, "R%d = R%d >> $%04x", {Rd, Rt, Shamt}}},
        {3, {"SRA", "R%d, R%d, $%04x", {Rd, Rt, Shamt}, "R%d = R%d >> $%04x arithmetic %s",
             {Rd, Rt, Shamt, Check}, 0x03E00000, "!! bits 21-25 should be zero"}},
        {4, {"SLLV", "R%d, R%d, R%d", {Rd, Rt, Rs}, "R%d = R%d << R%d %s", {Rd, Rt, Rs, Check}, 0x000007C0,
             "!! Bits 6-10 should be zero"}},
        {8, {"JR", "R%d", {Rs}, "Jump to addr in R%d %s", {Rs, Check}, 0x001FF800, "!! Bits 11-20 should be zero"}},
        {9, {"JALR", "R%d, R%d", {Rd, Rs}, "Jmp and Link R%d = ret addr R%d = jmp addr %s", {Rd, Rs, Check},
             0x001F0000, "!! Bits 16-20 should be zero"}},
        {13, {"BREAK", "", {}, "code not shown", {}}},
        {16, {"MFHI", "R%d", {Rd}, "R%d = HI reg %s", {Rd, Check}, 0x03FF07C0, "!! Bits 16-25 & 6-10 should be zero"}},
        {17, {"MTHI", "R%d", {Rs}, "HI = R%d %s", {Rs, Check}, 0x001FFFC0, "!! bits 6-20 should be zero"}},
        {18, {"MFLO", "R%d", {Rd}, "R%d = LO reg %s", {Rd, Check}, 0x03FF07C0,
              "!! Bits 6-10 and 16-25 should be zero"}},
        {19, {"MTLO", "R%d", {Rs}, "LO = R%d %s", {Rs, Check}, 0x001FFFC0, "!! bits 6-20 should be zero"}},
        {24, Named("MULT", kMultiplyDivide, "(HI, LO) = R%d * R%d %s", {Rs, Rt, Check})},
        {26, Named("DIV", kMultiplyDivide, "(HI, LO) = R%d / R%d %s", {Rs, Rt, Check})},
        {27, {"DIVU", "R%d, R%d", {Rs, Rt}, "(HI, LO) = R%d / R%d (unsigned) %s", {Rs, Rt, Check}, 0x0000FFC0,
              "!! bits 6-15 should be zero"}},
        {32, Named("ADD", kThreeRegister, "R%d = R%d + R%d %s", {Rd, Rs, Rt, Check})},
        {33, Named("ADDU", kThreeRegister, "R%d = R%d + R%d %s", {Rd, Rs, Rt, Check})},
        {34, Named("SUB", kThreeRegister, "R%d = R%d - R%d %s", {Rd, Rs, Rt, Check})},
        {35, Named("SUBU", kThreeRegister, "R%d = R%d - R%d (unsigned) %s", {Rd, Rs, Rt, Check})},
        {36, Named("AND", kThreeRegister, "R%d = R%d AND R%d %s", {Rd, Rs, Rt, Check})},
        {37, Named("OR", kThreeRegister, "R%d = R%d or R%d %s", {Rd, Rs, Rt, Check})},
        {38, Named("XOR", kThreeRegister, "R%d = R%d xor R%d %s", {Rd, Rs, Rt, Check})},
        {39, Named("NOR", kThreeRegister, "R%d = R%d nor R%d %s", {Rd, Rs, Rt, Check})},
        {42, Named("SLT", kThreeRegister, "R%d = (R%d < R%d) %s", {Rd, Rs, Rt, Check})},
        {43, Named("SLTU", kThreeRegister, "R%d = (R%d < R%d) Unsig %s", {Rd, Rs, Rt, Check})},
    });

// REGIMM (opcode 1), by rt. These branches count from the delay slot too.
inline constexpr auto kRegimm = MakeTable<32>(
    {"TODO", "Unknown REGIMM (%d, %d)", {SelectorLow, SelectorHigh}},
    {
        {0, {"BLTZ", "R%d, %s", {Rs, BranchLabel}, "Branch on R%d < 0 %s", {Rs, BranchLabel}}},
        {1, {"BGEZ", "R%d, %s", {Rs, BranchLabel}, "Branch if R%d >= 0 %s", {Rs, BranchLabel}}},
        {3, {"BGEZL", "R%d, %s", {Rs, BranchLabel}, "Branch if R%d >= 0 likely %s", {Rs, BranchLabel}}},
        {11, {"TLTIU", "R%d, $%04x", {Rs, Imm}, "Trap if R%d < $%04x", {Rs, Imm}}},
        {16, {"BLTZAL", "R%d, %s", {Rs, BranchLabel}, "branch if R%d < 0 and Link %s", {Rs, BranchLabel}}},
        {17, {"BGEZAL", "R%d, %s", {Rs, BranchLabel}, "Branch if R%d >= 0 and link %s", {Rs, BranchLabel}}},
    });

// Coprocessor 0 (opcode 16), by rs. Rs 16 (CO) goes to kCop0Function
// instead; MFC0 and MTC0 take these rows when sel is 0 and kCop0Selected
// otherwise. Bits 0-2 are sel, so only bits 3-10 are checked.
inline constexpr auto kCop0 = MakeTable<32>(
    {"TODO", "COP0 Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}},
    {
        {0, {"MFC0", "R%d, %s", {Rt, Cop0Name}, "R%d = %s  %s", {Rt, Cop0Name, Check}, 0x000007F8,
             "!! Bits 3-10 should be zero"}},
        {4, {"MTC0", "R%d, %s", {Rt, Cop0Name}, "%s = R%d %s", {Cop0Name, Rt, Check}, 0x000007F8,
             "!! Bits 3-10 should be zero"}},
    });

// MFC0 and MTC0 with sel not 0, by rs / 4.
inline constexpr auto kCop0Selected = MakeTable<2>(
    {},
    {
        {0, {"MFC0", "R%d, R%d, %d", {Rt, Rd, Sel}, "R%d = CoPro 0 R[%d].%d contents of CoPro 0 to Reg %s",
             {Rt, Rd, Sel, Check}, 0x000007F8, "!! Bits 3-10 should be zero"}},
        {1, {"MTC0", "R%d, R%d, %d", {Rt, Rd, Sel}, "CoPro 0 R[%d].%d = R%d contents of reg to CoPro 0 %s",
             {Rd, Sel, Rt, Check}, 0x000007F8, "!! Bits 3-10 should be zero"}},
    });

// Coprocessor 0, rs 16 (CO), by funct.
inline constexpr auto kCop0Function = MakeTable<64>(
    {"TODO", "COP0 rs=CO Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}},
    {
        {16, kReserved},
    });

// Coprocessor 1 (opcode 17), by rs. Everything below rd must be zero in the
// moves.
inline constexpr Row kCop1Move{"", "R%d, R[%d]", {Rt, Rd}, "", {}, 0x000007FF, "!! Bits 0-10 should be zero"};

inline constexpr auto kCop1 = MakeTable<32>(
    {"TODO", "COP1 Instruction TODO (%d, %d)", {SelectorLow, SelectorHigh}},
    {
        {0, Named("MFC1", kCop1Move, "R%d is loaded with contents of general FP reg %d %s", {Rt, Rd, Check})},
        {2, Named("CFC1", kCop1Move, "R%d = Floating point control reg %d %s", {Rt, Rd, Check})},
        {4, Named("MTC1", kCop1Move, "Low word of R%d placed in general FP reg %d %s", {Rt, Rd, Check})},
        {6, Named("CTC1", kCop1Move, "Low word from R%d copied to FP control reg %d %s", {Rt, Rd, Check})},
    });

// Compile-time checks of the rows.

constexpr std::uint32_t FieldMask(Arg arg)
{
    switch (arg) {
    case Rs: return 0x03E00000;
    case Rt: return 0x001F0000;
    case Rd:
    case Cop0Name: return 0x0000F800;
    case Shamt: return 0x000007C0;
    case Sel: return 0x00000007;
    case Imm:
    case SignedImm:
    case BranchLabel: return 0x0000FFFF;
    case JumpLabel:
    case JumpKey: return 0x03FFFFFF;
    default: return 0;
    }
}

constexpr bool ArgsFit(const ParsedFormat& format, const Args& args)
{
    std::size_t used = 0;
    while (used < args.size() && args[used] != None) {
        ++used;
    }
    for (std::size_t i = used; i < args.size(); ++i) {
        if (args[i] != None) {
            return false;
        }
    }
    return used == format.Conversions();
}

// Every row is named, fills each conversion of its formats with one value,
// is parsed once at compile time, has a warning exactly when it has a check, never checks a field it prints,
// and shows the check text last.
constexpr bool RowIsSound(const Row& row)
{
    std::uint32_t printed = 0;
    for (const Args* args : {&row.operandArgs, &row.commentArgs}) {
        for (const Arg arg : *args) {
            printed |= FieldMask(arg);
        }
    }
    const bool checkLast = row.checkMask == 0 || row.comment.Text().ends_with("%s");
    return !row.mnemonic.empty() && row.operands.Parsed() && row.comment.Parsed() && ArgsFit(row.operands, row.operandArgs) &&
           ArgsFit(row.comment, row.commentArgs) && (row.checkMask != 0) == !row.warning.empty() &&
           (row.checkMask & printed) == 0 && checkLast && (row.checkMask == 0) != Uses(row, Check);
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

static_assert(AllSound(kPrimary));
static_assert(AllSound(kSpecial));
static_assert(AllSound(kRegimm));
static_assert(AllSound(kCop0));
static_assert(AllSound(kCop0Selected));
static_assert(AllSound(kCop0Function));
static_assert(AllSound(kCop1));

}  // namespace VEDURIZEDUDIVOZIVO::R3000Tables
