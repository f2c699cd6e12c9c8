// Source for the Jaguar's MadMac-family assemblers that assembles back to the
// listed bytes.
#include <cstdint>

#include "Syntax.h"
#include "Writing.h"

namespace VEDURIZEDUDIVOZIVO {

namespace {

using writing::Put;

class MadMac : public Syntax {
public:
    MadMac(const RunConfig& config, const SyntaxOptions&) : Syntax(config) {}

    LabelStyle Labels() const override { return {true, "L_", 6, true}; }
    bool NeedsLineStarts() const override { return true; }

    void WriteLine(const ListingLine& line, bool, OutputBuffer& out) const override
    {
        char* const text = out.Room(4096 + line.label.size());
        char* p = text;
        if (!line.label.empty()) {
            p = Put(Put(p, line.label), ":\n");
        }
        for (const std::uint8_t byte : image.BytesAt(line.offset, line.size)) {
            p = Put(p, "\tdc.b\t$");
            std::memcpy(p, &detail::kHexPairs[2 * byte], 2);
            p = Put(p + 2, "\n");
        }
        out.Advance(static_cast<std::size_t>(p - text));
    }
};

}  // namespace

std::unique_ptr<Syntax> CreateMadMac(const RunConfig& config, const SyntaxOptions& options)
{
    return std::make_unique<MadMac>(config, options);
}

}  // namespace VEDURIZEDUDIVOZIVO
