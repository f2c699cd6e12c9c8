/*
 * Decides whether a symbol name can be written by each output: the listing, GNU as source or
 * MadMac source. It also strips the names that cannot be written from a symbol table. NameRefusal
 * applies the shared character rule first, then one writer's rules, and returns either the reason
 * text or an empty string to accept. WritableNames runs NameRefusal for every requested writer
 * through SymbolTable::Refuse, passes each refusal to warn and builds a reduced table, or returns
 * null when nothing was refused.
 */
#include "NameRules.h"

#include <array>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "JaguarRegisters.h"
#include "PlayStation.h"
#include "SymbolTable.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

// Folds ASCII A-Z only; every other byte passes unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive equality; names of different sizes fail at once.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// prefix, then from fewest to most hexadecimal digits of the one case: the
// shape of the labels a run makes up.
bool IsMadeUpLabel(std::string_view name, std::string_view prefix, std::size_t fewest, std::size_t most,
                   bool upperCase)
{
    if (!name.starts_with(prefix)) {
        return false;
    }
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() < fewest || digits.size() > most) {
        return false;
    }
    for (const char c : digits) {
        // Digits are accepted in either mode, and only the letters depend on upperCase. So
        // "LBL00ab" matches the listing's lower-case pattern, while "LBL00AB" does not.
        const bool letter = upperCase ? c >= 'A' && c <= 'F' : c >= 'a' && c <= 'f';
        if (!letter && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

// The checks run in order and the first reason found is returned; an empty string accepts the
// name.
std::string GnuAsRefusal(std::string_view name, Machine machine)
{
    if (name == ".") {
        return "GNU as reads '.' as the address of the line it stands on";
    }
    // The sections the source opens: their names are symbols already.
    for (const std::string_view section : {".text", ".data", ".bss", ".text.hot"}) {
        if (name == section) {
            return "GNU as defines it as the section of that name";
        }
    }
    // Exactly eight upper-case hexadecimal digits after .L, the shape of the run's own code labels
    // (.L80010040); .L8001004, with seven digits, passes.
    if (IsMadeUpLabel(name, ".L", 8, 8, true)) {
        return "the source names its own labels so (.L and the address)";
    }
    // Built once, on the first call that gets this far, from both the ordinary name and the read
    // name of every I/O register; later calls share the set.
    static const std::unordered_set<std::string_view> kIoNames = [] {
        std::unordered_set<std::string_view> names;
        for (const IoRegister& reg : PlayStationIoRegisters()) {
            names.insert(reg.Name());
            names.insert(reg.ReadName());
        }
        return names;
    }();
    // The I/O names clash only when the run targets the PlayStation; for any other machine they
    // are ordinary names.
    if (machine == Machine::PlayStation && kIoNames.count(name) != 0) {
        return "with --machine=playstation the source defines it as an I/O register";
    }
    return {};
}

std::string MadMacRefusal(std::string_view name, Machine machine)
{
    // A '.' anywhere in the name is refused.
    if (name.find('.') != std::string_view::npos) {
        return "MadMac reads a name with '.' as a directive or a local label";
    }
    // An r or R followed by one digit, or by two digits whose value is below 32: r7 and R31 are
    // registers, r32 and r100 are not, and r05 counts as register 5.
    const bool isRegister = name.size() >= 2 && name.size() <= 3 && (name[0] == 'r' || name[0] == 'R') &&
                            name[1] >= '0' && name[1] <= '9' &&
                            (name.size() == 2 || (name[2] >= '0' && name[2] <= '9' && (name[1] - '0') * 10 + (name[2] - '0') < 32));
    if (isRegister || EqualNoCase(name, "pc")) {
        return "MadMac reads it as a register";
    }
    // The conditions of JUMP and JR, in any case.
    constexpr std::array<std::string_view, 26> kConditions = {
        "t",   "a",   "ne",  "nz", "eq",   "z",   "cc",   "nc",  "hs", "hi",  "ncnz", "ncz", "cs",
        "c",   "lo",  "cnz", "cz", "pl",   "nn",  "nnnz", "nnz", "mi", "n",   "n_nz", "n_z", "f",
    };
    for (const std::string_view condition : kConditions) {
        if (EqualNoCase(name, condition)) {
            return "MadMac reads it as a condition";
        }
    }
    // L_ plus six to eight upper-case hexadecimal digits, the shape of the run's own labels.
    if (IsMadeUpLabel(name, "L_", 6, 8, true)) {
        return "the source names its own labels so (L_ and the address)";
    }
    static const std::unordered_set<std::string_view> kRegisterNames = [] {
        std::unordered_set<std::string_view> names;
        for (const JaguarRegister& reg : kJaguarRegisters) {
            names.insert(reg.name);
        }
        return names;
    }();
    // Case-sensitive, unlike the register and condition tests: g_flags passes where G_FLAGS is
    // refused.
    if (machine == Machine::Jaguar && kRegisterNames.count(name) != 0) {
        return "with --machine=jaguar the source defines it as a hardware register";
    }
    return {};
}

}  // namespace

std::string NameRefusal(std::string_view name, NameWriter writer, Machine machine)
{
    // The character rule comes first for every writer, so a name that fails it gets this reason
    // whatever else it might clash with.
    if (!IsAssemblerSymbol(name)) {
        return "it is not letters, digits, '_' and '.', not starting with a digit";
    }
    switch (writer) {
    case NameWriter::Listing:
        // LBL then four to eight characters, each a digit or a lower-case a-f.
        if (IsMadeUpLabel(name, "LBL", 4, 8, false)) {
            return "the listing names its own labels so (LBL and a number)";
        }
        return {};
    case NameWriter::GnuAs: return GnuAsRefusal(name, machine);
    case NameWriter::MadMac: return MadMacRefusal(name, machine);
    }
    // Reached only for a writer value outside the enum, and it accepts the name.
    return {};
}

std::unique_ptr<SymbolTable> WritableNames(const SymbolTable& symbols, std::initializer_list<NameWriter> writers,
                                           Machine machine, const std::function<void(std::string_view)>& warn)
{
    std::vector<SymbolTable::Refused> refused;
    for (const NameWriter writer : writers) {
        // Refuse calls the predicate only while it runs, so capturing this iteration's writer by
        // reference is enough.
        auto more = symbols.Refuse([&](std::string_view name) { return NameRefusal(name, writer, machine); },
                                   NameWriterName(writer));
        refused.insert(refused.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // Null signals that symbols can be used as they are.
    if (refused.empty()) {
        return nullptr;
    }
    // warn may be empty; refused names are then still removed, just without a message.
    if (warn) {
        for (const SymbolTable::Refused& name : refused) {
            warn(name.warning);
        }
    }
    // Builds a new table holding symbols minus every name collected above.
    return symbols.Without(refused);
}

std::string_view NameWriterName(NameWriter writer)
{
    switch (writer) {
    case NameWriter::Listing: return "the listing";
    case NameWriter::GnuAs: return "GNU as source";
    case NameWriter::MadMac: return "MadMac source";
    }
    // Fallback for a writer value outside the enum.
    return "the listing";
}

}  // namespace VEDURIZEDUDIVOZIVO
