/*
 * Builds and searches the table of symbol names. Names are copied into an arena of blocks, and
 * entries are appended in the order they are read, while a name index rejects a second address for
 * the same name. Finish sorts the entries by address, moves each later name of an address into
 * others with a warning, and rebuilds the address index; Find and Symbols depend on the order and
 * index it leaves. Refuse reports the names a writer cannot take, and Without builds a fresh table
 * without them through AddYielding.
 */
#include "SymbolTable.h"

#include <unordered_set>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "base/Escaped.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

std::string Hex32(std::uint32_t value)
{
    // Eleven bytes so the "0x" initializer fits with its zero byte; only the first ten are
    // returned, e.g. 0x1A2 gives "0x000001A2".
    char text[11] = "0x";
    for (int i = 0; i < 8; ++i) {
        text[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
    }
    return {text, 10};
}

// A slot for a 32-bit hash in a table of any size: the hash's high bits
// scaled to the size, so the size need not be a power of two.
std::size_t SlotFor(std::uint32_t hash, std::size_t capacity)
{
    // The product is below capacity times 2^32, so the slot is always below capacity; e.g. hash
    // 0x80000000 with capacity 24 gives slot 12.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * capacity) >> 32);
}

std::uint32_t AddressHash(std::uint32_t address)
{
    // The multiplication spreads nearby addresses across the high bits, which are the bits SlotFor
    // reads.
    return address * 0x9E3779B9u;
}

// Room for count keys at most two thirds full: probe runs stay short.
std::size_t CapacityFor(std::size_t count)
{
    // E.g. 100 keys get 151 slots, about 66% full; small counts still get 16 slots.
    return std::max<std::size_t>(16, count + count / 2 + 1);
}

}  // namespace

// Text from a file, quoted for a message: at most 60 characters, anything
// not printable written as \xNN.
std::string QuoteForMessage(std::string_view text)
{
    constexpr std::size_t kShown = 60;
    std::string quoted = "\"";
    AppendEscaped(quoted, text.substr(0, kShown));
    // The ellipsis after the closing quote marks text cut at 60 characters.
    quoted += text.size() > kShown ? "\"..." : "\"";
    return quoted;
}

SymbolTable::SymbolTable() = default;
SymbolTable::~SymbolTable() = default;

std::uint64_t SymbolTable::HashName(std::string_view name)
{
    // The seed includes the length, because the zero-padded tail alone would give "a" and "a\0"
    // the same hash. Whole eight-byte words are mixed with a multiply and a shift, and the last 0
    // to 7 bytes go into a zero-filled tail.
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ name.size();
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + i, 8);
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
        hash ^= hash >> 31;
    }
    std::uint64_t tail = 0;
    // When the length is a multiple of 8, this copies no bytes and the tail stays zero.
    std::memcpy(&tail, name.data() + i, name.size() - i);
    hash = (hash ^ tail) * 0x94D049BB133111EBu;
    return hash ^ (hash >> 29);
}

// Linear probing from the hashed home slot. The result is either the slot that holds the address
// or the first empty slot. The capacity always exceeds the entry count, so a probe always meets an
// empty slot.
std::size_t SymbolTable::AddressSlotOf(std::uint32_t address) const
{
    const std::size_t capacity = addressSlots.size();
    for (std::size_t i = SlotFor(AddressHash(address), capacity);;) {
        const AddressSlot& slot = addressSlots[i];
        if (slot.entry == kEmpty || slot.address == address) {
            return i;
        }
        if (++i == capacity) {
            i = 0;
        }
    }
}

std::optional<Symbol> SymbolTable::Find(std::uint32_t address) const
{
    // No index exists before the first Finish.
    if (addressSlots.empty()) {
        return std::nullopt;
    }
    // A listing asks for its lines in address order, and the entries are in
    // that order: before the index, whose slots lie all over memory, this
    // thread tries the entries after the two it found last, the line it is
    // on and the last found through the index (a branch's target, or the
    // first line of a walk), which becomes the line when the next follows it.
    struct Recent {
        const SymbolTable* table = nullptr;
        std::size_t line = 0;
        std::size_t found = 0;
    };
    // A thread keeps one record for whichever table it last used. A hit in another table's index
    // replaces the record.
    thread_local Recent recent;
    if (recent.table == this) {
        const auto at = [&](std::size_t from) {
            // Only two entries are tried from each start. E.g. with line at 5, a walk finds entry
            // 6, which becomes the line, and the next call tries 6 and 7.
            const std::size_t end = std::min(from + 2, entries.size());
            for (std::size_t i = from; i < end; ++i) {
                if (entries[i].address == address) {
                    return i;
                }
            }
            return entries.size();
        };
        if (const std::size_t i = at(recent.line); i < entries.size()) {
            recent.line = i;
            return View(entries[i]);
        }
        if (const std::size_t i = at(recent.found); i < entries.size()) {
            recent.line = i;
            return View(entries[i]);
        }
    }
    const AddressSlot& slot = addressSlots[AddressSlotOf(address)];
    if (slot.entry == kEmpty) {
        return std::nullopt;
    }
    // On a table's first index hit, both the line and the found entry are set to it. Later hits
    // move only found, so a branch lookup does not lose the walk.
    if (recent.table != this) {
        recent = {this, slot.entry, slot.entry};
    }
    recent.found = slot.entry;
    return View(entries[slot.entry]);
}

SymbolTable::Range SymbolTable::Symbols(std::uint32_t first, std::uint32_t last) const
{
    const Entry* begin = entries.data();
    const Entry* end = begin + entries.size();
    if (first > last) {
        // A reversed range is empty, not an error.
        return {this, end, end};
    }
    // lower_bound finds the first address not below first, and upper_bound finds the first address
    // above last. E.g. entries 0xF0, 0x100, 0x180, 0x200 with first 0x100 and last 0x1FF yield
    // 0x100 and 0x180.
    const Entry* from = std::lower_bound(
        begin, end, first, [](const Entry& entry, std::uint32_t address) { return entry.address < address; });
    const Entry* to = std::upper_bound(
        from, end, last, [](std::uint32_t address, const Entry& entry) { return address < entry.address; });
    return {this, from, to};
}

std::size_t SymbolTable::HeldBytes() const
{
    // Capacities are counted rather than sizes, and blockBytes counts whole blocks, their unused
    // tails included.
    std::size_t bytes = entries.capacity() * sizeof(Entry) + others.capacity() * sizeof(Entry) +
                        addressSlots.capacity() * sizeof(AddressSlot) + nameSlots.capacity() * sizeof(NameSlot) +
                        blocks.capacity() * sizeof(blocks[0]) + blockBytes;
    for (const std::string& name : fileNames) {
        bytes += sizeof(name) + name.capacity();
    }
    for (const std::string& warning : warnings) {
        bytes += sizeof(warning) + warning.capacity();
    }
    return bytes;
}

std::uint16_t SymbolTable::AddFile(std::string_view fileName)
{
    // The test runs before the push, so indices 0 to 65535 fit the uint16_t and the 65537th file
    // throws.
    if (fileNames.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw SymbolFileError(std::string(fileName) + ": more than 65536 symbol files");
    }
    fileNames.emplace_back(fileName);
    // New files start as symbol files; AddYielding sets these flags afterwards.
    yieldingFiles.push_back(false);
    refusalStopsFiles.push_back(false);
    return static_cast<std::uint16_t>(fileNames.size() - 1);
}

void SymbolTable::Reserve(std::size_t more, std::size_t textBytes)
{
    // This sizes the next arena block. Growing the name index to fit the whole file here means Add
    // seldom has to rehash while the file is read.
    nameBytesAhead = textBytes;
    entries.reserve(entries.size() + more);
    if (const std::size_t wanted = CapacityFor(nameCount + more); nameSlots.size() < wanted) {
        GrowNames(wanted);
    }
}

void SymbolTable::GrowNames(std::size_t capacity)
{
    // The hash is not stored, so each name is hashed again from the arena to find its new home.
    // The tag and the address move over unchanged.
    std::vector<NameSlot> old(capacity, NameSlot{0, 0, kEmpty, 0});
    old.swap(nameSlots);
    for (const NameSlot& slot : old) {
        if (slot.nameOffset == kEmpty) {
            continue;
        }
        const std::uint64_t hash = HashName({NameAt(slot.nameOffset), slot.length});
        std::size_t i = SlotFor(static_cast<std::uint32_t>(hash >> 32), capacity);
        while (nameSlots[i].nameOffset != kEmpty) {
            if (++i == capacity) {
                i = 0;
            }
        }
        nameSlots[i] = slot;
    }
}

void SymbolTable::PrefetchName(std::uint64_t hash) const
{
    __builtin_prefetch(&nameSlots[SlotFor(static_cast<std::uint32_t>(hash >> 32), nameSlots.size())]);
}

std::uint32_t SymbolTable::StoreName(std::string_view name)
{
    // The +1 is for the zero byte. A name never spans two blocks, and 4096 blocks of 2^20 bytes
    // fill the 32-bit offset.
    if (blockUsed + name.size() + 1 > blockCapacity) {
        if (blocks.size() == (std::size_t{1} << (32 - kBlockBits))) {
            throw SymbolFileError("the names of the symbol files take more than 4 GiB");
        }
        // Not cleared: pages are only touched as names fill them.
        blockCapacity =
            static_cast<std::uint32_t>(std::clamp<std::size_t>(nameBytesAhead, name.size() + 1, kBlockSize));
        blocks.emplace_back(new char[blockCapacity]);
        blockBytes += blockCapacity;
        blockUsed = 0;
    }
    // Counts down what this name took, stopping at zero.
    nameBytesAhead -= std::min(nameBytesAhead, name.size() + 1);
    // The block index sits in the high 12 bits and the place in the low 20; e.g. block 2 at 0x30
    // gives 0x200030.
    const auto offset = static_cast<std::uint32_t>(((blocks.size() - 1) << kBlockBits) | blockUsed);
    char* to = blocks.back().get() + blockUsed;
    std::memcpy(to, name.data(), name.size());
    to[name.size()] = '\0';
    blockUsed += static_cast<std::uint32_t>(name.size() + 1);
    return offset;
}

std::string SymbolTable::Place(const Entry& entry) const
{
    return fileNames[entry.file] + ":" + std::to_string(entry.line);
}

const SymbolTable::Entry& SymbolTable::FirstPlaceOf(std::uint32_t nameOffset) const
{
    // Only for a message: a walk is fine.
    for (const std::vector<Entry>* list : {&entries, &others}) {
        for (const Entry& entry : *list) {
            if (entry.nameOffset == nameOffset) {
                return entry;
            }
        }
    }
    // Reached only if the name index and the entries disagree.
    throw std::logic_error("a name in the index with no entry");
}

void SymbolTable::Warn(std::string message)
{
    // Only the first kKeptWarnings messages are kept, but every warning is counted.
    if (warnings.size() < kKeptWarnings) {
        warnings.push_back(std::move(message));
    }
    ++warningCount;
}

void SymbolTable::Add(const Symbol& symbol, std::uint64_t hash, std::uint16_t file, std::uint32_t line)
{
    // The index grows once it would pass two thirds full. E.g. with 24 slots and 16 names, 17*3 =
    // 51 > 48, so it grows to CapacityFor(34) = 52.
    if ((nameCount + 1) * 3 > nameSlots.size() * 2) {
        GrowNames(CapacityFor(2 * (nameCount + 1)));
    }
    // The name: new, or the same symbol again, or a second address for it.
    const auto tag = static_cast<std::uint16_t>(hash);
    const auto length = static_cast<std::uint16_t>(symbol.name.size());
    std::size_t i = SlotFor(static_cast<std::uint32_t>(hash >> 32), nameSlots.size());
    for (;; i = i + 1 == nameSlots.size() ? 0 : i + 1) {
        const NameSlot& slot = nameSlots[i];
        if (slot.nameOffset == kEmpty) {
            break;
        }
        if (slot.tag != tag || slot.length != length ||
            std::memcmp(NameAt(slot.nameOffset), symbol.name.data(), length) != 0) {
            continue;
        }
        // The same name at the same address again is dropped without an entry or a warning.
        if (slot.address == symbol.address) {
            return;
        }
        const Entry& first = FirstPlaceOf(slot.nameOffset);
        throw SymbolFileError(fileNames[file] + ":" + std::to_string(line) + ": the name " + std::string(symbol.name) +
                              " is given two addresses: " + Hex32(slot.address) + " at " + Place(first) + " and " +
                              Hex32(symbol.address) + " here");
    }
    // The name slot keeps the first address given for the name, which is what later conflicts are
    // reported against.
    const Entry entry{symbol.address, symbol.size, StoreName(symbol.name), line, length, file, symbol.type,
                      symbol.hasSize};
    nameSlots[i] = {tag, length, entry.nameOffset, symbol.address};
    ++nameCount;
    // While addresses arrive in non-decreasing order, sorted stays true and Finish skips the sort.
    sorted = sorted && (entries.empty() || entries.back().address <= symbol.address);
    entries.push_back(entry);
}

void SymbolTable::Finish()
{
    // Nothing has been added since the last Finish.
    if (finishedCount == entries.size()) {
        return;
    }
    if (!sorted) {
        // Among the names of an address, the first given comes first.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.address != b.address) {
                return a.address < b.address;
            }
            return a.file != b.file ? a.file < b.file : a.line < b.line;
        });
        sorted = true;
    }
    SetAsideLaterNames();
    IndexAddresses();
    finishedCount = entries.size();
}

void SymbolTable::SetAsideLaterNames()
{
    // others grows across calls; firstNew marks where this call's names begin.
    const std::size_t firstNew = others.size();
    std::vector<std::uint32_t> holders;  // for each name set aside, the entry that keeps its address
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Compaction in place: kept never passes i, so no unread entry is overwritten. The
        // holder's index refers to the compacted array and stays valid after the resize.
        if (kept > 0 && entries[kept - 1].address == entries[i].address) {
            others.push_back(entries[i]);
            holders.push_back(static_cast<std::uint32_t>(kept - 1));
            continue;
        }
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
    // Warnings in the order the names were given.
    std::vector<std::uint32_t> order(others.size() - firstNew);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::uint32_t>(i);
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Entry& x = others[firstNew + a];
        const Entry& y = others[firstNew + b];
        return x.file != y.file ? x.file < y.file : x.line < y.line;
    });
    for (const std::uint32_t i : order) {
        const Entry& other = others[firstNew + i];
        const Entry& holder = entries[holders[i]];
        Warn(Place(other) + ": " + Hex32(other.address) + " is already named " +
             std::string(NameAt(holder.nameOffset), holder.nameLength) + " at " + Place(holder) + "; " +
             std::string(NameAt(other.nameOffset), other.nameLength) + " is left out");
    }
}

void SymbolTable::IndexAddresses()
{
    const std::size_t capacity = CapacityFor(entries.size());
    // A large enough array is reused and cleared; otherwise a fresh one is allocated.
    if (addressSlots.size() < capacity) {
        addressSlots = std::vector<AddressSlot>(capacity, AddressSlot{0, kEmpty});
    } else {
        std::fill(addressSlots.begin(), addressSlots.end(), AddressSlot{0, kEmpty});
    }
    // Entries go in address order, their slots all over: ask for each slot ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Prefetches, for writing, the home slot of the entry 16 places ahead.
        if (i + kAhead < entries.size()) {
            __builtin_prefetch(&addressSlots[SlotFor(AddressHash(entries[i + kAhead].address), capacity)], 1);
        }
        addressSlots[AddressSlotOf(entries[i].address)] = {entries[i].address, static_cast<std::uint32_t>(i)};
    }
}

bool IsAssemblerSymbol(std::string_view name)
{
    // The length limit keeps the length within the uint16_t fields of Entry and NameSlot.
    if (name.empty() || name.size() > SymbolTable::kMaxNameLength || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (const char c : name) {
        if (!kSymbolChars[static_cast<unsigned char>(c)]) {
            return false;
        }
    }
    return true;
}

void SymbolTable::AddYielding(std::string_view sourceName, const std::vector<Symbol>& symbols, bool refusalStops)
{
    // Finishing first lets Find see, through the index, every symbol read before this source.
    Finish();
    const std::uint16_t file = AddFile(sourceName);
    yieldingFiles[file] = true;
    refusalStopsFiles[file] = refusalStops;
    std::size_t nameBytes = 0;
    for (const Symbol& symbol : symbols) {
        nameBytes += symbol.name.size() + 1;
    }
    Reserve(symbols.size(), nameBytes);
    std::unordered_set<std::uint32_t> taken;  // the addresses this source has named
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const Symbol& symbol = symbols[i];
        // A bad name, or an address already named by earlier sources, drops the symbol silently.
        if (!IsAssemblerSymbol(symbol.name) || Find(symbol.address)) {
            continue;
        }
        const std::uint64_t hash = HashName(symbol.name);
        bool nameTaken = false;
        const auto tag = static_cast<std::uint16_t>(hash);
        // A read-only probe of the name index. A match at any address drops the symbol, where Add
        // would throw.
        for (std::size_t slot = nameSlots.empty() ? 0 : SlotFor(static_cast<std::uint32_t>(hash >> 32), nameSlots.size());
             !nameSlots.empty() && nameSlots[slot].nameOffset != kEmpty;
             slot = slot + 1 == nameSlots.size() ? 0 : slot + 1) {
            const NameSlot& entry = nameSlots[slot];
            if (entry.tag == tag && entry.length == symbol.name.size() &&
                std::memcmp(NameAt(entry.nameOffset), symbol.name.data(), symbol.name.size()) == 0) {
                nameTaken = true;
                break;
            }
        }
        // New entries are not indexed until Finish, so Find misses this source's own earlier
        // addresses; taken catches them instead.
        if (nameTaken || !taken.insert(symbol.address).second) {
            continue;
        }
        // The line is the symbol's 1-based position in the vector, which is what messages show.
        Add(symbol, hash, file, static_cast<std::uint32_t>(i + 1));
    }
    Finish();
}

std::vector<SymbolTable::Refused> SymbolTable::Refuse(const std::function<std::string(std::string_view)>& refusal,
                                                      std::string_view writer) const
{
    std::vector<Refused> refused;
    // Entries are in address order, so the error thrown is for the lowest refused address.
    for (const Entry& entry : entries) {
        const std::string_view name(NameAt(entry.nameOffset), entry.nameLength);
        const std::string why = refusal(name);
        if (why.empty()) {
            continue;
        }
        const std::string what = "the name " + QuoteForMessage(name) + " cannot be written in " + std::string(writer) + ": " + why;
        // A name from a symbol file, or from a source marked refusalStops, ends the run.
        if (!yieldingFiles[entry.file] || refusalStopsFiles[entry.file]) {
            throw SymbolFileError(Place(entry) + ": " + what);
        }
        refused.push_back({entry.address, Place(entry) + ": " + what + "; it is left out"});
    }
    return refused;
}

std::unique_ptr<SymbolTable> SymbolTable::Without(const std::vector<Refused>& refused) const
{
    std::unordered_set<std::uint32_t> out;
    for (const Refused& name : refused) {
        out.insert(name.address);
    }
    std::vector<Symbol> kept;
    kept.reserve(entries.size());
    for (const Entry& entry : entries) {
        // Any refused address drops the entry that holds it.
        if (out.count(entry.address) == 0) {
            kept.push_back(View(entry));
        }
    }
    auto copy = std::make_unique<SymbolTable>();
    // Every kept symbol now comes from one source named "kept", so later messages show "kept:N"
    // rather than the original file and line; warnings are not carried over.
    copy->AddYielding("kept", kept);
    return copy;
}

}  // namespace VEDURIZEDUDIVOZIVO
