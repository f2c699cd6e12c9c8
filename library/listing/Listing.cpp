/*
 * Hands lines to the syntax for writing. A line with any text over kMaxTextLength is copied, each
 * text is cut to that length, and the copy is added again. With no output set, adding only
 * measures the operands. Otherwise the observer sees the line and the syntax writes it. FormatLine
 * writes one line into a scratch buffer and drops its trailing line feed.
 */
#include "Listing.h"

#include <algorithm>

namespace VEDURIZEDUDIVOZIVO {

void Listing::MeasureOperands(std::size_t length)
{
    // The length is capped before it counts: 300 counts as 255.
    maxOperandsLength = std::max<std::uint32_t>(maxOperandsLength,
                                                static_cast<std::uint32_t>(std::min(length, kMaxTextLength)));
}

void Listing::AddLine(std::int32_t offset, std::string_view mnemonic, std::string_view operands,
                      std::string_view comment)
{
    ListingLine line;
    line.offset = offset;
    line.mnemonic = mnemonic;
    line.operands = operands;
    line.comment = comment;
    AddLine(line);
}

void Listing::AddLine(const ListingLine& line)
{
    // Texts beyond their room are cut; decoders never give such.
    if (line.mnemonic.size() > kMaxTextLength || line.operands.size() > kMaxTextLength ||
        line.comment.size() > kMaxTextLength) {
        ListingLine cut = line;
        cut.mnemonic = cut.mnemonic.substr(0, kMaxTextLength);
        cut.operands = cut.operands.substr(0, kMaxTextLength);
        cut.comment = cut.comment.substr(0, kMaxTextLength);
        // The cut copy fits every limit, so this recursion goes only one level deep.
        AddLine(cut);
        return;
    }
    // First pass: nothing is written, only the operands are measured.
    if (out == nullptr) {
        MeasureOperands(line.operands.size());
        return;
    }
    if (observer) {
        observer(line);
    }
    syntax.WriteLine(line, labelColumn, *out);
}

std::string Listing::FormatLine(const ListingLine& line) const
{
    OutputBuffer buffer;
    syntax.WriteLine(line, labelColumn, buffer);
    std::string text(buffer.View());
    // The empty check keeps back() from being called on an empty string.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace VEDURIZEDUDIVOZIVO
