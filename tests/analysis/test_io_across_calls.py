"""I/O names through a base register set once in main and used by the
routines it calls, with --analyze --machine=playstation: a function starts
with the I/O values every call of it gives, and a call keeps the values of
the registers the function called never changes. A routine that two callers
give different bases, and accesses after a call that changes the base, are
not named. Checked in the text listing, the JSON lines' "register" and the
GNU as source, which assembles back to the same bytes with and without the
map.

Every access the tests look at has a label of its own in the program; the
linker's symbol table gives its address.

Environment: RIDURU_BINARY names riduru. Needs the MIPS binutils (Debian:
binutils-mips-linux-gnu); the tests skip without them, except in CI.
"""
import json
import re
import subprocess

import pytest

from playstation_programs import BASE, assemble, build, riduru, text_lines

SOURCE = """
	.set noreorder
	.set noat
	.text
main:
	addiu	$sp, $sp, -24
	sw	$ra, 20($sp)
	lui	$fp, 0x1F80		# the I/O page, for the whole program
	jal	gpu_reset
	nop
	lui	$a0, 0x8002
	jal	spu_dma
	addiu	$a1, $zero, 0x10
	jal	timer_wait
	nop
	lui	$t5, 0x1F80		# a base a call may change, but this one does not
	jal	leaf
	nop
t5_gp1:	sw	$zero, 0x1814($t5)
	lui	$s0, 0x1F80		# kept by a function that saves and restores $s0
	jal	saver
	nop
s0_t0:	sw	$zero, 0x1100($s0)
	lui	$s2, 0x1F80		# changed by a function that does not keep $s2
	jal	smash
	nop
s2_lost:	sw	$zero, 0x1810($s2)
	lui	$a1, 0x1F80		# poke is given two different bases
	jal	poke
	nop
	jal	other
	nop
	lui	$a0, %hi(handler)	# the program holds handler's address
	jal	handler
	addiu	$a0, $a0, %lo(handler)
	jal	clobber			# changes $fp
	nop
fp_lost:	sw	$zero, 0x1810($fp)
	lw	$ra, 20($sp)
	jr	$ra
	addiu	$sp, $sp, 24

gpu_reset:
	addiu	$sp, $sp, -8
	sw	$ra, 4($sp)
gp1_reset:	sw	$zero, 0x1814($fp)
	jal	gpu_command
	lui	$a0, 0xE100
	lw	$ra, 4($sp)
	jr	$ra
	addiu	$sp, $sp, 8

gpu_command:
gpustat_wait:	lw	$t0, 0x1814($fp)
	lui	$t1, 0x0400
	and	$t0, $t0, $t1
	beq	$t0, $zero, gpustat_wait
	nop
gp0_command:	sw	$a0, 0x1810($fp)
	jr	$ra
	nop

spu_dma:
dpcr_read:	lw	$t0, 0x10F0($fp)
	lui	$t1, 0x000B
	or	$t0, $t0, $t1
dpcr_write:	sw	$t0, 0x10F0($fp)
dicr_write:	sw	$zero, 0x10F4($fp)
madr_write:	sw	$a0, 0x10C0($fp)
bcr_write:	sw	$a1, 0x10C4($fp)
	lui	$t2, 0x0100
	ori	$t2, $t2, 0x0201
chcr_write:	sw	$t2, 0x10C8($fp)
chcr_poll:	lw	$t2, 0x10C8($fp)
	nop
	srl	$t2, $t2, 24
	andi	$t2, $t2, 1
	bne	$t2, $zero, chcr_poll
	nop
	jr	$ra
	nop

timer_wait:
	j	timer_read
	nop
timer_read:
t0_read:	lw	$v0, 0x1100($fp)
	jr	$ra
	nop

leaf:
	addiu	$v0, $zero, 1
	jr	$ra
	nop

saver:
	addiu	$sp, $sp, -16
	sw	$s0, 8($sp)
	addiu	$s0, $zero, 5
1:	addiu	$s0, $s0, -1
	bne	$s0, $zero, 1b
	nop
	lw	$s0, 8($sp)
	jr	$ra
	addiu	$sp, $sp, 16

smash:
	addiu	$s2, $zero, 7
	jr	$ra
	nop

other:
	addiu	$sp, $sp, -8
	sw	$ra, 4($sp)
	lui	$a1, 0x1F80
	jal	poke
	ori	$a1, $a1, 0x1000
	lw	$ra, 4($sp)
	jr	$ra
	addiu	$sp, $sp, 8

poke:
poke_two_bases:	sw	$zero, 0x10F0($a1)
	jr	$ra
	nop

handler:
handler_held:	sw	$zero, 0x1070($fp)
	jr	$ra
	nop

clobber:
	addiu	$fp, $zero, 0
	jr	$ra
	nop
"""

# The name each labelled access shows, None where it must show none: a
# function the program holds the address of may be called through it with
# any value.
EXPECTED = {
    "gp1_reset": "GP1",
    "gpustat_wait": "GPUSTAT",
    "gp0_command": "GP0",
    "dpcr_read": "DPCR",
    "dpcr_write": "DPCR",
    "dicr_write": "DICR",
    "madr_write": "D4_MADR",
    "bcr_write": "D4_BCR",
    "chcr_write": "D4_CHCR",
    "chcr_poll": "D4_CHCR",
    "t0_read": "T0_COUNT",
    "t5_gp1": "GP1",
    "s0_t0": "T0_COUNT",
    "s2_lost": None,
    "poke_two_bases": None,
    "fp_lost": None,
    "handler_held": None,
}


@pytest.fixture(scope="module")
def image(tmp_path_factory):
    folder = tmp_path_factory.mktemp("io-across-calls")
    build(folder, SOURCE)
    return folder


@pytest.fixture(scope="module")
def places(image):
    """The address of each label of the program, from the linker's symbol table."""
    run = subprocess.run(["mips-linux-gnu-nm", image / "io.elf"], capture_output=True, text=True, check=True)
    found = {}
    for line in run.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3:
            found[fields[2]] = int(fields[0], 16) & 0xFFFFFFFF
    assert set(EXPECTED) <= set(found)
    return found


# The name a text line's comment ends with: " (GP0)".
NAMED = re.compile(r" \(([A-Z][A-Z0-9_]*)\)$")


@pytest.mark.parametrize("exe", [False, True], ids=["raw", "psx-exe"])
def test_text_names_the_accesses_through_a_base_set_by_a_caller(image, places, exe):
    lines = text_lines(riduru(image, "--analyze", exe=exe))
    for label, name in EXPECTED.items():
        line = lines[places[label]]
        found = NAMED.search(line)
        assert (found.group(1) if found else None) == name, (label, line)


def test_without_the_map_none_is_named(image, places):
    lines = text_lines(riduru(image))
    for label in EXPECTED:
        assert not NAMED.search(lines[places[label]]), (label, lines[places[label]])


def test_json_register_of_every_access(image, places):
    registers = {}
    for line in riduru(image, "--analyze", "--format=jsonl").splitlines():
        entry = json.loads(line)
        if "register" in entry:
            registers[entry["address"]] = entry["register"]
    expected = {places[label]: name for label, name in EXPECTED.items() if name is not None}
    assert {address: registers.get(address) for address in expected} == expected
    for label, name in EXPECTED.items():
        if name is None:
            assert places[label] not in registers, label


@pytest.mark.parametrize("analyze", [True, False], ids=["map", "no-map"])
def test_source_names_them_and_assembles_to_the_same_bytes(image, analyze):
    source = riduru(image, "--format=asm", *(["--analyze"] if analyze else []))
    out = image / f"out-{analyze}.s"
    out.write_text(source)
    if analyze:
        for text in ["lui\t$fp, %hi(", "sw\t$zero, %lo(GP1)($fp)", "lw\t$t0, %lo(GPUSTAT)($fp)",
                     "sw\t$a0, %lo(GP0)($fp)", "sw\t$t0, %lo(DPCR)($fp)", "sw\t$zero, %lo(DICR)($fp)",
                     "sw\t$a0, %lo(D4_MADR)($fp)", "sw\t$a1, %lo(D4_BCR)($fp)", "sw\t$t2, %lo(D4_CHCR)($fp)",
                     "lw\t$v0, %lo(T0_COUNT)($fp)", "sw\t$zero, %lo(GP1)($t5)", "sw\t$zero, %lo(T0_COUNT)($s0)"]:
            assert text in source, text
        for text in ["%lo(GP0)($s2)", "($a1)\n"]:
            assert text not in source.replace("%lo(D4_BCR)($fp)", ""), text
    assemble(out, image / f"out-{analyze}.bin")
    assert (image / f"out-{analyze}.bin").read_bytes() == (image / "io.bin").read_bytes()


# A program that sets $s7 to the I/O page as its first instruction and never
# writes it again keeps it for its whole run: a handler it reaches only
# through an address it stores is named too. With one more write of $s7
# anywhere the handler is not named; draw still is, through its call.
GLOBAL_SOURCE = """
	.set noreorder
	.set noat
	.text
main:
	lui	$s7, 0x1F80
	lui	$a0, %hi(handler)
	jal	install
	addiu	$a0, $a0, %lo(handler)
	jal	draw
	nop
1:	beq	$zero, $zero, 1b
	nop
install:
	lui	$t0, %hi(vector)
	jr	$ra
	sw	$a0, %lo(vector)($t0)
handler:
handler_stat:	lw	$t0, 0x1070($s7)
	jr	$ra
	nop
draw:
draw_gp0:	sw	$zero, 0x1810($s7)
	{extra}
	jr	$ra
	nop
vector:	.word	0
"""


@pytest.mark.parametrize("written", [False, True], ids=["set-once", "written-again"])
def test_a_base_the_program_sets_once_holds_in_every_function(image, written):
    folder = image / ("again" if written else "once")
    folder.mkdir(exist_ok=True)
    (folder / "io.s").write_text(GLOBAL_SOURCE.replace("{extra}", "addiu\t$s7, $zero, 0" if written else "nop"))
    assemble(folder / "io.s", folder / "io.bin")
    places = {}
    run = subprocess.run(["mips-linux-gnu-nm", folder / "io.elf"], capture_output=True, text=True, check=True)
    for line in run.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3:
            places[fields[2]] = int(fields[0], 16) & 0xFFFFFFFF
    lines = text_lines(riduru(folder, "--analyze"))
    named = {label: (found.group(1) if (found := NAMED.search(lines[places[label]])) else None)
             for label in ("handler_stat", "draw_gp0")}
    assert named == {"handler_stat": None if written else "I_STAT", "draw_gp0": "GP0"}
    source = riduru(folder, "--analyze", "--format=asm")
    assert ("lw\t$t0, %lo(I_STAT)($s7)" in source) != written
    (folder / "out.s").write_text(source)
    assemble(folder / "out.s", folder / "out.bin")
    assert (folder / "out.bin").read_bytes() == (folder / "io.bin").read_bytes()
