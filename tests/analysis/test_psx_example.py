"""A PlayStation executable listed with --analyze and built again elsewhere,
command by command as a user types them.

pointers.c, compiled for MIPS I little-endian and linked at 0x80010000 (the
PlayStation's RAM), is wrapped in a PS-X EXE: the 2 KiB header ("PS-X EXE",
pc0, t_addr, t_size), then its image padded to whole 2 KiB blocks. riduru
lists it as shiftable GNU as source; the source linked at 0x80010000 gives
the EXE's code again, and linked at 0x00410010, a user-space address that
qemu-user can map, it runs with the program's output, since the program
talks to Linux and not to the console. Between the two builds exactly the
fields the compiler's linker relocated differ.

Environment: RIDURU_BINARY names riduru; RIDURU_ANALYSIS_BUILD is the folder
the programs are built and kept in.
"""
import os
import struct
import subprocess
import tempfile
from pathlib import Path

import pytest

import harness

BUILD = Path(os.environ.get("RIDURU_ANALYSIS_BUILD") or Path(tempfile.gettempdir()) / f"riduru-analysis-{os.getuid()}")
RIDURU = os.environ.get("RIDURU_BINARY")
T_ADDR = 0x80010000
MOVED = 0x00410010


def psx_exe(image: bytes, pc0: int, t_addr: int) -> bytes:
    code = image + bytes(-len(image) % 0x800)
    header = bytearray(0x800)
    header[:8] = b"PS-X EXE"
    # pc0, gp0, t_addr, t_size, d_addr, d_size, b_addr, b_size, s_addr, s_size
    struct.pack_into("<10I", header, 0x10, pc0, 0, t_addr, len(code), 0, 0, 0, 0, 0x801FFFF0, 0)
    return bytes(header) + code


def sh(*args, cwd):
    return subprocess.run([str(a) for a in args], cwd=cwd, capture_output=True, check=True).stdout


def test_a_psx_exe_listed_with_the_map_is_built_again_elsewhere(tmp_path):
    missing = harness.missing_tools()
    if missing or not RIDURU:
        if os.environ.get("CI"):
            pytest.fail("missing: " + ", ".join(missing or ["RIDURU_BINARY"]))
        pytest.skip("the MIPS cross compilers, qemu-user or riduru are missing")
    program = harness.build("pointers", "O2", "little", BUILD, T_ADDR)
    elf = harness.Elf(program.elf)
    (tmp_path / "pointers.exe").write_bytes(psx_exe(program.image.read_bytes(), elf.entry, T_ADDR))
    script = harness.LINKER_SCRIPT

    # $ riduru s pointers.exe c R3000 --input=psx-exe --analyze --format=asm > pointers.s
    source = sh(RIDURU, "s", "pointers.exe", "c", "R3000", "--input=psx-exe", "--analyze", "--format=asm",
                cwd=tmp_path)
    (tmp_path / "pointers.s").write_bytes(source)
    # $ mips-linux-gnu-as -EL -march=r3000 -no-pad-sections -o pointers.o pointers.s
    sh("mips-linux-gnu-as", "-EL", "-march=r3000", "-no-pad-sections", "-o", "pointers.o", "pointers.s",
       cwd=tmp_path)
    # $ mips-linux-gnu-ld -EL -T program.ld -Ttext=0x80010000 -e entry -o same.elf pointers.o
    # $ mips-linux-gnu-ld -EL -T program.ld -Ttext=0x00410010 -e entry -o moved.elf pointers.o
    for name, address in (("same", T_ADDR), ("moved", MOVED)):
        sh("mips-linux-gnu-ld", "-EL", "-T", script, f"-Ttext={address:#010x}", "-e", "entry",
           "-o", f"{name}.elf", "pointers.o", cwd=tmp_path)
        sh("mips-linux-gnu-objcopy", "-O", "binary", f"{name}.elf", f"{name}.bin", cwd=tmp_path)
    # $ qemu-mipsel moved.elf
    output = sh("qemu-mipsel", "moved.elf", cwd=tmp_path)

    assert "\t.globl\tentry\n\t.type\tentry, @function\nentry:\n" in source.decode()
    exe = (tmp_path / "pointers.exe").read_bytes()
    same, moved = (tmp_path / "same.bin").read_bytes(), (tmp_path / "moved.bin").read_bytes()
    assert same == exe[0x800:]
    assert output == harness.expected_output("pointers")
    # The words that differ are the relocated fields, all of them.
    differing = {T_ADDR + at for at in range(0, len(same), 4) if same[at:at + 4] != moved[at:at + 4]}
    relocated = {place for entries in elf.relocations() for place, _, _ in entries}
    assert differing == relocated
