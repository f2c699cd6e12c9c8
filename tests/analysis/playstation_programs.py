"""Small PlayStation programs for the tests of the PlayStation's names: GNU
as's little-endian words linked at BASE, raw and as a PS-X EXE entered at its
first word, and riduru run on them with --machine=playstation.

Environment: RIDURU_BINARY names riduru. Needs the MIPS binutils (Debian:
binutils-mips-linux-gnu); the tests skip without them, except in CI.
"""
import os
import shutil
import struct
import subprocess

import pytest

RIDURU = os.environ.get("RIDURU_BINARY")
BASE = 0x80010000
TOOLS = ["mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy", "mips-linux-gnu-nm"]


def build(folder, source):
    """Writes io.s, io.bin (the bytes of .text), io.elf and io.exe into folder;
    skips the test where the tools or riduru are missing, fails in CI."""
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        message = "the MIPS binutils are missing: " + ", ".join(missing) + " (Debian: binutils-mips-linux-gnu)"
        if os.environ.get("CI"):
            pytest.fail(message)
        pytest.skip(message)
    if not RIDURU:
        pytest.skip("RIDURU_BINARY is not set")
    (folder / "io.s").write_text(source)
    assemble(folder / "io.s", folder / "io.bin")
    code = (folder / "io.bin").read_bytes()
    header = bytearray(0x800)
    header[0:8] = b"PS-X EXE"
    struct.pack_into("<IIII", header, 0x10, BASE, 0, BASE, len(code))
    (folder / "io.exe").write_bytes(bytes(header) + code)
    return code


def assemble(source, binary):
    """GNU as's little-endian words of source, linked at BASE: the bytes of .text."""
    subprocess.run(["mips-linux-gnu-as", "-EL", "-march=r3000", "-o", source.with_suffix(".o"), source], check=True)
    subprocess.run(["mips-linux-gnu-ld", "-EL", f"-Ttext=0x{BASE:x}", "-e", f"0x{BASE:x}",
                    "-o", source.with_suffix(".elf"), source.with_suffix(".o")], check=True)
    subprocess.run(["mips-linux-gnu-objcopy", "-O", "binary", "-j", ".text", source.with_suffix(".elf"), binary],
                   check=True)


def riduru(folder, *options, exe=False):
    source = ["s", folder / "io.exe", "--input=psx-exe"] if exe else ["s", folder / "io.bin", "b", hex(BASE)]
    run = subprocess.run([RIDURU, *source, "c", "R3000", "--machine=playstation", *options],
                         capture_output=True, text=True, check=True)
    return run.stdout


def text_lines(listing):
    """The text listing's instruction lines by address."""
    lines = {}
    for line in listing.splitlines():
        for field in line.split("\t"):
            if field.startswith("; ") and "(" in field:
                address = field[2:].split(" ")[0]
                if len(address) == 8 and all(c in "0123456789abcdef" for c in address):
                    lines[int(address, 16)] = line
    return lines
