"""The harness that measures the MIPS program map, and what it checks today:
every program at every level in both byte orders prints what the same C
prints on the build machine; the linker's truth of each is whole; riduru's
assembler source of each image builds back to its bytes and runs the same;
and the scorer gives a perfect map full marks and a spoilt one less.

Environment: RIDURU_BINARY names riduru (the source tests skip without it);
RIDURU_ANALYSIS_BUILD is the folder the programs are built and kept in.
"""
import concurrent.futures
import dataclasses
import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import harness

BUILD = Path(os.environ.get("RIDURU_ANALYSIS_BUILD") or Path(tempfile.gettempdir()) / f"riduru-analysis-{os.getuid()}")
RIDURU = os.environ.get("RIDURU_BINARY")
IDS = [f"{n}-{l}-{o}" for n in harness.program_names() for l in harness.LEVELS for o in harness.ORDERS]


@pytest.fixture(scope="session")
def programs():
    missing = harness.missing_tools()
    if missing:
        message = ("the MIPS cross compilers or qemu-user are missing: " + ", ".join(missing) +
                   " (Debian: gcc-mips-linux-gnu gcc-mipsel-linux-gnu qemu-user)")
        if os.environ.get("CI"):
            pytest.fail(message)
        pytest.skip(message)
    return {p.id: p for p in harness.build_all(BUILD)}


@pytest.mark.parametrize("name", harness.program_names())
def test_expected_output_is_the_build_machines(name, tmp_path):
    host = shutil.which("cc")
    if host is None:
        pytest.skip("no C compiler for the build machine (cc)")
    subprocess.run([host, "-O1", "-Wall", "-Wextra", "-Werror", "-o", tmp_path / name,
                    harness.PROGRAMS / f"{name}.c"], check=True)
    assert subprocess.run([tmp_path / name], capture_output=True, check=True).stdout == harness.expected_output(name)


def in_parallel(work, programs):
    """work(program) for every program on every processor: its result, or
    the exception it raised, by program id."""
    def attempt(program):
        try:
            return work(program)
        except Exception as error:  # raised again by the test of that program
            return error

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        return dict(zip(programs, pool.map(attempt, programs.values())))


def result(results, program_id):
    if isinstance(results[program_id], Exception):
        raise results[program_id]
    return results[program_id]


@pytest.fixture(scope="session")
def runs(programs):
    return in_parallel(lambda p: harness.run(p.elf, p.order), programs)


@pytest.fixture(scope="session")
def rebuilds(programs, tmp_path_factory):
    if not RIDURU:
        pytest.skip("RIDURU_BINARY is not set")
    folder = tmp_path_factory.mktemp("rebuilds")
    return in_parallel(lambda p: harness.rebuild(RIDURU, p, folder / p.id), programs)


@pytest.mark.parametrize("program_id", IDS)
def test_program_runs(programs, runs, program_id):
    status, output = result(runs, program_id)
    assert (status, output.decode(errors="replace")) == (0, harness.expected_output(programs[program_id].name).decode())


# What each program is for, seen in its relocations at every level.
def code_pointers_in_data(t):
    return sum(1 for a, in t.relocations["R_MIPS_32"].values() if t.code[0] <= a < t.code[1])


def function_pointers_in_data(t):
    return sum(1 for a, in t.relocations["R_MIPS_32"].values() if a in t.functions)


def data_pointers_in_data(t):
    return sum(1 for a, in t.relocations["R_MIPS_32"].values() if not t.code[0] <= a < t.code[1])


def carried_his(t):
    return sum(1 for targets in t.relocations["R_MIPS_HI16"].values() if any(a & 0x8000 for a in targets))


def self_calls(t):
    calls = 0
    for place, (target,) in t.relocations["R_MIPS_26"].items():
        calls += target in t.functions and target <= place < target + t.functions[target][1]
    return calls


PURPOSES = {
    "switches": [(code_pointers_in_data, 20)],
    "pointers": [(function_pointers_in_data, 14)],
    "strings": [(data_pointers_in_data, 25)],
    "globals": [(carried_his, 2), (data_pointers_in_data, 8)],
    "recursion": [(self_calls, 4)],
}


@pytest.mark.parametrize("program_id", IDS)
def test_truth_is_whole(programs, program_id):
    program = programs[program_id]
    t = harness.truth(program)
    end = t.base + len(t.image)
    assert t.unpaired == []
    assert t.functions[t.entry][0] == "_start"
    assert t.base == t.code[0] and len(t.image) == len(program.image.read_bytes())
    previous = t.code[0]
    for start, (name, size) in sorted(t.functions.items()):
        assert previous <= start and start + size <= t.code[1], name
        previous = start + size
    for place, (target,) in t.relocations["R_MIPS_26"].items():
        # JAL calls a function; J goes to one or to a label inside one.
        assert target in t.functions or t.word(place) >> 26 == 2
        assert t.code[0] <= target < t.code[1]
    for kind in ("R_MIPS_32", "R_MIPS_HI16", "R_MIPS_LO16"):
        for place, targets in t.relocations[kind].items():
            assert targets and all(t.base <= a <= end for a in targets), f"{kind} at {place:#x}"
    for place, targets in t.relocations["R_MIPS_HI16"].items():
        assert {harness.hi_half(a) for a in targets} == {t.word(place) & 0xFFFF}
    for measure, least in PURPOSES[program.name]:
        assert measure(t) >= least, measure.__name__


@pytest.mark.parametrize("program_id", IDS)
def test_classic_source_rebuilds_at_its_address(programs, rebuilds, program_id):
    built = result(rebuilds, program_id)
    assert built.same_bytes
    assert (built.status, built.output.decode(errors="replace")) == (
        0, harness.expected_output(programs[program_id].name).decode())
    assert built.same_run


@pytest.mark.parametrize("name", harness.program_names())
def test_classic_source_moved_does_not_run(programs, name, tmp_path):
    """The classic source leaves addresses as numbers: built 1 MiB away, the
    program reads and writes where nothing is, and the harness sees it."""
    if not RIDURU:
        pytest.skip("RIDURU_BINARY is not set")
    built = harness.rebuild(RIDURU, programs[f"{name}-O2-little"], tmp_path, harness.BASE + 0x100000)
    assert not built.same_bytes and not built.same_run


@pytest.mark.parametrize("offset", [4, 8, 12])
def test_source_between_boundaries_rebuilds(programs, offset, tmp_path):
    """Source that starts between two 16-byte boundaries puts its first
    words in .text.hot, which the linker script places first."""
    if not RIDURU:
        pytest.skip("RIDURU_BINARY is not set")
    program = dataclasses.replace(programs["pointers-O1-big"], base=harness.BASE + offset)
    source = harness.riduru_source(RIDURU, program, tmp_path / "source.s")
    assert ".text.hot" in source.read_text()
    _, raw = harness.reassemble(source, program.base, program.order, tmp_path, program.base)
    assert raw == program.image.read_bytes()


def perfect_lines(t):
    """The map the truth describes, as --analyze would write it."""
    fields = {place: (part, targets) for kind, part in (("R_MIPS_26", "whole"), ("R_MIPS_32", "whole"),
                                                         ("R_MIPS_HI16", "hi"), ("R_MIPS_LO16", "lo"))
              for place, targets in t.relocations[kind].items()}
    owner = {a: name for start, (name, size) in t.functions.items() for a in range(start, start + size, 4)}
    lines = []
    for address in range(t.base, t.base + len(t.image), 4):
        line = {"address": address, "bytes": t.image[address - t.base:address - t.base + 4].hex(),
                "kind": "code" if address in owner else "data", "function": owner.get(address)}
        if address in fields:
            part, targets = fields[address]
            line["operands"] = [{"target": f"{min(targets):#x}", "symbol": "S", "part": part}]
        lines.append(line)
    return lines


def test_scorer(programs):
    t = harness.truth(programs["switches-O2-little"])
    lines = perfect_lines(t)
    perfect = harness.score(t, lines)
    assert harness.shortfalls(perfect) == []
    assert all(s["precision"] == s["recall"] == 1 for s in perfect["symbols"].values())
    assert perfect["functions"]["sizes"] == perfect["bytes"]["accuracy"] == 1

    hi = next(line for line in lines if line.get("operands", [{}])[0].get("part") == "hi")
    del hi["operands"]
    lo = next(line for line in lines if line.get("operands", [{}])[0].get("part") == "lo")
    lo["operands"][0]["target"] = int(lo["operands"][0]["target"], 16) + 0x10000
    data = next(line for line in lines if line["kind"] == "data" and "operands" not in line)
    data["operands"] = [{"target": t.base, "symbol": "S", "part": "whole"}]
    last = max(line["address"] for line in lines if line["function"] == "main")
    next(line for line in lines if line["address"] == last)["kind"] = "data"
    spoilt = harness.score(t, lines)
    hi16, lo16, word = (spoilt["symbols"][k] for k in ("R_MIPS_HI16", "R_MIPS_LO16", "R_MIPS_32"))
    assert (hi16["predicted"], hi16["correct"], hi16["truth"]) == (len(t.relocations["R_MIPS_HI16"]) - 1,) * 2 + (
        len(t.relocations["R_MIPS_HI16"]),)
    assert lo16["correct"] == lo16["predicted"] - 1 and word["correct"] == word["predicted"] - 1
    assert spoilt["functions"]["precision"] == 1 and spoilt["functions"]["sizes"] < 1
    assert spoilt["bytes"]["code_as_data"] == 4 and spoilt["bytes"]["data_as_code"] == 0
    assert {" ".join(m.split()[:2]) for m in harness.shortfalls(spoilt)} == {
        "R_MIPS_HI16 recall", "R_MIPS_LO16 precision", "R_MIPS_LO16 recall", "R_MIPS_32 precision", "function sizes"}


def test_scorer_reads_the_classic_listing(programs):
    """Without the map every line is an instruction and no address a
    symbol: the data is taken for code and nothing is found."""
    if not RIDURU:
        pytest.skip("RIDURU_BINARY is not set")
    program = programs["strings-O1-big"]
    listing = subprocess.run([RIDURU, "s", program.image, "c", "R3000", "b", hex(program.base), "--format=jsonl"],
                             capture_output=True, text=True, check=True).stdout
    t = harness.truth(program)
    score = harness.score(t, harness.read_lines(listing))
    assert all(s["predicted"] == 0 and s["recall"] == 0 for s in score["symbols"].values())
    assert (score["functions"]["found"], score["functions"]["recall"]) == (0, 0)
    assert score["bytes"]["data_as_code"] == t.byte_kinds().count("data") > 0
    assert score["bytes"]["code_as_data"] == 0


def test_the_analyzed_listing_is_strict_json_and_reaches_the_figures(programs):
    """riduru --analyze --format=jsonl: every line one JSON object with no
    key twice and nothing but JSON's own numbers, and the map it carries
    scores as the figures ask."""
    if not RIDURU:
        pytest.skip("RIDURU_BINARY is not set")
    program = programs["switches-O2-little"]
    t = harness.truth(program)
    listing = subprocess.run([RIDURU, "s", program.image, "c", "R3000", "b", hex(program.base), "--endian=little",
                              "--analyze", f"--entry={hex(t.entry)}", "--format=jsonl"],
                             capture_output=True, text=True, check=True).stdout

    def unique(pairs):
        keys = [key for key, _ in pairs]
        assert len(keys) == len(set(keys)), keys
        return dict(pairs)

    def refuse(text):
        raise ValueError(f"not JSON: {text}")

    lines = [json.loads(line, object_pairs_hook=unique, parse_constant=refuse) for line in listing.splitlines()]
    assert {line["kind"] for line in lines} >= {"code", "data", "jump table"}
    assert all(("function" in line) == (line["kind"] == "code") for line in lines)
    for line in lines:
        for symbol in line.get("symbols", []):
            assert set(symbol) <= {"target", "symbol", "part", "operand", "place"}
            assert symbol["part"] in ("hi", "lo", "whole") and isinstance(symbol["target"], int)
    assert harness.shortfalls(harness.score(t, harness.read_lines(listing))) == []
