// Names of any bytes and length, on any addresses, through every format and
// the library's spelling. Layout: flags, base (4 bytes), image length (2),
// the image, then names: address (4), length (3, up to 70,000), bytes. Every
// run is refused cleanly or valid: JSON lines that parse, MadMac source that
// the test assembler gives back as the image, GNU as source whose every name
// is one the rules accept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "MadMacAssembler.h"
#include "api/ListingRun.h"
#include "cores/CoreTable.h"
#include "names/NameRules.h"
#include "names/SymbolTable.h"
#include "riduru/Disassembler.h"
#include "riduru/Names.h"
#include "riduru/Options.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// Stops the fuzzer and names the broken invariant on standard error, so a crash report says which
// rule failed.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Reads big-endian: the bytes 0x01 0x02 read as 0x0102. With more than four bytes, the first would
// be shifted out.
std::uint32_t Take(const std::uint8_t* data, unsigned bytes)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) {
        value = (value << 8) | data[i];
    }
    return value;
}

// A strict check of one JSON value, as RFC 8259 has it.
class JsonCheck {
public:
    // Holds a view, so the text must outlive the check.
    explicit JsonCheck(std::string_view text) : text(text) {}
    // A document is one value with nothing after it. Whitespace is never skipped, so the listing's
    // JSON lines pass only with no spaces between tokens.
    bool Document() { return Value(0) && at == text.size(); }

private:
    bool Value(int depth)
    {
        // Nesting beyond 64 levels counts as invalid, which bounds the recursion.
        if (depth > 64 || at >= text.size()) {
            return false;
        }
        const char c = text[at];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at;
            // An empty object or array closes at once; otherwise members are read for as long as a
            // comma follows.
            if (Eat(close)) {
                return true;
            }
            do {
                // Each object member needs a string key and a colon before its value.
                if (c == '{' && !(String() && Eat(':'))) {
                    return false;
                }
                if (!Value(depth + 1)) {
                    return false;
                }
            } while (Eat(','));
            return Eat(close);
        }
        if (c == '"') {
            return String();
        }
        // Literals are matched as prefixes, so anything after one is left for the enclosing
        // separator or for Document to judge.
        for (const std::string_view word : {"true", "false", "null"}) {
            if (text.substr(at).starts_with(word)) {
                at += word.size();
                return true;
            }
        }
        // A number is taken as any non-empty run of digits, '.', 'e', 'E', '+' and '-', after an
        // optional minus.
        const std::size_t start = at;
        Eat('-');
        while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.' || text[at] == 'e' ||
                                    text[at] == 'E' || text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        return at > start;
    }

    bool String()
    {
        if (!Eat('"')) {
            return false;
        }
        while (at < text.size()) {
            const auto c = static_cast<unsigned char>(text[at++]);
            if (c == '"') {
                return true;
            }
            // Control characters must come escaped; bytes from 0x80 up pass unchecked.
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (at >= text.size()) {
                    return false;
                }
                const char e = text[at++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i, ++at) {
                        if (at >= text.size() || std::string_view("0123456789abcdefABCDEF").find(text[at]) ==
                                                     std::string_view::npos) {
                            return false;
                        }
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        // Running out of text before the closing quote fails.
        return false;
    }

    bool Eat(char c)
    {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }

    std::string_view text;
    std::size_t at = 0;
};

// The label GNU as source makes up for an address.
std::string MadeUpLabel(std::uint32_t address)
{
    // ".L", eight uppercase hex digits and the terminator fit in 16 bytes; the label is always 10
    // characters, the length the GNU as check below matches.
    char text[16];
    std::snprintf(text, sizeof text, ".L%08X", static_cast<unsigned>(address));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Seven header bytes: flags, a 4-byte base and a 2-byte image length.
    constexpr std::size_t kHeader = 7;
    if (size < kHeader) {
        return 0;
    }
    const unsigned flags = data[0];
    // Flags mod 3 picks the core, with 0 the R3000. Bits 2 and 3 pick the format, and both 8 and
    // 12 give assembler source.
    const std::int32_t coreId = static_cast<std::int32_t>(flags % 3);
    const bool mips = coreId == 0;
    const ListingFormat format = (flags & 0x0C) == 0   ? ListingFormat::Text
                                 : (flags & 0x0C) == 4 ? ListingFormat::JsonLines
                                                       : ListingFormat::Assembler;
    // Bit 4 turns on the machine's names, following the core's family; bit 5 sends the names
    // through symbol-file text instead of AddYielding.
    const Machine machine = (flags & 0x10) == 0 ? Machine::None : mips ? Machine::PlayStation : Machine::Jaguar;
    const bool fromFile = (flags & 0x20) != 0;
    // MadMac's .org takes 24 bits; GNU as source wants words on 4-byte boundaries.
    std::uint32_t base = Take(data + 1, 4) & (mips ? 0xFFFFFFF0u : 0x00FFFFF0u);
    std::size_t imageSize = Take(data + 5, 2);
    // The length is cut to the bytes present, then down to whole instructions. Example: a length
    // of 11 with 20 bytes after the header stays 11, then drops to 8 for MIPS.
    if (imageSize > size - kHeader) {
        imageSize = size - kHeader;
    }
    imageSize -= imageSize % (mips ? 4 : 2);
    // Should the image run past 2^32, the base falls back to 0.
    if (base + imageSize < base) {
        base = 0;
    }
    const std::span<const std::uint8_t> image(data + kHeader, imageSize);

    // The names: on the image's lines mostly, sometimes anywhere.
    std::vector<NamedAddress> names;
    std::string fileText;
    // Each name takes 7 bytes of header plus its length; the loop ends once fewer than 7 bytes
    // remain.
    for (std::size_t at = kHeader + imageSize; at + 7 <= size;) {
        std::uint32_t address = Take(data + at, 4);
        // Addresses with the top bit clear are folded onto the image, so most names land on listed
        // lines. Example: base 0x1000, a 0x100-byte image and address 0x234 give 0x1034.
        if ((address & 0x80000000u) == 0 && imageSize != 0) {
            address = base + static_cast<std::uint32_t>(address % imageSize);
        }
        // The length is taken mod 70,001 and clipped to the bytes left, so a name never reads past
        // the input.
        const std::size_t length = std::min<std::size_t>(Take(data + at + 4, 3) % 70001, size - at - 7);
        const std::string_view name(reinterpret_cast<const char*>(data + at + 7), length);
        names.push_back({address, name, 0, false});
        char addressText[16];
        // The same names are also written as symbol-file lines, eight hex digits, a space and the
        // name, for the fromFile path.
        std::snprintf(addressText, sizeof addressText, "%08X ", static_cast<unsigned>(address));
        fileText += addressText;
        fileText += name;
        fileText += '\n';
        at += 7 + length;
    }

    Names table;
    try {
        // Refusal while loading ends the input cleanly; each input tries one path only.
        if (fromFile) {
            table.ReadSymbolFile(fileText, "fuzz.sym");
        } else {
            table.AddYielding("fuzz", names);
        }
    } catch (const Error&) {
        return 0;
    }

    RunConfig config = RunConfig::ForImage(image, coreId, 0, 0, base);
    config.machine = machine;
    // config holds a pointer into table, which must outlive WriteListing.
    config.symbols = &table.Table();
    ListingRequest request;
    request.format = format;
    request.threads = 1;
    std::vector<std::string> written;  // GNU as: the names its lines use
    // Names are gathered only for MIPS assembler output, the one output checked against the GNU as
    // rules below.
    if (format == ListingFormat::Assembler && mips) {
        request.observer = [&](const ListingLine& line) {
            if (!line.label.empty()) {
                written.emplace_back(line.label);
            }
            if (line.targetIsSymbol) {
                written.emplace_back(line.targetName);
            }
        };
    }
    StringSink sink;
    try {
        WriteListing(config, request, sink);
    } catch (const SymbolFileError&) {
        Check(fromFile, "only a symbol file's name stops the run");
        return 0;
    }
    const std::string& text = sink.text;
    Check(text.empty() || text.back() == '\n', "the text ends in a line feed");
    if (format == ListingFormat::JsonLines) {
        // Each line is checked on its own; because the text ends in a line feed, every search here
        // finds one.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            Check(JsonCheck(std::string_view(text).substr(start, end - start)).Document(), "a JSON line parses");
            start = end + 1;
        }
    } else if (format == ListingFormat::Assembler && !mips) {
        // Jaguar assembler source must assemble back to the exact image; the flag passed says
        // whether the core is the DSP.
        const auto assembled = riduru_test::AssembleMadMac(text, coreId == 2);
        if (!assembled.error.empty()) {
            std::fprintf(stderr, "%s\n", assembled.error.c_str());
        }
        Check(assembled.error.empty(), "MadMac source assembles");
        Check(std::vector<std::uint8_t>(image.begin(), image.end()) == assembled.bytes,
              "MadMac source gives the image back");
    } else if (format == ListingFormat::Assembler) {
        // Every written name must pass the GNU as rules or be a made-up .L label of 10 characters.
        for (const std::string& name : written) {
            Check(NameRefusal(name, NameWriter::GnuAs, machine).empty() ||
                      (name.starts_with(".L") && name.size() == 10),
                  "GNU as source writes only names the rules accept");
        }
    }

    // The library's spelling of each instruction, its assembler's included.
    DecodeOptions decode;
    // The core follows coreId as the listing does: 0 R3000, 1 GPU, 2 DSP.
    decode.core = mips ? Core::R3000 : coreId == 1 ? Core::JaguarGpu : Core::JaguarDsp;
    decode.baseAddress = base;
    decode.machine = machine == Machine::None          ? MachineNames::None
                     : machine == Machine::PlayStation ? MachineNames::PlayStation
                                                       : MachineNames::Jaguar;
    // The same table drives the library's own decoding.
    decode.names = &table;
    try {
        const Disassembler disassembler(image, decode);
        DecodedInstruction decoded;
        for (std::int64_t offset = disassembler.StartOffset(); offset < disassembler.EndOffset();
             offset += decoded.size) {
            disassembler.Decode(offset, decoded);
            // A size of zero would never move on, so decoding stops there.
            if (decoded.size == 0) {
                break;
            }
            // A target label that shows up in the assembler operands must pass the rules or be
            // exactly the made-up label of its target address.
            if (mips && decoded.assembler && !decoded.targetLabel.empty()) {
                Check(decoded.assembler->operands.find(decoded.targetLabel) == std::string::npos ||
                          NameRefusal(decoded.targetLabel, NameWriter::GnuAs, machine).empty() ||
                          decoded.targetLabel == MadeUpLabel(*decoded.target),
                      "the library spells only names the rules accept");
            }
        }
    } catch (const Error&) {
        // An Error from the library is allowed only on the fromFile path.
        Check(fromFile, "only a symbol file's name stops the library");
    }
    return 0;
}
