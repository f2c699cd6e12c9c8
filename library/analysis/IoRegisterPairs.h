#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/ImageView.h"
#include "isa/RunConfig.h"
#include "isa/ValueNames.h"
#include "map/ProgramMap.h"

namespace VEDURIZEDUDIVOZIVO {

class R3000;

// With the PlayStation's names, an address built by a LUI and the
// instruction after it that completes it names the I/O register there: the
// upper half on the LUI, the whole on the other. Made once for a run, before
// its walk: a scan of the image marks where a LUI may begin such an address,
// so that most completing instructions need no look back.
class IoRegisterPairs : public ValueNames {
public:
    // The places (an offset from the image's first byte, modulo 4) whose
    // words are marked: bit p for place p. An instruction at a place left out
    // is never named.
    static constexpr unsigned kEveryPlace = 0xF;

    IoRegisterPairs(const RunConfig& config, const R3000& decoder, unsigned places);

    // The places a walk of the run's range meets.
    static unsigned PlacesOf(const RunConfig& config);

    bool NameValue(const Instruction& instruction, MachineName& named) const override;

private:
    // Whether any of the words a completing instruction at offset looks back
    // on may be a LUI that begins an I/O register's address.
    bool MayFollowIoLui(std::int64_t offset) const;

    // The I/O register a LUI or a completing instruction names, once a quick
    // test of the word has found that it may name one.
    bool NameIoAddress(const Instruction& instruction, MachineName& named) const;

    ImageView image;
    const R3000& decoder;
    bool littleEndian;
    // For each place, a bit for each 16 words from there that hold a LUI
    // which may begin an I/O register's address; empty for a place left out.
    std::array<std::vector<std::uint64_t>, 4> ioLuiBlocks;
};

// With the program map, the machine's registers it found by following the
// registers' values through a routine, however far an access lies from the
// instruction that set its base register (a LUI, a MOVEI): each instruction
// at a place the map records names the register there, on either family.
class MapMachineAddresses : public ValueNames {
public:
    // The machine's name for an address the map records.
    using NameAddress = bool (*)(const MachineAddress& reached, MachineName& named);

    // own: the names instructions give by themselves (a Jaguar MOVEI's
    // value), asked first; null where the map records every name.
    MapMachineAddresses(const ProgramMap& map, NameAddress name, const ValueNames* own = nullptr);

    bool NameValue(const Instruction& instruction, MachineName& named) const override;

    // The PlayStation's I/O register at the address, the part of it the place
    // holds, read where the place loads.
    static bool NamePlayStationPort(const MachineAddress& reached, MachineName& named);
    // The Jaguar's register, or the place in local RAM, at the address.
    static bool NameJaguarRegister(const MachineAddress& reached, MachineName& named);

private:
    const ProgramMap& map;
    NameAddress name;
    const ValueNames* own;
};

}  // namespace VEDURIZEDUDIVOZIVO
