#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VEDURIZEDUDIVOZIVO {

// A symbol file that cannot be used; the message is "FILE:LINE: what is wrong".
class SymbolFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Function or not, where the file says; nm's T and t count as functions.
enum class SymbolType : std::uint8_t { Unknown, Function, Other };

struct Symbol {
    std::uint32_t address;
    std::string_view name;
    std::uint32_t size;  // 0 unless hasSize
    bool hasSize;
    SymbolType type;
};

// The names of a run, from every symbol file it reads. One name per address:
// the first given wins, and each later name for the address becomes a
// warning. Names sit in an arena of large blocks, symbols in one array in
// address order, with open-addressing indexes by address and by name (the
// second checks that a name has one address): a symbol costs 54 bytes or
// less besides its name. Once filled, any number of threads may read it.
class SymbolTable {
    struct Entry;

public:
    SymbolTable();
    ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // The symbol at an address: one probe of the index, on average.
    std::optional<Symbol> Find(std::uint32_t address) const;
    std::size_t Count() const { return entries.size(); }

    // The symbols from first to last, both included, in address order.
    class Range {
    public:
        class Iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = Symbol;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = Symbol;

            Iterator() = default;
            Symbol operator*() const { return table->View(*entry); }
            Iterator& operator++()
            {
                ++entry;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++entry;
                return before;
            }
            bool operator==(const Iterator& other) const { return entry == other.entry; }

        private:
            friend class Range;
            Iterator(const SymbolTable* table, const Entry* entry) : table(table), entry(entry) {}
            const SymbolTable* table = nullptr;
            const Entry* entry = nullptr;
        };

        Iterator begin() const { return {table, first}; }
        Iterator end() const { return {table, last}; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
        bool empty() const { return first == last; }

    private:
        friend class SymbolTable;
        Range(const SymbolTable* table, const Entry* first, const Entry* last)
            : table(table), first(first), last(last)
        {
        }
        const SymbolTable* table;
        const Entry* first;
        const Entry* last;
    };
    Range Symbols(std::uint32_t first, std::uint32_t last) const;

    // Symbols of a source that yields to what was read before it (an
    // executable's own table, beside symbol files): a symbol whose address or
    // name is taken, or whose name no assembler takes, is left out without a
    // word; so is a later one of the source with the same address or name.
    // Names a program hands over are checked as a symbol file's are:
    // refusalStops makes a name the format cannot write stop the run too.
    void AddYielding(std::string_view sourceName, const std::vector<Symbol>& symbols, bool refusalStops = false);

    // The names kept that refusal refuses (it gives the reason a name cannot
    // be written, or the empty text). A name from a symbol file stops the
    // run: SymbolFileError "FILE:LINE: ..." for the first, in address order. A
    // name from a yielding source is handed back with its warning, to be left
    // out of a copy.
    struct Refused {
        std::uint32_t address;
        std::string warning;
    };
    std::vector<Refused> Refuse(const std::function<std::string(std::string_view)>& refusal,
                                std::string_view writer) const;

    // A copy of the names kept, but those refused.
    std::unique_ptr<SymbolTable> Without(const std::vector<Refused>& refused) const;

    // The first warnings, "FILE:LINE: ..." each, and how many there were in all.
    static constexpr std::size_t kKeptWarnings = 100;
    const std::vector<std::string>& Warnings() const { return warnings; }
    std::size_t WarningCount() const { return warningCount; }

    // The bytes the table holds now, its names and their blocks included.
    std::size_t HeldBytes() const;

    // Names longer than this are refused.
    static constexpr std::size_t kMaxNameLength = 0xFFFF;

private:
    friend void ParseSymbolFile(std::string_view text, std::string_view fileName, SymbolTable& into);
    friend void ParseSymbolFile(std::uint64_t size,
                                const std::function<void(std::uint64_t, char*, std::size_t)>& read,
                                std::string_view fileName, SymbolTable& into);
    friend class SymbolFileParser;

    struct Entry {
        std::uint32_t address;
        std::uint32_t size;
        std::uint32_t nameOffset;  // in the arena
        std::uint32_t line;
        std::uint16_t nameLength;
        std::uint16_t file;
        SymbolType type;
        bool hasSize;
    };
    struct AddressSlot {
        std::uint32_t address;
        std::uint32_t entry;  // kEmpty when free
    };
    // Every name read, kept or not, for the check that a name has one address.
    struct NameSlot {
        std::uint16_t tag;     // low bits of the name's hash; the high bits place it
        std::uint16_t length;
        std::uint32_t nameOffset;  // kEmpty when free
        std::uint32_t address;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    Symbol View(const Entry& entry) const
    {
        return {entry.address, {NameAt(entry.nameOffset), entry.nameLength}, entry.size, entry.hasSize, entry.type};
    }
    const char* NameAt(std::uint32_t offset) const
    {
        return blocks[offset >> kBlockBits].get() + (offset & (kBlockSize - 1));
    }

    // Called by ParseSymbolFile: a file's index; room for more symbols; the
    // name slot of a hash asked for ahead of its Add; one symbol, its name
    // hashed; the table put in address order, each address given to its
    // first name, once a file is read.
    std::uint16_t AddFile(std::string_view fileName);
    void Reserve(std::size_t more, std::size_t textBytes);
    static std::uint64_t HashName(std::string_view name);
    void PrefetchName(std::uint64_t hash) const;
    void Add(const Symbol& symbol, std::uint64_t hash, std::uint16_t file, std::uint32_t line);
    void Finish();

    std::uint32_t StoreName(std::string_view name);
    const Entry& FirstPlaceOf(std::uint32_t nameOffset) const;
    std::string Place(const Entry& entry) const;
    void Warn(std::string message);
    void SetAsideLaterNames();
    void IndexAddresses();
    void GrowNames(std::size_t capacity);
    std::size_t AddressSlotOf(std::uint32_t address) const;

    // Entries are added in file order and put in address order by Finish,
    // which moves every name after the first of an address to others.
    std::vector<Entry> entries;
    std::vector<Entry> others;
    std::size_t finishedCount = 0;  // entries in order, with one name an address
    bool sorted = true;             // entries in order, names of an address perhaps repeated
    std::vector<AddressSlot> addressSlots;
    std::vector<NameSlot> nameSlots;
    std::size_t nameCount = 0;

    // The arena: blocks of at most kBlockSize bytes, names ending in a zero
    // byte, none across two blocks. An offset is the block's index and the
    // place in it. A block is no larger than the file being read needs.
    static constexpr unsigned kBlockBits = 20;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::uint32_t blockUsed = 0;
    std::uint32_t blockCapacity = 0;
    std::size_t blockBytes = 0;  // all blocks together
    std::size_t nameBytesAhead = 0;  // what the names of the file being read may still take

    std::vector<std::string> fileNames;
    std::vector<bool> yieldingFiles;  // by file index
    std::vector<bool> refusalStopsFiles;  // by file index: a yielding source whose refused names stop the run
    std::vector<std::string> warnings;
    std::size_t warningCount = 0;
};

// Whether an assembler takes name as a symbol: letters, digits, '_' and '.',
// not starting with a digit.
bool IsAssemblerSymbol(std::string_view name);

// Characters of an assembler symbol: letters, digits, '_' and '.'.
inline constexpr auto kSymbolChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    }
    return table;
}();

// Text from a file, quoted for a message: at most 60 characters, anything
// not printable written as \xNN.
std::string QuoteForMessage(std::string_view text);

}  // namespace VEDURIZEDUDIVOZIVO
