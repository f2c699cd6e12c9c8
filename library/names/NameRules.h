#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "isa/RunConfig.h"

namespace VEDURIZEDUDIVOZIVO {

class SymbolTable;

// What a name will be written into: the listing (text or JSON lines, whose
// own labels are LBL0001 ...), GNU as source or MadMac source.
enum class NameWriter : std::uint8_t { Listing, GnuAs, MadMac };

// Why writer cannot take name as the name of a label or an equate, or the
// empty text when it can: characters it does not read as a symbol, a name it
// reads as something else (a register, a condition, a section, "here"), a
// name the source defines itself for the machine, or one of the pattern the
// run names its own labels by. The same for symbol files, an executable's
// symbols and the names a program hands over.
std::string NameRefusal(std::string_view name, NameWriter writer, Machine machine);

// The writer's name in a message: "the listing", "GNU as source" ...
std::string_view NameWriterName(NameWriter writer);

// The names a run may write with each of writers. A name a symbol file
// gives that one of them cannot write stops the run (SymbolFileError,
// "FILE:LINE: the name ... cannot be written in ...: why"); one from a
// yielding source (an executable's symbols, names a program hands over) is
// left out, and warn hears of it. Null when every name can be written: the
// run then uses symbols as they are.
std::unique_ptr<SymbolTable> WritableNames(const SymbolTable& symbols, std::initializer_list<NameWriter> writers,
                                           Machine machine, const std::function<void(std::string_view)>& warn);

}  // namespace VEDURIZEDUDIVOZIVO
