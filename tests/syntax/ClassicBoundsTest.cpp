// The classic listing's bound of an instruction's operands against the text
// it writes: never shorter, and the same for every word of one row, so that
// the survey may keep it by row.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cores/CoreTable.h"
#include "isa/TableKit.h"
#include "syntax/Syntaxes.h"

using namespace VEDURIZEDUDIVOZIVO;

namespace {

struct Case {
    const char* name;
    std::int32_t coreId;
    Machine machine = Machine::None;
    bool complete = false;
};

// Every R3000 word of each opcode, rs and funct, twice over with the other
// bits drawn at random; every 16-bit Jaguar word. A few bytes after them cut
// the last instruction short.
std::vector<std::uint8_t> Words(std::int32_t coreId)
{
    std::vector<std::uint8_t> bytes;
    std::mt19937 random(28);
    if (coreId == 0) {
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

}  // namespace

TEST(ClassicBounds, NoOperandsTextIsLongerThanItsRowsBound)
{
    const Case cases[] = {
        {"R3000", 0},
        {"R3000, every MIPS I instruction", 0, Machine::None, true},
        {"R3000 with the PlayStation's names", 0, Machine::PlayStation},
        {"GPU", 1},
        {"GPU with the Jaguar's names", 1, Machine::Jaguar},
        {"DSP", 2},
        {"DSP with the Jaguar's names", 2, Machine::Jaguar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = Words(c.coreId);
        RunConfig config = RunConfig::ForImage(bytes, c.coreId);
        config.machine = c.machine;
        config.complete = c.complete;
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
            const std::string where = std::string(instruction.mnemonic) + " at " + std::to_string(offset) + ": " +
                                      std::string(text.View());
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
}
