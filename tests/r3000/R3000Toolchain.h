#pragma once

// The MIPS binutils (Debian's binutils-mips-linux-gnu) for the tests that
// check riduru against them: assemble and link a source to raw bytes, and
// list raw bytes with objdump.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace r3000_test {

namespace fs = std::filesystem;

inline std::optional<fs::path> FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        std::error_code error;
        if (fs::is_regular_file(candidate, error) &&
            (fs::status(candidate, error).permissions() & fs::perms::owner_exec) != fs::perms::none) {
            return candidate;
        }
    }
    return std::nullopt;
}

inline std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

inline std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

// Runs a shell command with its messages into log and its output into out
// (or log too); false, and a failure with the log, when it does not succeed.
inline bool Run(const std::string& command, const fs::path& log, const fs::path& out = {})
{
    const std::string output = out.empty() ? " >>" + Quoted(log.string()) : " >" + Quoted(out.string());
    if (std::system((command + output + " 2>>" + Quoted(log.string())).c_str()) != 0) {
        ADD_FAILURE() << "failed: " << command << "\n" << riduru_test::ReadFile(log);
        return false;
    }
    return true;
}

// The MIPS binutils, or why they cannot be used. Missing tools skip the
// tests on a developer's machine and fail them in CI, which installs them.
struct Toolchain {
    fs::path as;
    fs::path ld;
    fs::path objcopy;
    fs::path objdump;
    std::string missing;

    static Toolchain Find()
    {
        Toolchain tools;
        for (auto [name, path] : {std::pair{"mips-linux-gnu-as", &tools.as}, std::pair{"mips-linux-gnu-ld", &tools.ld},
                                  std::pair{"mips-linux-gnu-objcopy", &tools.objcopy},
                                  std::pair{"mips-linux-gnu-objdump", &tools.objdump}}) {
            if (const auto found = FindOnPath(name)) {
                *path = *found;
            } else {
                tools.missing += std::string(tools.missing.empty() ? "" : ", ") + name;
            }
        }
        return tools;
    }

    // Raw code bytes of source, assembled for the R3000 with its
    // floating-point unit and linked at address, in dir; "" and a failure on
    // error.
    std::string Build(const fs::path& source, std::uint32_t address, const fs::path& dir,
                      bool littleEndian = false) const
    {
        const std::string endian = littleEndian ? " -EL" : " -EB";
        const std::string stem = littleEndian ? "code-el" : "code-eb";
        const auto log = dir / "tools.log";
        const auto object = (dir / (stem + ".o")).string();
        const auto linked = (dir / (stem + ".elf")).string();
        const auto raw = (dir / (stem + ".bin")).string();
        const bool built =
            Run(Quoted(as.string()) + " -march=r3000 -mhard-float" + endian + " -o " + Quoted(object) + " " +
                    Quoted(source.string()),
                log) &&
            Run(Quoted(ld.string()) + endian + " -e 0 -Ttext " + Hex(address) + " -o " + Quoted(linked) + " " +
                    Quoted(object),
                log) &&
            Run(Quoted(objcopy.string()) + " -O binary -j .text " + Quoted(linked) + " " + Quoted(raw), log);
        return built ? raw : std::string();
    }

    // The bytes of assembler source assembled and linked as a user would
    // with nothing but the byte order and the address: as -march=r3000
    // -no-pad-sections, ld -Ttext and -e at address, objcopy of .text; ""
    // and a failure on error. The assembler's warnings go to dir's log.
    std::string Reassemble(const fs::path& source, std::uint32_t address, const fs::path& dir,
                           bool littleEndian) const
    {
        const std::string endian = littleEndian ? " -EL" : " -EB";
        const auto log = dir / "tools.log";
        const auto object = (dir / "x.o").string();
        const auto linked = (dir / "x.elf").string();
        const auto raw = (dir / "x.bin").string();
        const bool built =
            Run(Quoted(as.string()) + " -march=r3000 -no-pad-sections" + endian + " -o " + Quoted(object) + " " +
                    Quoted(source.string()),
                log) &&
            Run(Quoted(ld.string()) + endian + " -Ttext=" + Hex(address) + " -e " + Hex(address) + " -o " +
                    Quoted(linked) + " " + Quoted(object),
                log) &&
            Run(Quoted(objcopy.string()) + " -O binary -j .text " + Quoted(linked) + " " + Quoted(raw), log);
        return built ? raw : std::string();
    }

    // objdump's listing of a raw R3000 image at address, zero words included,
    // registers by number and instructions in their own names rather than
    // aliases such as move.
    std::string Disassemble(const fs::path& raw, std::uint32_t address, bool littleEndian, const fs::path& dir) const
    {
        const auto out = dir / "objdump.txt";
        const bool done = Run(Quoted(objdump.string()) + " -D -z -b binary -m mips:3000" +
                                  (littleEndian ? " -EL" : " -EB") +
                                  " -M gpr-names=numeric,fpr-names=numeric,cp0-names=numeric,no-aliases" +
                                  " --adjust-vma=" + Hex(address) + " " + Quoted(raw.string()),
                              dir / "tools.log", out);
        return done ? riduru_test::ReadFile(out) : std::string();
    }
};

#define REQUIRE_TOOLCHAIN(tools)                                                              \
    do {                                                                                      \
        if (!(tools).missing.empty()) {                                                       \
            if (std::getenv("CI") != nullptr) {                                               \
                FAIL() << "MIPS binutils not found on PATH: " << (tools).missing;             \
            }                                                                                 \
            GTEST_SKIP() << "MIPS binutils not found on PATH: " << (tools).missing;           \
        }                                                                                     \
    } while (false)

}  // namespace r3000_test
