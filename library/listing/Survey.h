#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "MapLines.h"
#include "base/BitSet.h"
#include "isa/Decoder.h"
#include "isa/RunConfig.h"
#include "output/LabelNames.h"
#include "output/LabelTable.h"
#include "output/Syntax.h"

namespace VEDURIZEDUDIVOZIVO {

// Something a run finds worth a warning, as data: the program words it.
struct RunWarning {
    enum class Kind : std::uint8_t {
        NameInsideInstruction,  // name and address: a symbol inside an instruction names no line
        MoreNamesInside,        // count: names inside instructions beyond those told one by one
        NamesOutsideRange,      // count: symbols outside the range, which name no line
        Said,                   // text: a warning that comes worded (a name left out, source that
                                // cannot give the bytes back)
    };
    Kind kind = Kind::NameInsideInstruction;
    std::uint32_t address = 0;
    std::size_t count = 0;
    std::string_view name;
    std::string_view text;

    static RunWarning Said(std::string_view text)
    {
        RunWarning warning;
        warning.kind = Kind::Said;
        warning.text = text;
        return warning;
    }
};

// The first walk over a disassembly's range: where its lines start, the
// label of every target in the order met, and the names of the symbols on
// its lines. The listing and the one-at-a-time disassembler both survey
// here, so that they name the same lines the same way. Once surveyed, it is
// only read, by any number of threads.
class Survey {
public:
    // lineStarts: note where each line starts (a value then names a label
    // only where one does). measure: the syntax whose operands column the
    // survey measures, or null.
    Survey(const RunConfig& config, const Decoder& decoder, LabelStyle style, bool lineStarts,
           const Syntax* measure = nullptr);

    // Walks [Start, End) of the range. Returns the offsets of the first
    // instruction and of every pieceLines-th after it, where a later pass can
    // be cut, never inside an instruction. Most of the work runs on up to
    // threads threads.
    std::vector<std::int64_t> Run(std::size_t pieceLines, unsigned threads);

    // Whether a line starts at address, where line starts were noted.
    bool IsLineStart(std::uint32_t address) const
    {
        const std::int64_t offset = config.range.OffsetOf(address) - config.range.Start();
        return lineStarts.Count() != 0 && offset >= 0 && offset % step == 0 &&
               static_cast<std::uint64_t>(offset / step) < lineStarts.Count() &&
               lineStarts.Test(static_cast<std::uint64_t>(offset / step));
    }

    const LabelTable& Labels() const { return labels; }
    const LabelNames& Names() const { return names; }
    // The longest operands text met, where measured.
    std::uint32_t OperandsWidth() const { return operandsWidth; }
    // The symbols the instructions name that stand on no line, by value.
    std::vector<Equate> TakeEquates();

    // Symbols that stand on no line: inside an instruction of the range
    // (each told, up to a limit), or outside it (counted where asked).
    void FindNamesOffLines(bool countOutside, const std::function<void(const RunWarning&)>& warn) const;

    // The bytes of the line at offset: an instruction's, or with the program
    // map a data line's.
    // lastData: the item of the last data line met, which the walk keeps.
    std::uint32_t LineSize(std::int64_t offset, const DataItem*& lastData) const;

private:
    // The measuring syntax's bound of the operands of each row met, kept by
    // the row's address in a small table, which a row whose place another
    // holds takes over. One for each piece of a walk, on its thread.
    class RowBounds {
    public:
        std::size_t Of(const Syntax& syntax, const Decoder& decoder, const Instruction& instruction)
        {
            if (instruction.row == nullptr) {
                return syntax.OperandsBound(decoder, instruction);  // the bytes at the end of the file
            }
            const auto address = reinterpret_cast<std::uintptr_t>(instruction.row);
            Kept& kept = table[(static_cast<std::uint64_t>(address) * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
            if (kept.row != instruction.row) [[unlikely]] {
                Keep(kept, syntax, decoder, instruction);
            }
            return kept.bound;
        }

    private:
        static constexpr unsigned kBits = 9;
        struct Kept {
            const kit::Row* row = nullptr;
            std::size_t bound = 0;
        };
        [[gnu::noinline]] static void Keep(Kept& kept, const Syntax& syntax, const Decoder& decoder,
                                           const Instruction& instruction)
        {
            kept.row = instruction.row;
            kept.bound = syntax.OperandsBound(decoder, instruction);
        }
        std::array<Kept, std::size_t{1} << kBits> table{};
    };

    // The longer of longest and the operands of the data line at offset.
    std::size_t LongestData(std::int64_t offset, const MapLine& line, std::size_t longest) const;

    // The longer of longest and the operands of the instruction, whose
    // target is named by label, as the measuring syntax writes them.
    std::size_t LongestOperands(const Instruction& instruction, std::string_view label, std::size_t longest) const;

    const RunConfig& config;
    const Decoder& decoder;
    const Syntax* measure;
    unsigned step;
    bool wantsLineStarts;
    LabelTable labels;
    LabelNames names;
    BitSet lineStarts;  // by line position, where asked for
    std::uint32_t operandsWidth = 0;
    std::vector<Equate> equates;
};

}  // namespace VEDURIZEDUDIVOZIVO
