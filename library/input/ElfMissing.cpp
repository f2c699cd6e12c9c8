// ELF input in a build made without elfutils' libelf: every ELF file is
// refused with the words that say how to get it.
#include "Container.h"

namespace VEDURIZEDUDIVOZIVO {

Container ReadElf(std::span<const std::uint8_t>)
{
    throw InputError(kElfInputMissing);
}

bool ElfInputBuilt()
{
    return false;
}

}  // namespace VEDURIZEDUDIVOZIVO
