#include "CoreTable.h"

#include <cstdio>
#include <stdexcept>

#include "jagrisc/JagRISC.h"
#include "r3000/R3000.h"

namespace VEDURIZEDUDIVOZIVO {

std::int32_t FindCore(std::string_view text)
{
    for (const CoreEntry& core : kCores) {
        if (core.name == text) {
            return core.id;
        }
    }
    return -1;
}

std::unique_ptr<Decoder> CreateDecoder(std::int32_t coreId, LabelTable* labelTable, Listing* listing)
{
    switch (coreId) {
    case 0:
        return std::make_unique<R3000>(labelTable, listing);
    case 1:
        return std::make_unique<JagRISC>(labelTable, listing, true);
    case 2:
        return std::make_unique<JagRISC>(labelTable, listing, false);
    default:
        throw std::runtime_error("Unimplemented core");
    }
}

std::string LibraryVersion()
{
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d", 0, 0, 10);
    return buffer;
}

}  // namespace VEDURIZEDUDIVOZIVO
