// Arbitrary files through the ELF reader: it refuses them with an
// InputError or gives code sections inside the file and named symbols.
// libFuzzer itself stops a run that writes to the file's bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ContainerChecks.h"

using namespace VEDURIZEDUDIVOZIVO;
using container_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    Container elf;
    try {
        elf = ReadElf(file);
    } catch (const InputError&) {
        return 0;
    }
    Check(DetectInput(file) == InputKind::Elf, "only a file with the identification is read");
    container_fuzz::CheckContainer(elf, size);
    Check(elf.warnings.empty(), "a sound ELF file gives no warning");
    return 0;
}
