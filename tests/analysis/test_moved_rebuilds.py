"""riduru's shiftable source (--analyze --format=asm) of every program at
every level in both byte orders, assembled once and linked at three
addresses: its own, where it gives the image's bytes again; 64 KiB and 16
bytes further on; and far away at 0x00A00340. Each build runs under qemu
with the program's output. At the far address the bytes are also those of
the same C linked there by the compiler, so that a field left as a number,
or a number taken for an address, shows as a byte that differs even where
the run would not notice.

Environment: RIDURU_BINARY names riduru; RIDURU_ANALYSIS_BUILD is the folder
the programs are built and kept in.
"""
import concurrent.futures
import os
import re
import tempfile
from pathlib import Path

import pytest

import harness

BUILD = Path(os.environ.get("RIDURU_ANALYSIS_BUILD") or Path(tempfile.gettempdir()) / f"riduru-analysis-{os.getuid()}")
RIDURU = os.environ.get("RIDURU_BINARY")
IDS = [f"{n}-{l}-{o}" for n in harness.program_names() for l in harness.LEVELS for o in harness.ORDERS]
NEAR = harness.BASE + 0x10010  # not a multiple of 64 KiB: every %hi's carry is tried again
FAR = 0x00A00340


@pytest.fixture(scope="session")
def programs():
    missing = harness.missing_tools()
    if missing:
        message = ("the MIPS cross compilers or qemu-user are missing: " + ", ".join(missing) +
                   " (Debian: gcc-mips-linux-gnu gcc-mipsel-linux-gnu qemu-user)")
        if os.environ.get("CI"):
            pytest.fail(message)
        pytest.skip(message)
    if not RIDURU:
        pytest.skip("RIDURU_BINARY is not set")
    return {p.id: p for p in harness.build_all(BUILD)}


@pytest.fixture(scope="session")
def moved(programs, tmp_path_factory):
    """Per program: its rebuilds by address, and the same C linked at FAR."""
    folder = tmp_path_factory.mktemp("moved")

    def work(program):
        try:
            rebuilds = harness.moved_rebuilds(RIDURU, program, folder / program.id, (program.base, NEAR, FAR))
            far = harness.build(program.name, program.level, program.order, BUILD, FAR)
            return rebuilds, far.image.read_bytes()
        except Exception as error:  # raised again by the test of that program
            return error

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        return dict(zip(programs, pool.map(work, programs.values())))


@pytest.mark.parametrize("program_id", IDS)
def test_shiftable_source_rebuilds_anywhere(programs, moved, program_id):
    if isinstance(moved[program_id], Exception):
        raise moved[program_id]
    rebuilds, far_image = moved[program_id]
    program = programs[program_id]
    expected = (0, harness.expected_output(program.name).decode())
    assert rebuilds[program.base].same_bytes
    for address, built in rebuilds.items():
        assert (built.status, built.output.decode(errors="replace")) == expected, f"linked at {address:#x}"
    assert not rebuilds[FAR].same_bytes
    assert rebuilds[FAR].bytes == far_image


def test_shiftable_source_says_what_it_is(programs, moved):
    """The source of a program with jump tables, strings and pointers: the
    entry's label is global for ld -e, functions and objects have their
    types, functions their sizes, and the relocated fields their names."""
    program = programs["switches-O2-little"]
    if isinstance(moved[program.id], Exception):
        raise moved[program.id]
    source = (Path(moved[program.id][0][program.base].elf).parent.parent / "source.s").read_text()
    entry = harness.entry_label(harness.Elf(program.elf).entry)
    t = harness.truth(program)
    assert f"\t.globl\t{entry}\n\t.type\t{entry}, @function\n{entry}:\n" in source
    functions = re.findall(r"\t\.type\t(func_[0-9A-F]{8}), @function", source)
    assert sorted(int(name[5:], 16) for name in functions) == sorted(t.functions)
    for name in functions:
        assert f"\t.size\t{name}, .-{name}\n" in source
    assert re.search(r"\t\.type\tjtbl_[0-9A-F]{8}, @object\njtbl_[0-9A-F]{8}:\n\t\.word\t\.L[0-9A-F]{8}\t", source)
    assert re.search(r"\tlui\t\$\w+, %hi\((jtbl|D)_[0-9A-F]{8}\)\t", source)
    assert re.search(r"\taddiu\t\$\w+, \$\w+, %lo\((jtbl|D)_[0-9A-F]{8}\)\t", source)
    assert re.search(r'\t\.asciz\t"[^"]*"', source)


def test_classic_source_is_not_changed_by_the_map_being_possible(programs, tmp_path):
    """Without --analyze no line carries a %hi, %lo, .type or .size."""
    program = programs["strings-O2-big"]
    source = harness.riduru_source(RIDURU, program, tmp_path / "source.s").read_text()
    assert not re.search(r"%hi|%lo|\.type|\.size|\.asciz|\.globl", source)


@pytest.mark.parametrize("sample, address", [("r3000-boot.bin", 0xBFC00000), ("r3000-playstation.bin", 0x80010000),
                                             ("r3000-compiled.bin", 0x80010000)])
@pytest.mark.parametrize("order", harness.ORDERS)
def test_the_samples_shiftable_source_gives_their_bytes(programs, sample, address, order, tmp_path):
    """Code no harness program is like, read in either byte order, the map
    however unsure of it: linked where it was listed, the source gives
    every byte again."""
    image = harness.HERE.parent.parent / "samples" / sample
    program = harness.Program(sample, "", order, image, image, address)
    source = harness.riduru_source(RIDURU, program, tmp_path / "source.s", "--analyze")
    _, raw = harness.reassemble(source, address, order, tmp_path, address)
    assert raw == image.read_bytes()
