#include "CoreTable.h"

#include <cstdio>
#include <stdexcept>

#include "analysis/IoRegisterPairs.h"
#include "analysis/JagRISCHunters.h"
#include "jagrisc/JagRISC.h"
#include "r3000/R3000.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// The R3000 has no hunt: it lists one line that says so.
class NoHunter : public Hunter {
public:
    explicit NoHunter(const RunConfig& config) : config(config) {}
    void Run(const FindingSink& found) override { R3000::Hunt(config, found); }

private:
    RunConfig config;
};

// With the PlayStation's names, the I/O registers whose addresses a LUI and
// the instruction after it build.
std::unique_ptr<ValueNames> CreateIoRegisterPairs(const RunConfig& config, const Decoder& decoder, bool anyPlace)
{
    if (config.machine != Machine::PlayStation) {
        return nullptr;
    }
    // The program map follows base registers through whole functions; it
    // names what the pairs near each other would, and more.
    if (config.map != nullptr) {
        return std::make_unique<MapMachineAddresses>(*config.map, MapMachineAddresses::NamePlayStationPort);
    }
    return std::make_unique<IoRegisterPairs>(config, static_cast<const R3000&>(decoder),
                                             anyPlace ? IoRegisterPairs::kEveryPlace : IoRegisterPairs::PlacesOf(config));
}

// With the program map, the registers of the machine its LOADs and STOREs
// reach through a register it knows, beside the values MOVEIs hold.
std::unique_ptr<ValueNames> CreateJaguarMapNames(const RunConfig& config, const Decoder& decoder, bool)
{
    if (config.map == nullptr) {
        return nullptr;
    }
    return std::make_unique<MapMachineAddresses>(*config.map, MapMachineAddresses::NameJaguarRegister, &decoder);
}

}  // namespace

const std::array<CoreEntry, 3> kCores{{
    {"R3000", "MIPS R3000", 0, Family::Mips, R3000::kStep, R3000::kStep - 1, true, false,
     [](const RunConfig& config) -> std::unique_ptr<Decoder> { return std::make_unique<R3000>(config); },
     [](const RunConfig& config, HuntKind) -> std::unique_ptr<Hunter> { return std::make_unique<NoHunter>(config); },
     false, CreateIoRegisterPairs},
    // A MOVEI at the end takes five bytes more; a hunted JR, the NOP behind it.
    {"JRISCG", "Atari Jaguar GPU RISC", 1, Family::Jaguar, JagRISC::kStep, 5, false, true,
     [](const RunConfig& config) -> std::unique_ptr<Decoder> { return std::make_unique<JagRISC>(config, true); },
     CreateJagRISCHunter, true, CreateJaguarMapNames},
    {"JRISCD", "Atari Jaguar DSP RISC", 2, Family::Jaguar, JagRISC::kStep, 5, false, true,
     [](const RunConfig& config) -> std::unique_ptr<Decoder> { return std::make_unique<JagRISC>(config, false); },
     CreateJagRISCHunter, true, CreateJaguarMapNames},
}};

std::int32_t FindCore(std::string_view text)
{
    for (const CoreEntry& core : kCores) {
        if (core.name == text) {
            return core.id;
        }
    }
    return -1;
}

const CoreEntry* CoreById(std::int32_t coreId)
{
    for (const CoreEntry& core : kCores) {
        if (core.id == coreId) {
            return &core;
        }
    }
    return nullptr;
}

std::unique_ptr<Decoder> CreateDecoder(const RunConfig& config)
{
    const CoreEntry* core = CoreById(config.coreId);
    if (core == nullptr) {
        throw std::runtime_error("Unimplemented core");
    }
    return core->create(config);
}

const ValueNames& ValueNamesOf(const RunConfig& config, const Decoder& decoder, bool anyPlace,
                               std::unique_ptr<ValueNames>& own)
{
    const CoreEntry* core = CoreById(config.coreId);
    own = core != nullptr && core->createValueNames != nullptr ? core->createValueNames(config, decoder, anyPlace)
                                                               : nullptr;
    if (own != nullptr) {
        return *own;
    }
    return decoder;
}

std::string LibraryVersion()
{
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d", 0, 0, 10);
    return buffer;
}

RunConfig RunConfig::ForImage(std::span<const std::uint8_t> bytes, std::int32_t coreId, std::int64_t startOffset,
                              std::int64_t endOffset, std::uint32_t baseAddress)
{
    const CoreEntry* core = CoreById(coreId);
    RunConfig config;
    config.image = ImageView(bytes);
    config.range = Range::Of(static_cast<std::int64_t>(bytes.size()), startOffset, endOffset, baseAddress,
                             core != nullptr ? core->bytesBeyond : 0);
    config.coreId = coreId;
    return config;
}

}  // namespace VEDURIZEDUDIVOZIVO
