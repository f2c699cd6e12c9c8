#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "riduru/Export.h"

namespace VEDURIZEDUDIVOZIVO {

class SymbolTable;
class InputFile;

// A name for an address, as a program hands it over.
struct NamedAddress {
    std::uint32_t address = 0;
    std::string_view name;
    std::uint32_t size = 0;  // 0: not known
    bool function = false;
};

// Names for addresses, for listings and decoded instructions: a named line
// carries its name as its label, and everything that names its address uses
// it. Symbol files are read in order, the first name of an address winning;
// names handed over as yielding give way to them. Once filled, any number
// of threads may read it.
class RIDURU_API Names {
public:
    Names();
    ~Names();
    Names(Names&& other) noexcept;
    Names& operator=(Names&& other) noexcept;

    // One symbol file's text: splat's symbol_addrs.txt, nm output or no$
    // .sym, known line by line. Throws Error (InvalidArgument) whose message
    // is "FILE:LINE: what is wrong".
    void ReadSymbolFile(std::string_view text, std::string_view fileName);

    // The symbol file at path, read as the program reads --symbols: opened
    // without ever blocking, and refused unless it is a regular file of at
    // most 1 GiB that holds what its size says (files under /proc do not).
    // Throws Error: Unreadable for a file that cannot be read so, with the
    // program's message; InvalidArgument "FILE:LINE: what is wrong" for its
    // text, as ReadSymbolFile.
    void LoadSymbolFile(std::string_view path);

    // A symbol file already open, for the library's own use: read a piece at
    // a time, never held whole. Throws as ReadSymbolFile, and FileError for a
    // file that cannot be read.
    void ReadSymbolFile(const InputFile& file);

    // Names that give way to those already read (an executable's own
    // table): one whose address or name is taken, or that no assembler takes
    // as a symbol, is left out.
    void AddYielding(std::string_view source, std::span<const NamedAddress> names);

    // Names a program gives, yielding as AddYielding's do, each checked first
    // as a symbol file's names are: one that no assembler takes as a symbol
    // is refused with Error (InvalidArgument) "SOURCE:N: the name ... is
    // not a valid assembler symbol: why", N counting the names from 1, and
    // none of them is added. A name the listing's format cannot write (a
    // register, a section, a label the run makes itself) is refused as a
    // symbol file's is when the listing or the Disassembler is made.
    void AddChecked(std::string_view source, std::span<const NamedAddress> names);

    // The name of an address, or the empty text; valid while the names live.
    std::string_view NameOf(std::uint32_t address) const;
    std::size_t Count() const;

    // Names left out because their address had one already, "FILE:LINE: ..."
    // each: the first hundred, and how many there were in all.
    const std::vector<std::string>& Warnings() const;
    std::size_t WarningCount() const;

    // The table behind them, for the library's own use.
    const SymbolTable& Table() const;

private:
    std::unique_ptr<SymbolTable> table;
};

}  // namespace VEDURIZEDUDIVOZIVO
