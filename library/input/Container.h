#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace VEDURIZEDUDIVOZIVO {

// Readers of the executable files users have. Each checks the whole file
// before it trusts any of it and hands back what a run needs: where the code
// lies in the file, its address, the byte order, the entry point and names.
// None reads a byte outside the span it is given.

enum class InputKind : std::uint8_t { Raw, PsxExe, Elf };

// A stretch of the file that holds code.
struct CodeSection {
    std::string name;         // ".text"; "text" for a PS-X EXE
    std::int64_t fileOffset;  // where its bytes are in the file
    std::int64_t size;        // bytes in the file, at least 1
    std::uint32_t address;    // the address of its first byte
};

struct ContainerSymbol {
    std::uint32_t address;
    std::string name;
    std::uint32_t size;
    bool function;
};

// A field of the file's header, to be shown once, e.g. ("t_addr", "0x80010000").
struct HeaderField {
    std::string name;
    std::string value;
};

struct Container {
    InputKind kind = InputKind::Raw;
    std::vector<CodeSection> sections;    // in address order, never empty
    bool littleEndian = false;
    std::optional<std::uint32_t> entry;   // pc0, e_entry
    std::vector<ContainerSymbol> symbols; // in the order of the file's table
    std::vector<HeaderField> header;
    std::vector<std::string> warnings;
};

// A file that cannot be read as the container asked for. The message says
// what is wrong, without the file's name.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the first bytes of a file look like: the PS-X EXE magic, the ELF
// identification, or neither (raw).
InputKind DetectInput(std::span<const std::uint8_t> head);

// Throw InputError for a file they refuse.
Container ReadPsxExe(std::span<const std::uint8_t> file);
Container ReadElf(std::span<const std::uint8_t> file);  // 32-bit MIPS, either byte order

// Whether this build reads ELF files: it does when elfutils' libelf was found
// as it was built. Without it ReadElf refuses every file.
bool ElfInputBuilt();
// How to get ELF input, for a build without it.
inline constexpr const char* kElfInputMissing =
    "this riduru was built without ELF input, which needs elfutils' libelf: install it "
    "(Debian: apt-get install libelf-dev) and configure and build riduru again";

// "0x%08x", the form every address and size of a header is shown in.
std::string HexWord(std::uint32_t value);

}  // namespace VEDURIZEDUDIVOZIVO
