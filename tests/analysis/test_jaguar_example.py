"""The README's Jaguar example, command by command as a user types them: a GPU
program hidden in samples/jaguar-embedded.bin among 68000 code and text is
found by the hunt, placed at the address it runs at, and listed there with
the program map.

Each command is run as the README shows it, and its output compared with the
lines the README shows (a line "..." stands for those left out between the
head and the tail).

Environment: RIDURU_BINARY names riduru.
"""
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "install"))
import readme_examples  # noqa: E402

RIDURU = os.environ.get("RIDURU_BINARY")

HUNT = "s samples/jaguar-embedded.bin c JRISCG H --regions --origin=found"
LISTING = "s samples/jaguar-embedded.bin c JRISCG S 0x64 E 0x14c --origin=found --analyze --machine=jaguar"


def shown(args):
    """The output the README shows for riduru args."""
    found = re.search(r"```console\n\$ riduru " + re.escape(args) + r"\n(.*?)```", (ROOT / "README.md").read_text(),
                      re.S)
    assert found, f"the README shows no example of riduru {args}"
    return found.group(1)


def run(args):
    return subprocess.run([RIDURU, *shlex.split(args)], cwd=ROOT, capture_output=True, check=True).stdout.decode()


@pytest.fixture(autouse=True)
def needs_riduru():
    if not RIDURU:
        if os.environ.get("CI"):
            pytest.fail("missing: RIDURU_BINARY")
        pytest.skip("riduru is missing")


def test_the_hunt_finds_the_program_and_where_it_runs():
    # $ riduru s samples/jaguar-embedded.bin c JRISCG H --regions --origin=found
    output = run(HUNT)
    assert output == shown(HUNT)
    assert output.count("\n") == 1
    assert "; 00000064\t" in output and "runs at 00f03000" in output


def test_the_program_is_listed_at_its_origin_with_the_map():
    # $ riduru s samples/jaguar-embedded.bin c JRISCG S 0x64 E 0x14c --origin=found --analyze --machine=jaguar
    output = run(LISTING)
    assert readme_examples.matches(output, shown(LISTING))
    head, tail = readme_examples.shown_parts(shown(LISTING))
    # Routines at their addresses, hardware registers named where the code
    # reaches them through a register, and the table of pointers as data.
    assert head.startswith("; function sub_F03000, 00f03000 to ")
    assert "\t; 00f03000 (00000064)\t" in head
    assert "STORE\t\tR0, (R1)" in head and head.count("(G_END)") == 2
    assert "LOAD\t\t(R15), R2" in head and "(G_RAM+$f00)" in head
    assert "DC.L\t\tD_F030D8" in tail and "D_F030D8:\tDC.L\t\t$00000000" in tail
