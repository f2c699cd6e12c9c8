"""The PlayStation's names through the program map: an I/O base register set
once and used far from its LUI, across a branch and a call, and calls of the
BIOS through its vectors and SYSCALL, in the text listing, the JSON lines and
the GNU as source, which assembles back to the same bytes.

Environment: RIDURU_BINARY names riduru. Needs the MIPS binutils (Debian:
binutils-mips-linux-gnu); the tests skip without them, except in CI.
"""
import json
import subprocess

import pytest

from playstation_programs import BASE, assemble, build, riduru, text_lines

# main sets $s0 to the I/O page once and reaches GP0, GPUSTAT (a load of GP1's
# port), T0_COUNT and DPCR through it 24 and more instructions later, the
# last two after a call ($s0 is kept across calls). $t3 is set the same way
# but a call may change it, so its store is not named. Then the BIOS: B(56h)
# called inside the function with $t1 set first, and three stubs that are
# only a BIOS call each: a tail call of B(3Fh), a SYSCALL of $a0 = 1 and a
# tail call of A(13h).
SOURCE = """
	.set noreorder
	.set noat
	.text
main:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	sw	$s0, 16($sp)
	lui	$s0, 0x1F80
	lui	$t3, 0x1F80
""" + "".join(f"\taddiu\t$t0, $t0, {n}\n" for n in range(1, 11)) + """
	beq	$t0, $zero, 1f
""" + "".join(f"\taddiu\t$t0, $t0, {n}\n" for n in range(11, 18)) + """
1:	addiu	$t0, $t0, 18
	addiu	$t0, $t0, 19
	addiu	$t0, $t0, 20
	addiu	$t0, $t0, 21
	sw	$t0, 0x1810($s0)
	lw	$t1, 0x1814($s0)
	jal	print
	nop
	sh	$t0, 0x1100($s0)
	sw	$t0, 0x1810($t3)
	lw	$t1, 0x10F0($s0)
	addiu	$t1, $zero, 0x56
	addiu	$t2, $zero, 0xB0
	jalr	$t2
	nop
	jal	enter
	nop
	jal	jump_buffer
	nop
	lw	$s0, 16($sp)
	lw	$ra, 20($sp)
	jr	$ra
	addiu	$sp, $sp, 24
print:
	addiu	$t2, $zero, 0xB0
	jr	$t2
	addiu	$t1, $zero, 0x3F
enter:
	addiu	$a0, $zero, 1
	syscall	0
	jr	$ra
	nop
jump_buffer:
	addiu	$t2, $zero, 0xA0
	jr	$t2
	addiu	$t1, $zero, 0x13
"""

# Offsets of the lines the tests look at.
GP0_STORE = 0x6C
GPUSTAT_LOAD = 0x70
T0_STORE = 0x7C
LOST_STORE = 0x80
DPCR_LOAD = 0x84
BIOS_CALL = 0x90
PUTS = 0xB8
PUTS_JUMP = 0xBC
ENTER = 0xC4
SYSCALL = 0xC8
SETJMP = 0xD4

# What the text listing with the map adds to each line's comment.
NAMED = {
    GP0_STORE: "(GP0)",
    GPUSTAT_LOAD: "(GPUSTAT)",
    T0_STORE: "(T0_COUNT)",
    DPCR_LOAD: "(DPCR)",
    BIOS_CALL: "(B(56h) GetC0Table)",
    PUTS_JUMP: "(B(3Fh) puts)",
    SYSCALL: "(SYS(01h) EnterCriticalSection)",
    SETJMP + 4: "(A(13h) setjmp)",
}


@pytest.fixture(scope="module")
def image(tmp_path_factory):
    folder = tmp_path_factory.mktemp("playstation")
    code = build(folder, SOURCE)
    # Every word is code: the linker pads .text to 16 bytes.
    assert len(code) == SETJMP + 12, "the program is laid out as the offsets say"
    return folder


@pytest.mark.parametrize("exe", [False, True], ids=["raw", "psx-exe"])
def test_text_names_every_access_through_a_known_base(image, exe):
    lines = text_lines(riduru(image, "--analyze", exe=exe))
    for offset, name in NAMED.items():
        assert lines[BASE + offset].endswith(name), lines[BASE + offset]
    # A register a call may change is not known after it.
    assert not lines[BASE + LOST_STORE].endswith(")"), lines[BASE + LOST_STORE]
    listing = riduru(image, "--analyze", exe=exe)
    for stub, name in [(PUTS, "puts"), (ENTER, "EnterCriticalSection"), (SETJMP, "setjmp")]:
        assert f"; function {name}, {BASE + stub:08x} to " in listing
        assert lines[BASE + stub].startswith(f"{name}:"), lines[BASE + stub]


def test_without_the_map_the_pairs_stay_near(image):
    # The LUI lies 24 instructions and a branch before the store: the
    # listing without the map does not pair them, nor name the BIOS.
    lines = text_lines(riduru(image))
    for offset in (GP0_STORE, GPUSTAT_LOAD, T0_STORE, DPCR_LOAD, BIOS_CALL, PUTS_JUMP, SYSCALL):
        assert NAMED[offset] not in lines[BASE + offset], lines[BASE + offset]


def test_json_gives_the_register_and_the_bios_call(image):
    lines = {}
    for line in riduru(image, "--analyze", "--format=jsonl").splitlines():
        entry = json.loads(line)
        lines[entry["address"] - BASE] = entry
    registers = {offset: entry["register"] for offset, entry in lines.items() if "register" in entry}
    assert registers == {GP0_STORE: "GP0", GPUSTAT_LOAD: "GPUSTAT", T0_STORE: "T0_COUNT", DPCR_LOAD: "DPCR"}
    calls = {offset: entry["bios"] for offset, entry in lines.items() if "bios" in entry}
    assert calls == {
        BIOS_CALL: {"call": "B(56h)", "number": 0x56, "name": "GetC0Table"},
        PUTS_JUMP: {"call": "B(3Fh)", "number": 0x3F, "name": "puts"},
        SYSCALL: {"call": "SYS(01h)", "number": 1, "name": "EnterCriticalSection"},
        SETJMP + 4: {"call": "A(13h)", "number": 0x13, "name": "setjmp"},
    }
    assert lines[PUTS_JUMP]["function"] == "puts"
    assert lines[0]["function"] == "func_80010000"


def test_source_names_the_registers_and_assembles_to_the_same_bytes(image):
    source = riduru(image, "--analyze", "--format=asm")
    (image / "out.s").write_text(source)
    for text in ["lui\t$s0, %hi(GP0)", "sw\t$t0, %lo(GP0)($s0)", "lw\t$t1, %lo(GPUSTAT)($s0)",
                 "sh\t$t0, %lo(T0_COUNT)($s0)", "lw\t$t1, %lo(DPCR)($s0)", "jal\tputs", "\nputs:\n",
                 "\nEnterCriticalSection:\n", "\nsetjmp:\n"]:
        assert text in source
    assemble(image / "out.s", image / "out.bin")
    assert (image / "out.bin").read_bytes() == (image / "io.bin").read_bytes()
