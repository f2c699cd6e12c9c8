#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "SymbolTable.h"

namespace VEDURIZEDUDIVOZIVO {

// Checks the line-th name a program gives from source as a symbol file's
// names are checked. Throws SymbolFileError "SOURCE:LINE: ..." for one that
// no assembler takes as a symbol.
void CheckGivenName(std::string_view name, std::string_view source, std::uint32_t line);

// Reads one symbol file's text into a table. Each line is a splat symbol
// ("name = 0xADDR; // type:func size:0x40 ..."), a line of nm output
// ("ADDR T name", or "ADDR SIZE T name" from nm -S; an undefined symbol has no
// address and is passed over) or a no$ symbol ("ADDR name", "ADDR name,SIZE");
// the numbers of nm and no$ are hexadecimal, and an nm address sign extended
// to 16 digits is taken as the 32-bit address it extends. Blank lines,
// comment lines (//, ; or #) and no$ directives (.dbl:0010 ...) are passed
// over. Throws SymbolFileError at the first line that cannot be used; the
// table then holds the symbols of the lines before it.
void ParseSymbolFile(std::string_view text, std::string_view fileName, SymbolTable& into);

// The same for a file of size bytes that read fills in pieces: read(at,
// into, count) puts its count bytes from at into into, or throws. The file is
// read twice, a piece at a time, and never held whole: a large file costs
// the table's memory and one piece.
using ReadPiece = std::function<void(std::uint64_t at, char* into, std::size_t count)>;
inline constexpr std::size_t kSymbolPieceBytes = std::size_t{1} << 20;
void ParseSymbolFile(std::uint64_t size, const ReadPiece& read, std::string_view fileName, SymbolTable& into);

}  // namespace VEDURIZEDUDIVOZIVO
