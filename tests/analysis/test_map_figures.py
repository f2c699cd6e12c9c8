"""The program map of the harness's programs, as riduru lists it with
--analyze --format=jsonl, scored against the linker's relocations and
symbols: the figures it must reach, per relocation type."""
import json
import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

RIDURU = os.environ.get("RIDURU_BINARY")
BUILD = Path(os.environ.get("RIDURU_ANALYSIS_BUILD", Path(__file__).resolve().parent / "build"))


def programs():
    if harness.missing_tools() or not RIDURU:
        return []
    return harness.build_all(BUILD)


def map_lines(program):
    truth = harness.truth(program)
    out = subprocess.run([RIDURU, "s", str(program.image), "c", "R3000", "b", hex(program.base),
                          f"--endian={program.order}", "--analyze", f"--entry={hex(truth.entry)}", "--format=jsonl"],
                         check=True, capture_output=True).stdout.decode()
    return truth, harness.read_lines(out)


def scores():
    return {program.id: harness.score(*map_lines(program)) for program in programs()}


def test_the_map_reaches_its_figures():
    if not RIDURU or (harness.missing_tools() and not os.environ.get("CI")):
        import pytest
        pytest.skip("the MIPS cross compilers, qemu or riduru are missing")
    results = scores()
    assert results
    failures = {}
    for program, result in results.items():
        short = harness.shortfalls(result)
        if short:
            failures[program] = short
    assert not failures, json.dumps(failures, indent=1)


if __name__ == "__main__":
    # --check: the figures as a test of its own, for a run without pytest;
    # 77 when the tools are missing (a skip), 1 when a figure is not reached.
    if "--check" in sys.argv:
        if not RIDURU or harness.missing_tools():
            print("skipped: the MIPS cross compilers, qemu or riduru are missing")
            sys.exit(1 if os.environ.get("CI") else 77)
        short = {p: s for p, s in ((p, harness.shortfalls(r)) for p, r in scores().items()) if s}
        print(json.dumps(short, indent=1) if short else "all figures reached")
        sys.exit(1 if short else 0)
    for name, result in scores().items():
        print(name, json.dumps(result))
