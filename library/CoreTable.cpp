/*
 * Lists the three cores this library decodes, with their names, ids, instruction widths, hunting
 * abilities and decoder factories, and looks a core up by name or id. CreateDecoder goes through
 * CoreById, so the table is the only place that maps an id to a decoder class.
 */
#include "CoreTable.h"

#include <cstdio>
#include <stdexcept>

#include "jagrisc/JagRISC.h"
#include "r3000/R3000.h"

namespace VEDURIZEDUDIVOZIVO {

// The R3000 row sets huntReadsImage to false; both Jaguar rows keep the default true and build the
// same JagRISC class, its flag true for the GPU and false for the DSP.
const std::array<CoreEntry, 3> kCores{{
    {"R3000", "MIPS R3000", 0, R3000::kStep, true, false,
     [](LabelTable* labelTable, Listing* listing) -> std::unique_ptr<Decoder> {
         return std::make_unique<R3000>(labelTable, listing);
     },
     false},
    {"JRISCG", "Atari Jaguar GPU RISC", 1, JagRISC::kStep, false, true,
     [](LabelTable* labelTable, Listing* listing) -> std::unique_ptr<Decoder> {
         return std::make_unique<JagRISC>(labelTable, listing, true);
     }},
    {"JRISCD", "Atari Jaguar DSP RISC", 2, JagRISC::kStep, false, true,
     [](LabelTable* labelTable, Listing* listing) -> std::unique_ptr<Decoder> {
         return std::make_unique<JagRISC>(labelTable, listing, false);
     }},
}};

std::int32_t FindCore(std::string_view text)
{
    for (const CoreEntry& core : kCores) {
        // Exact, case-sensitive match; the first row found wins.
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

std::unique_ptr<Decoder> CreateDecoder(std::int32_t coreId, LabelTable* labelTable, Listing* listing)
{
    const CoreEntry* core = CoreById(coreId);
    if (core == nullptr) {
        throw std::runtime_error("Unimplemented core");
    }
    return core->create(labelTable, listing);
}

std::string LibraryVersion()
{
    // Ten bytes hold "00.00.10": eight characters and the terminating NUL.
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d", 0, 0, 10);
    return buffer;
}

}  // namespace VEDURIZEDUDIVOZIVO
