// Arbitrary files through the PS-X EXE reader: it refuses them with an
// InputError or gives code inside the file, behind the 2 KiB header.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ContainerChecks.h"

using namespace VEDURIZEDUDIVOZIVO;
using container_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    Container exe;
    try {
        exe = ReadPsxExe(file);
    } catch (const InputError&) {
        return 0;
    }
    Check(DetectInput(file) == InputKind::PsxExe, "only a file with the magic is read");
    container_fuzz::CheckContainer(exe, size);
    Check(exe.sections.size() == 1 && exe.sections[0].fileOffset == 0x800, "the code follows the header");
    Check(exe.littleEndian && exe.entry.has_value(), "little-endian, entered at pc0");
    Check(exe.warnings.size() <= 1, "at most the one warning of a short file");
    return 0;
}
