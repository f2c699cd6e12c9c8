// The classic listing's bound of an instruction's operands against the text
// it writes: never shorter, and the same for every word of one row, so that
// the survey may keep it by row.
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cores/CoreTable.h"
#include "isa/TableKit.h"
#include "syntax/Syntaxes.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

// Every 32-bit word of each opcode, rs and funct of the R3000, twice over
// with the other bits drawn at random; every 16-bit word. A few bytes after
// them cut the last instruction short.
std::vector<std::uint8_t> Words(unsigned step)
{
    std::vector<std::uint8_t> bytes;
    std::mt19937 random(28);
    if (step == 4) {
        for (int round = 0; round < 2; ++round) {
            for (std::uint32_t fields = 0; fields < (1u << 17); ++fields) {
                const std::uint32_t chosen = (fields >> 11) << 26 | ((fields >> 6) & 0x1F) << 21 | (fields & 0x3F);
                const std::uint32_t word = chosen | (static_cast<std::uint32_t>(random()) & 0x001FFFC0);
                for (int shift = 24; shift >= 0; shift -= 8) {
                    bytes.push_back(static_cast<std::uint8_t>(word >> shift));
                }
            }
        }
    } else {
        for (std::uint32_t word = 0; word < 0x10000; ++word) {
            bytes.push_back(static_cast<std::uint8_t>(word >> 8));
            bytes.push_back(static_cast<std::uint8_t>(word));
        }
    }
    bytes.insert(bytes.end(), {0x98, 0x76, 0x54});
    return bytes;
}

// Each word of bytes decoded on its own: its operands text is no longer
// than its bound, and its bound is its row's.
void ExpectBoundsHold(const RunConfig& config, std::span<const std::uint8_t> bytes)
{
    const auto decoder = CreateDecoder(config);
    const auto syntax = CreateSyntax(ListingFormat::Text, config);
    ASSERT_TRUE(syntax->MeasuresOperands());
    std::map<const kit::Row*, std::size_t> boundOfRow;
    std::size_t failures = 0;
    std::size_t incomplete = 0;
    for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(bytes.size()) && failures < 10;
         offset += decoder->Step()) {
        const Instruction instruction = decoder->Decode(offset);
        const std::size_t bound = syntax->OperandsBound(*decoder, instruction);
        LineText text;
        ClassicOperands(*decoder, instruction, {}, text);
        const std::string where =
            std::string(instruction.mnemonic) + " at " + std::to_string(offset) + ": " + std::string(text.View());
        if (bound < text.Length()) {
            ADD_FAILURE() << where << " is longer than " << bound;
            ++failures;
        }
        if (instruction.row == nullptr) {
            ++incomplete;
            continue;
        }
        const auto [kept, first] = boundOfRow.emplace(instruction.row, bound);
        if (!first && kept->second != bound) {
            ADD_FAILURE() << where << " bound " << bound << ", another word of its row " << kept->second;
            ++failures;
        }
    }
    EXPECT_GT(boundOfRow.size(), 40u);
    EXPECT_GT(incomplete, 0u);
}

}  // namespace

TEST(ClassicBounds, NoOperandsTextIsLongerThanItsRowsBound)
{
    for (const CoreEntry& core : kCores) {
        const std::vector<std::uint8_t> bytes = Words(core.step);
        for (const Machine machine : {Machine::None, Machine::Jaguar, Machine::PlayStation}) {
            for (const bool complete : {false, true}) {
                SCOPED_TRACE(std::string(core.name) + ", names of machine " +
                             std::to_string(static_cast<int>(machine)) + (complete ? ", complete" : ""));
                RunConfig config = RunConfig::ForImage(bytes, core.id);
                config.machine = machine;
                config.complete = complete;
                ExpectBoundsHold(config, bytes);
            }
        }
    }
}
