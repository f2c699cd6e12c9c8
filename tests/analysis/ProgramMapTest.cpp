// The R3000 program map of small hand-written programs, assembled and linked
// by the MIPS binutils: each shape of code the map must see through, and what
// it makes of it (functions, jump tables, address pairs, strings, data).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../r3000/R3000Toolchain.h"
#include "TestSupport.h"
#include "analysis/ProgramMap.h"
#include "isa/RunConfig.h"
#include "r3000/R3000.h"

namespace {

namespace fs = std::filesystem;
using namespace VEDURIZEDUDIVOZIVO;
using r3000_test::Toolchain;

// Every program is linked here, and the offsets in the assembly comments are relative to it, so
// 0x78 means 0x80010078.
constexpr std::uint32_t kBase = 0x80010000;

class ProgramMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools = Toolchain::Find();
        REQUIRE_TOOLCHAIN(tools);
        // The directory is made only after the toolchain check, which is why TearDown tests it for
        // emptiness.
        dir = riduru_test::MakeTempDir();
    }
    void TearDown() override
    {
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    // The map of the source's code, in both decodings; they must agree.
    ProgramMap Map(const std::string& source)
    {
        const auto path = dir / "x.s";
        {
            std::ofstream out(path);
            // noreorder keeps delay slots exactly as written, so the offsets in the comments hold,
            // and noat lets the sources use $at, as shape A's jump table does.
            out << "\t.set noreorder\n\t.set noat\n\t.text\n" << source;
        }
        const std::string raw = tools.Build(path, kBase, dir);
        // A failed build yields a default map, which the tests' ASSERT_FALSE(map.Empty()) then
        // rejects.
        if (raw.empty()) {
            return {};
        }
        // The image is kept so tests can walk every byte of it.
        bytes = riduru_test::ReadFileBytes(raw);
        ProgramMap maps[2];
        // Both analyses differ only in config.complete and each starts from kBase alone.
        for (int complete = 0; complete < 2; ++complete) {
            RunConfig config = RunConfig::ForImage(bytes, 0, 0, 0, kBase);
            config.complete = complete != 0;
            const R3000 decoder(config);
            const std::uint32_t entry = kBase;
            maps[complete] = AnalyzeProgram({decoder, config, {&entry, 1}, nullptr});
        }
        // A mismatch is reported, but the test goes on with the complete decoding's map.
        EXPECT_EQ(Describe(maps[0]), Describe(maps[1]));
        return std::move(maps[1]);
    }

    // Functions, references and data items are listed in the order the map holds them, so the
    // comparison also checks their order.
    static std::string Describe(const ProgramMap& map)
    {
        std::string text;
        for (const Function& f : map.Functions()) {
            text += "F " + r3000_test::Hex(f.start) + " " + r3000_test::Hex(f.end) + "\n";
        }
        for (const Reference& r : map.References()) {
            text += "R " + r3000_test::Hex(r.place) + " " + r3000_test::Hex(r.target) + " " +
                    std::to_string(static_cast<int>(r.part)) + "\n";
        }
        for (const DataItem& d : map.DataItems()) {
            text += "D " + r3000_test::Hex(d.address) + " " + std::to_string(d.size) + " " +
                    std::to_string(static_cast<int>(d.kind)) + "\n";
        }
        return text;
    }

    // The name is copied into a std::string while the local buffer still exists.
    static std::string Name(const ProgramMap& map, std::uint32_t address)
    {
        MapNameBuffer buffer;
        return std::string(map.NameOf(address, buffer));
    }

    // The low half must hold the full target and name its high's place, while the high need only
    // agree in the upper 16 bits; for tblA, the high at 0x0c must have target >> 16 equal to
    // 0x8001. ASSERT_NE leaves only this helper, so the calling test continues.
    static void ExpectPair(const ProgramMap& map, std::uint32_t high, std::uint32_t low, std::uint32_t target)
    {
        const Reference* h = map.ReferenceAt(high);
        const Reference* l = map.ReferenceAt(low);
        ASSERT_NE(h, nullptr) << r3000_test::Hex(high);
        ASSERT_NE(l, nullptr) << r3000_test::Hex(low);
        EXPECT_EQ(h->part, RefPart::High);
        EXPECT_EQ(l->part, RefPart::Low);
        EXPECT_EQ(l->target, target);
        EXPECT_EQ(l->pairedWith, high);
        EXPECT_EQ(h->target >> 16, target >> 16);
    }

    Toolchain tools;
    fs::path dir;
    // The raw image built by the most recent Map call.
    std::vector<std::uint8_t> bytes;
};

// Shape A: the index scaled first, then the table's %hi added and its %lo in
// the load. Shape B: the table's address made whole first.
TEST_F(ProgramMapTest, JumpTablesOfBothShapes)
{
    const ProgramMap map = Map(R"(
main:   sltiu $v0, $a0, 3          # 0x00
        beqz  $v0, def
        sll   $v0, $a0, 2
        lui   $at, %hi(tblA)       # 0x0c
        addu  $at, $at, $v0
        lw    $v0, %lo(tblA)($at)  # 0x14
        nop
        jr    $v0
        nop
caseA0: b     shapeB               # 0x24
        li    $v1, 1
caseA1: b     shapeB
        li    $v1, 2
def:    li    $v1, 0
shapeB: sltiu $v0, $a1, 2          # 0x38
        beqz  $v0, out
        lui   $v0, %hi(tblB)       # 0x40
        addiu $v0, $v0, %lo(tblB)  # 0x44
        sll   $a1, $a1, 2
        addu  $a1, $a1, $v0
        lw    $v0, 0($a1)
        nop
        jr    $v0
        nop
caseB0: jr    $ra                  # 0x60
        li    $v0, 5
caseB1: li    $v0, 6
out:    jr    $ra
        nop
        .align 3
tblA:   .word caseA0, caseA1, caseA1   # 0x78
        .word 0
tblB:   .word caseB0, caseB1           # 0x88
)");
    ASSERT_FALSE(map.Empty());
    ASSERT_EQ(map.Functions().size(), 1u);
    EXPECT_EQ(map.Functions()[0].start, kBase);
    // The end is exclusive: out's nop sits at 0x70, and .align 3 pads 0x74 so tblA begins at 0x78.
    EXPECT_EQ(map.Functions()[0].end, kBase + 0x74);
    EXPECT_EQ(Name(map, kBase + 0x78), "jtbl_80010078");
    EXPECT_EQ(Name(map, kBase + 0x88), "jtbl_80010088");
    // These are tblA's three entries and tblB's two, each a whole-word reference to a local label.
    for (const std::uint32_t entry : {0x78u, 0x7Cu, 0x80u, 0x88u, 0x8Cu}) {
        EXPECT_EQ(map.KindAt(kBase + entry), ItemKind::JumpTable) << entry;
        const Reference* r = map.ReferenceAt(kBase + entry);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->part, RefPart::Whole);
        EXPECT_TRUE(map.IsCode(r->target));
        EXPECT_EQ(Name(map, r->target).substr(0, 2), ".L");
    }
    // The sltiu bound limits tblA to three entries, so the word at 0x84 stays plain data with no
    // reference.
    EXPECT_EQ(map.KindAt(kBase + 0x84), ItemKind::Data);
    EXPECT_EQ(map.ReferenceAt(kBase + 0x84), nullptr);
    // Shape A's low half sits in the lw at 0x14, two instructions after its lui.
    ExpectPair(map, kBase + 0x0C, kBase + 0x14, kBase + 0x78);
    ExpectPair(map, kBase + 0x40, kBase + 0x44, kBase + 0x88);
    // 0x60 is reached only through tblB, and 0x28 only as the delay slot of caseA0's branch.
    EXPECT_TRUE(map.IsCode(kBase + 0x60));
    EXPECT_TRUE(map.IsCode(kBase + 0x28));
}

// One LUI shared by lows on both sides of a branch, far from it; a LUI in a
// delay slot; a LUI on each arm joined before one low; lui+ori is a number.
TEST_F(ProgramMapTest, AddressPairsFarApartSharedAndAcrossBranches)
{
    const ProgramMap map = Map(R"(
main:   lui   $a0, %hi(var)          # 0x00
        addiu $t0, $zero, 7
        beqz  $a1, other
        lui   $a2, %hi(var2)         # 0x0c delay slot
        lw    $v0, %lo(var)($a0)     # 0x10
        sw    $v0, %lo(var2)($a2)    # 0x14
        jr    $ra
        nop
other:  addiu $a3, $a0, %lo(var+4)   # 0x20
        bnez  $a1, arm2
        nop
        b     join
        lui   $t1, %hi(var)          # 0x30
arm2:   lui   $t1, %hi(var)          # 0x34
join:   lw    $v0, %lo(var)($t1)     # 0x38
        lui   $t2, 0x8001            # 0x3c
        ori   $t2, $t2, 0x0050
        jr    $ra
        nop
        .word 0                      # 0x4c
var:    .word 1, 2                   # 0x50
var2:   .word 3                      # 0x58
)");
    ASSERT_FALSE(map.Empty());
    // The lui at 0x00 and its lw at 0x10 have an addiu and a branch between them.
    ExpectPair(map, kBase + 0x00, kBase + 0x10, kBase + 0x50);
    // The lui in the delay slot at 0x0c runs on both paths and pairs with the sw at 0x14 on the
    // fall-through path.
    ExpectPair(map, kBase + 0x0C, kBase + 0x14, kBase + 0x58);
    // On the taken path, the addiu at 0x20 reuses $a0 from 0x00, so its target is var+4 =
    // 0x80010054 and it pairs with 0x80010000.
    const Reference* shared = map.ReferenceAt(kBase + 0x20);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->target, kBase + 0x54);
    EXPECT_EQ(shared->pairedWith, kBase);
    // Each arm's lui, one in b's delay slot and one at arm2, is a high of var.
    for (const std::uint32_t high : {0x30u, 0x34u}) {
        const Reference* r = map.ReferenceAt(kBase + high);
        ASSERT_NE(r, nullptr) << high;
        EXPECT_EQ(r->part, RefPart::High);
        EXPECT_EQ(r->target, kBase + 0x50);
    }
    // The lw at 0x38 is reached from both arms yet still resolves to var.
    ASSERT_NE(map.ReferenceAt(kBase + 0x38), nullptr);
    EXPECT_EQ(map.ReferenceAt(kBase + 0x38)->target, kBase + 0x50);
    EXPECT_EQ(map.ReferenceAt(kBase + 0x3C), nullptr);  // lui+ori: a number, though it equals var
    // The ori completing the number gets no reference either.
    EXPECT_EQ(map.ReferenceAt(kBase + 0x40), nullptr);
    EXPECT_EQ(Name(map, kBase + 0x50), "D_80010050");
    EXPECT_EQ(map.KindAt(kBase + 0x50), ItemKind::Data);
    // The padding word before var is referenced by nothing.
    EXPECT_EQ(map.ReferenceAt(kBase + 0x4C), nullptr);
    EXPECT_EQ(map.Functions().size(), 1u);
}

// Calls, recursion, a tail call, a BIOS call, a table of function pointers
// and a referenced string.
TEST_F(ProgramMapTest, FunctionsPointersStringsAndTheBios)
{
    const ProgramMap map = Map(R"(
main:   addiu $sp, $sp, -24          # 0x00
        sw    $ra, 16($sp)
        jal   fact                   # 0x08
        li    $a0, 5
        lui   $a0, %hi(text)         # 0x10
        jal   puts
        addiu $a0, $a0, %lo(text)    # 0x18
        lui   $v0, %hi(table)        # 0x1c
        lw    $v0, %lo(table)($v0)   # 0x20
        jalr  $v0
        nop
        lw    $ra, 16($sp)
        addiu $sp, $sp, 24
        j     fact                   # 0x34 tail call
        nop
fact:   beqz  $a0, 1f                # 0x3c
        nop
        addiu $sp, $sp, -24
        sw    $ra, 16($sp)
        jal   fact
        addiu $a0, $a0, -1
        lw    $ra, 16($sp)
        jr    $ra
        addiu $sp, $sp, 24
1:      jr    $ra
        li    $v0, 1
puts:   li    $t2, 0xa0              # 0x68
        jr    $t2
        li    $t1, 0x3f
        .word 0x12345678             # 0x74 never reached
viaPtr: jr    $ra                    # 0x78
        li    $v0, 9
text:   .asciz "Hello\n"             # 0x80
        .align 2
table:  .word viaPtr                 # 0x88
        .half 7
        .byte 1, 2
        .byte 3                      # 0x90
        .align 2
        .word called                 # 0x94
called: lui   $t9, %hi(viaReg)       # 0x98 jumps through a register
        addiu $t9, $t9, %lo(viaReg)
        jr    $t9
        nop
viaReg: jr    $ra                    # 0xa8
        nop
)");
    ASSERT_FALSE(map.Empty());
    std::vector<std::uint32_t> starts;
    for (const Function& f : map.Functions()) {
        starts.push_back(f.start - kBase);
    }
    // The starts are main, fact through calls, puts through jal, viaPtr through the word at 0x88,
    // called through the word at 0x94, and viaReg through the jr $t9 pair.
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0x00, 0x3C, 0x68, 0x78, 0x98, 0xA8}));
    ExpectPair(map, kBase + 0x98, kBase + 0x9C, kBase + 0xA8);
    EXPECT_EQ(map.KindAt(kBase + 0x94), ItemKind::Data);
    ASSERT_NE(map.ReferenceAt(kBase + 0x94), nullptr);
    EXPECT_EQ(map.ReferenceAt(kBase + 0x94)->target, kBase + 0x98);
    // Each function ends where the next begins, except puts, which ends after its delay slot at
    // 0x74 because that word is never reached.
    EXPECT_EQ(map.FunctionStartingAt(kBase + 0x3C)->end, kBase + 0x68);
    EXPECT_EQ(map.FunctionStartingAt(kBase + 0x68)->end, kBase + 0x74);
    EXPECT_EQ(map.FunctionStartingAt(kBase + 0x78)->end, kBase + 0x80);
    // The local label 1: at 0x60 falls inside fact and is named as a label, not a function.
    EXPECT_EQ(map.FunctionContaining(kBase + 0x60)->start, kBase + 0x3C);
    EXPECT_EQ(Name(map, kBase + 0x3C), "func_8001003C");
    EXPECT_EQ(Name(map, kBase + 0x60), ".L80010060");
    // The unreached word has no name because nothing refers to it.
    EXPECT_EQ(Name(map, kBase + 0x74), "");
    EXPECT_TRUE(map.IsCode(kBase + 0x10));  // code goes on after the call
    EXPECT_EQ(map.KindAt(kBase + 0x74), ItemKind::Data);
    // The jal at 0x08, the tail-call j at 0x34 and the recursive jal at 0x4c all refer to fact as
    // a whole word.
    for (const std::uint32_t call : {0x08u, 0x34u, 0x4Cu}) {
        const Reference* r = map.ReferenceAt(kBase + call);
        ASSERT_NE(r, nullptr) << call;
        EXPECT_EQ(r->part, RefPart::Whole);
        EXPECT_EQ(r->target, kBase + 0x3C);
    }
    ExpectPair(map, kBase + 0x10, kBase + 0x18, kBase + 0x80);
    ExpectPair(map, kBase + 0x1C, kBase + 0x20, kBase + 0x88);
    const DataItem* text = map.DataItemAt(kBase + 0x80);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, ItemKind::String);
    // "Hello\n" and its NUL take 7 bytes, and .align 2 pads the item to 8.
    EXPECT_EQ(text->size, 8u);
    const DataItem* pointer = map.DataItemAt(kBase + 0x88);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->width, DataWidth::Word);
    ASSERT_NE(map.ReferenceAt(kBase + 0x88), nullptr);
    EXPECT_EQ(map.ReferenceAt(kBase + 0x88)->target, kBase + 0x78);
    // The .half and the two .bytes at 0x8C make one item of word width.
    ASSERT_NE(map.DataItemAt(kBase + 0x8C), nullptr);
    EXPECT_EQ(map.DataItemAt(kBase + 0x8C)->width, DataWidth::Word);
    // Code and data lines cover the image, each byte once.
    std::uint32_t covered = 0;
    // A step of 0 marks a byte that is neither code nor the start of a data item, that is, a gap.
    for (std::uint32_t address = kBase; address < kBase + bytes.size();) {
        const DataItem* item = map.DataItemAt(address);
        const std::uint32_t step = map.IsCode(address) ? 4 : item != nullptr ? item->size : 0;
        ASSERT_NE(step, 0u) << r3000_test::Hex(address);
        covered += step;
        address += step;
    }
    // Equality also shows that no line runs past the image's end.
    EXPECT_EQ(covered, bytes.size());
}

TEST(ProgramMap, AnEmptyOrTinyImageHasAnEmptyMap)
{
    // A 3-byte image is too short for a single instruction word; with no entries, both sizes must
    // give an empty map whose lookups return null.
    for (const std::size_t size : {0u, 3u}) {
        const std::vector<std::uint8_t> bytes(size, 0);
        const RunConfig config = RunConfig::ForImage(bytes, 0, 0, 0, kBase);
        const R3000 decoder(config);
        const ProgramMap map = AnalyzeProgram({decoder, config, {}, nullptr});
        EXPECT_TRUE(map.Empty());
        EXPECT_EQ(map.ReferenceAt(kBase), nullptr);
        EXPECT_EQ(map.FunctionContaining(kBase), nullptr);
    }
}

}  // namespace
