#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "isa/Instruction.h"

namespace VEDURIZEDUDIVOZIVO {

// ---- GTE commands -------------------------------------------------------
//
// A GTE command is COP2 with bit 25 set: 0x4A000000 | imm25. The hardware
// reads the real op in bits 0-5 and the fields sf (19), mx (17-18), v (15-16),
// cv (13-14) and lm (10); bits 20-24 hold a "fake" op number that it ignores.

// The fields a command takes as operands, as bits of GteCommandRow::fields.
inline constexpr std::uint8_t kGteSf = 1;
inline constexpr std::uint8_t kGteMx = 2;
inline constexpr std::uint8_t kGteV = 4;
inline constexpr std::uint8_t kGteCv = 8;
inline constexpr std::uint8_t kGteLm = 16;

// The word bits of each field.
inline constexpr std::uint32_t kGteSfBits = 1u << 19;
inline constexpr std::uint32_t kGteMxBits = 3u << 17;
inline constexpr std::uint32_t kGteVBits = 3u << 15;
inline constexpr std::uint32_t kGteCvBits = 3u << 13;
inline constexpr std::uint32_t kGteLmBits = 1u << 10;

struct GteCommandRow {
    std::uint8_t op;        // bits 0-5
    std::string_view name;  // as the manuals write it
    std::uint8_t fields;    // kGteSf | ...: the operands it takes
    std::uint32_t word;     // the word its macro assembles to, with those fields 0
};

// The 22 commands, by op.
extern const std::array<GteCommandRow, 22> kGteCommands;

// The bits of a word that a row's operand fields fill.
std::uint32_t GteFieldBits(std::uint8_t fields);

struct GteCommand {
    const GteCommandRow* row;  // null: no command has this op
    std::uint8_t op;
    std::uint8_t fakeOp;       // bits 20-24
    std::uint8_t sf;           // 0 no fraction, 1 a 12-bit fraction
    std::uint8_t mx;           // matrix of MVMVA
    std::uint8_t v;            // vector of MVMVA
    std::uint8_t cv;           // translation vector of MVMVA
    std::uint8_t lm;           // 0 IR saturated to -8000h..7FFFh, 1 to 0..7FFFh
    // The word is the row's word with only its operand fields filled in, so
    // the command written by name with them assembles back to it.
    bool canonical;

    // "RTPS" ...; "unknown" when no command has the op.
    std::string_view Name() const;
};

// The command of a COP2 command word; nothing for any other word.
std::optional<GteCommand> DecodeGteCommand(std::uint32_t word);

// The fields' values as the manuals write them: mx RT, LLM, LCM, reserved;
// v V0, V1, V2, IR; cv TR, BK, FC, none. sf and lm are written as 0 or 1.
std::string_view GteMatrixName(unsigned mx);
std::string_view GteVectorName(unsigned v);
std::string_view GteTranslationName(unsigned cv);

// ---- Coprocessor registers ---------------------------------------------

// The GTE's data registers (MFC2, MTC2, LWC2, SWC2) and control registers
// (CFC2, CTC2), 0 to 31; empty past 31.
std::string_view GteDataRegisterName(unsigned number);
std::string_view GteControlRegisterName(unsigned number);

// Coprocessor 0 registers on the PlayStation: SR, CAUSE, EPC ...; empty for
// a number the machine leaves unnamed, which stays a number.
std::string_view Cop0RegisterName(unsigned number);

// ---- I/O registers -------------------------------------------------------
//
// The I/O ports at 0x1F801000-0x1F802041, seen also through the cached and
// uncached segments at 0x9F80xxxx and 0xBF80xxxx, and the cache control
// register at 0xFFFE0130. Documented names stand as written (I_STAT, DPCR,
// GP0, KON, dAPF1 ...); where the documents describe a register in words, it
// is named here as follows:
//   EXP1_BASE, EXP2_BASE                    expansion 1 and 2 base addresses
//   EXP1_DELAY, EXP2_DELAY, EXP3_DELAY,
//   BIOS_DELAY                              delay/size of the memory regions
//   Dn_MADR, Dn_BCR, Dn_CHCR                DMA channel n, 0-6
//   Tn_COUNT, Tn_MODE, Tn_TARGET            timer n, 0-2
//   CD_STAT; CD_REG1 .. CD_REG3             the CD-ROM's index/status port;
//                                           the ports whose meaning the index picks
//   Vn_VOL_L, Vn_VOL_R, Vn_PITCH, Vn_START,
//   Vn_ADSR, Vn_ADSR_HI, Vn_ADSR_VOL,
//   Vn_REPEAT                               SPU voice n, 0-23 (ADSR is 32 bits;
//                                           _HI names its upper half)
//   Vn_CUR_VOL_L, Vn_CUR_VOL_R              voice n's current volume
//   KON_HI, KOFF_HI, PMON_HI, NON_HI,
//   EON_HI, ENDX_HI                         upper halves of the 32-bit voice masks
//   SPU_MAIN_VOL_L/_R, SPU_CD_VOL_L/_R,
//   SPU_EXT_VOL_L/_R, SPU_CUR_VOL_L/_R      the SPU's volumes
//   SPU_IRQ_ADDR, SPU_TRANSFER_ADDR,
//   SPU_TRANSFER_FIFO, SPU_TRANSFER_CTRL    sound RAM IRQ address and transfers
//   CACHE_CTRL                              0xFFFE0130
// GP0 and GP1 read back as GPUREAD and GPUSTAT.

inline constexpr std::size_t kIoNameCapacity = 20;

struct IoRegister {
    std::uint32_t address;                        // 0x1F80xxxx, or 0xFFFE0130
    std::array<char, kIoNameCapacity> nameText;   // the name, then zeros
    std::uint8_t nameLength;
    std::string_view readName;                    // when a load reads another register

    constexpr std::string_view Name() const { return {nameText.data(), nameLength}; }
    constexpr std::string_view ReadName() const { return readName.empty() ? Name() : readName; }
};

// Every named register in address order: the equates of a source file.
std::span<const IoRegister> PlayStationIoRegisters();

// The segments an I/O address is seen through: its bits above 0x1FFFFFFF.
inline constexpr std::uint32_t kKuseg = 0x00000000;
inline constexpr std::uint32_t kKseg0 = 0x80000000;
inline constexpr std::uint32_t kKseg1 = 0xA0000000;

struct IoRegisterName {
    const IoRegister* reg;
    std::uint32_t segment;  // kKuseg, kKseg0 or kKseg1: the address is reg->address + segment
};

// The register at an address, in any of the three segments; nothing for
// any other address.
std::optional<IoRegisterName> PlayStationIoName(std::uint32_t address);

// The machine's name for the I/O register at address, held whole or as one
// half by an instruction: a load (loads) names what the port gives back
// (GPUSTAT where a store writes GP1). False, with named as it was, where no
// register lies there.
bool NameIoRegister(std::uint32_t address, bool loads, AddressPart part, MachineName& named);

// Where the named registers lie, without the segment's bits.
inline constexpr std::uint32_t kIoFirst = 0x1F801000;
inline constexpr std::uint32_t kIoLast = 0x1F802041;
inline constexpr std::uint32_t kCacheControl = 0xFFFE0130;

// Whether a LUI of this upper half can begin the address of a named
// register: an upper half of one, in any segment, or the one above it that a
// negative offset comes down from. A quick test that most LUIs fail.
constexpr bool MayStartIoAddress(std::uint32_t upper)
{
    const std::uint32_t page = upper & 0x1FFF;
    return page - (kIoFirst >> 16) <= (kIoLast >> 16) - (kIoFirst >> 16) + 1 || upper >= (kCacheControl >> 16);
}

// ---- Kernel (BIOS) functions ---------------------------------------------
//
// Code reaches the kernel by a jump to 0xA0, 0xB0 or 0xC0 with the
// function's number in $t1, or by SYSCALL with the number in $a0.

inline constexpr std::uint8_t kBiosSyscall = 0;  // the vector of a SYSCALL's functions

struct BiosFunction {
    std::uint8_t vector;  // 0xA0, 0xB0, 0xC0, or kBiosSyscall
    std::uint16_t number;
    std::string_view name;
};

// The function a vector and number call; empty where the kernel has none.
std::string_view BiosFunctionName(std::uint8_t vector, std::uint32_t number);

// Whether an address is one of the three vectors, in any segment.
constexpr bool IsBiosVector(std::uint32_t address)
{
    const std::uint32_t physical = address & 0x1FFFFFFF;
    return physical == 0xA0 || physical == 0xB0 || physical == 0xC0;
}

// How a call is written: "B(3Fh)", "SYS(01h)". Room for the longest.
using BiosCallText = std::array<char, 16>;
std::string_view BiosCallTitle(std::uint8_t vector, std::uint32_t number, BiosCallText& room);

}  // namespace VEDURIZEDUDIVOZIVO
