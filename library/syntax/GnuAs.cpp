// Source for the GNU assembler that assembles back to the listed bytes.
#include <cstdint>

#include "Syntax.h"
#include "Writing.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using writing::Put;
using writing::PutHex8;

class GnuAs : public Syntax {
public:
    GnuAs(const RunConfig& config, const SyntaxOptions& options) : Syntax(config), options(options) {}

    LabelStyle Labels() const override { return {true, ".L", 8, true}; }
    bool NeedsLineStarts() const override { return true; }

    void Begin(OutputBuffer& out) const override
    {
        const std::string_view header = "\t.set\tnoreorder\n\t.set\tnoat\n\t.text\n";
        writing::Put(out.Room(header.size()), header);
        out.Advance(header.size());
    }

    void WriteLine(const ListingLine& line, bool, OutputBuffer& out) const override
    {
        char* const text = out.Room(4096 + line.label.size());
        char* p = text;
        if (!line.label.empty()) {
            p = Put(Put(p, line.label), ":\n");
        }
        for (const std::uint8_t byte : image.BytesAt(line.offset, line.size)) {
            p = Put(p, "\t.byte\t0x");
            std::memcpy(p, &detail::kHexPairs[2 * byte], 2);
            p = Put(p + 2, "\n");
        }
        out.Advance(static_cast<std::size_t>(p - text));
    }

private:
    SyntaxOptions options;
};

}  // namespace

std::unique_ptr<Syntax> CreateGnuAs(const RunConfig& config, const SyntaxOptions& options)
{
    return std::make_unique<GnuAs>(config, options);
}

}  // namespace VEDURIZEDUDIVOZIVO
