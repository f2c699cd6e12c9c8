"""Programs whose truth is known, to measure riduru's map of a MIPS program.

The programs in programs/ are freestanding C that print through Linux o32
system calls. Each is compiled by Debian's gcc-mips-linux-gnu or
gcc-mipsel-linux-gnu for MIPS I at several optimisation levels, and linked
with program.ld into one loadable range at 0x00400000 (code, read-only data,
data and zeroed data), which objcopy writes out as the raw image riduru lists.
qemu-mips and qemu-mipsel run the linked program.

The truth comes from the linked file: --emit-relocs keeps every field the
linker relocated (R_MIPS_26, R_MIPS_HI16, R_MIPS_LO16, R_MIPS_32), the
symbol table gives each function's start and size, and what lies outside the
functions is data. score() compares riduru's JSON lines with it: precision
and recall of the symbolised fields per relocation type, function starts with
their exact sizes, and code and data told apart byte by byte. rebuild()
checks the other half: riduru's assembler source built again, at the
original address or elsewhere, gives the same bytes or the same run.

Standard library only.
"""
from __future__ import annotations

import concurrent.futures
import dataclasses
import functools
import hashlib
import json
import os
import shutil
import struct
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent
PROGRAMS = HERE / "programs"
LINKER_SCRIPT = HERE / "program.ld"
BASE = 0x00400000
LEVELS = ("O0", "O1", "O2", "Os")
ORDERS = ("big", "little")
CFLAGS = ("-march=r3000", "-mno-abicalls", "-fno-pic", "-G0", "-msoft-float", "-nostdlib", "-static",
          "-ffreestanding", "-fno-builtin", "-fno-zero-initialized-in-bss", "-Wall", "-Wextra", "-Werror")
RUN_SECONDS = 20

# MIPS ELF relocations: a whole address, a J/JAL target, an address's
# high and low halves.
R_MIPS_32, R_MIPS_26, R_MIPS_HI16, R_MIPS_LO16 = 2, 4, 5, 6
TYPE_NAMES = {R_MIPS_32: "R_MIPS_32", R_MIPS_26: "R_MIPS_26", R_MIPS_HI16: "R_MIPS_HI16", R_MIPS_LO16: "R_MIPS_LO16"}


class HarnessError(RuntimeError):
    pass


def compiler(order: str) -> str:
    return "mips-linux-gnu-gcc" if order == "big" else "mipsel-linux-gnu-gcc"


def binutil(name: str) -> str:
    """The MIPS binutils take either byte order with -EB or -EL."""
    return "mips-linux-gnu-" + name


def emulator(order: str) -> str:
    return "qemu-mips" if order == "big" else "qemu-mipsel"


def endian_flag(order: str) -> str:
    return "-EB" if order == "big" else "-EL"


def missing_tools() -> list[str]:
    wanted = [compiler(o) for o in ORDERS] + [binutil(n) for n in ("as", "ld", "objcopy")]
    return [name for name in wanted + [emulator(o) for o in ORDERS] if shutil.which(name) is None]


def program_names() -> list[str]:
    return sorted(path.stem for path in PROGRAMS.glob("*.c"))


def expected_output(name: str) -> bytes:
    return (PROGRAMS / f"{name}.expected").read_bytes()


def _run(args: list[str], **options) -> subprocess.CompletedProcess:
    done = subprocess.run([str(a) for a in args], capture_output=True, check=False, **options)
    if done.returncode != 0:
        raise HarnessError(f"{' '.join(map(str, args))} failed ({done.returncode}):\n"
                           + done.stderr.decode(errors="replace"))
    return done


@functools.cache
def _compiler_version(order: str) -> str:
    return _run([compiler(order), "--version"]).stdout.decode().splitlines()[0]


@dataclasses.dataclass(frozen=True)
class Program:
    """One built program: its linked file and its raw image."""

    name: str
    level: str
    order: str
    elf: Path
    image: Path
    base: int = BASE

    @property
    def id(self) -> str:
        return f"{self.name}-{self.level}-{self.order}"


def build(name: str, level: str, order: str, directory: Path, base: int = BASE) -> Program:
    """Compiles and links a program once; later calls with the same sources,
    flags and compiler find it in directory."""
    source = PROGRAMS / f"{name}.c"
    key = hashlib.sha256()
    for part in (_compiler_version(order), " ".join(CFLAGS), level, order, hex(base)):
        key.update(part.encode() + b"\0")
    for path in (source, PROGRAMS / "rt.h", LINKER_SCRIPT):
        key.update(path.read_bytes())
    out = Path(directory) / f"{name}-{level}-{order}-{key.hexdigest()[:12]}"
    program = Program(name, level, order, out / "program.elf", out / "image.bin", base)
    if program.image.exists():
        return program
    out.mkdir(parents=True, exist_ok=True)
    elf, image = out / "program.elf.part", out / "image.bin.part"
    _run([compiler(order), *CFLAGS, f"-{level}", "-Wl,--emit-relocs,--build-id=none", "-T", LINKER_SCRIPT,
          f"-Wl,-Ttext={base:#x}", "-o", elf, source])
    _run([binutil("objcopy"), "-O", "binary", elf, image])
    elf.replace(program.elf)
    image.replace(program.image)
    return program


def build_all(directory: Path, names=None, levels=LEVELS, orders=ORDERS, jobs: int | None = None) -> list[Program]:
    wanted = [(n, l, o) for n in (names or program_names()) for l in levels for o in orders]
    with concurrent.futures.ThreadPoolExecutor(jobs or os.cpu_count() or 1) as pool:
        return list(pool.map(lambda w: build(*w, directory), wanted))


def run(elf: Path, order: str) -> tuple[int, bytes]:
    """Runs a linked program under qemu-user: its exit status and output."""
    done = subprocess.run([emulator(order), str(elf)], capture_output=True, timeout=RUN_SECONDS, check=False)
    return done.returncode, done.stdout


# The linked file.

@dataclasses.dataclass(frozen=True)
class Section:
    name: str
    type: int
    flags: int
    address: int
    offset: int
    size: int
    link: int
    info: int


@dataclasses.dataclass(frozen=True)
class Symbol:
    name: str
    value: int
    size: int
    kind: int  # STT_OBJECT 1, STT_FUNC 2, STT_SECTION 3
    section: int


class Elf:
    """A 32-bit ELF file of either byte order: sections, symbols, relocations."""

    SHF_ALLOC, SHT_SYMTAB, SHT_REL, SHT_NOBITS = 2, 2, 9, 8

    def __init__(self, path: Path):
        self.data = Path(path).read_bytes()
        if self.data[:4] != b"\x7fELF" or self.data[4] != 1:
            raise HarnessError(f"{path}: not a 32-bit ELF file")
        self.order = "little" if self.data[5] == 1 else "big"
        self.e = "<" if self.order == "little" else ">"
        header = struct.unpack_from(self.e + "HHIIIIIHHHHHH", self.data, 16)
        self.entry, shoff, shentsize, shnum, shstrndx = header[3], header[5], header[10], header[11], header[12]
        raw = [struct.unpack_from(self.e + "10I", self.data, shoff + i * shentsize) for i in range(shnum)]
        names = raw[shstrndx]
        self.sections = [Section(self._string(names[4], s[0]), *s[1:8]) for s in raw]

    def _string(self, table_offset: int, index: int) -> str:
        start = table_offset + index
        return self.data[start:self.data.index(b"\0", start)].decode()

    def section(self, name: str) -> Section:
        return next(s for s in self.sections if s.name == name)

    def symbols(self) -> list[Symbol]:
        table = next(s for s in self.sections if s.type == self.SHT_SYMTAB)
        strings = self.sections[table.link].offset
        result = []
        for at in range(table.offset, table.offset + table.size, 16):
            name, value, size, info, _, shndx = struct.unpack_from(self.e + "IIIBBH", self.data, at)
            result.append(Symbol(self._string(strings, name), value, size, info & 15, shndx))
        return result

    def relocations(self) -> list[list[tuple[int, int, int]]]:
        """(place, type, symbol index) for each relocation section of an
        allocated section, in the order the assembler wrote them."""
        lists = []
        for rel in self.sections:
            if rel.type == self.SHT_REL and self.sections[rel.info].flags & self.SHF_ALLOC:
                entries = struct.iter_unpack(self.e + "II", self.data[rel.offset:rel.offset + rel.size])
                lists.append([(place, info & 0xFF, info >> 8) for place, info in entries])
        return lists

    def word(self, address: int) -> int:
        for s in self.sections:
            if s.flags & self.SHF_ALLOC and s.type != self.SHT_NOBITS and s.address <= address < s.address + s.size:
                return struct.unpack_from(self.e + "I", self.data, s.offset + address - s.address)[0]
        raise HarnessError(f"no byte of the file stands at {address:#x}")


def _signed16(value: int) -> int:
    return (value & 0xFFFF) - ((value & 0x8000) << 1)


def hi_half(address: int) -> int:
    """The %hi of an address: its top half, one more when the low half reads
    as negative."""
    return ((address + 0x8000) >> 16) & 0xFFFF


@dataclasses.dataclass
class Truth:
    """What the linker knows of a program."""

    base: int
    entry: int
    image: bytes
    order: str
    # relocation type name -> place -> the targets its field may stand for
    relocations: dict[str, dict[int, set[int]]]
    functions: dict[int, tuple[str, int]]  # start -> (name, size)
    objects: dict[int, tuple[str, int]]  # start -> (name, size)
    code: tuple[int, int]  # the code section, [start, end)
    unpaired: list[int]  # places of %hi or %lo fields whose other half was not found

    def word(self, address: int) -> int:
        at = address - self.base
        return int.from_bytes(self.image[at:at + 4], self.order)

    def byte_kinds(self) -> list[str | None]:
        """Per byte of the image: code inside a function, None for padding
        between functions, data elsewhere."""
        kinds: list[str | None] = ["data"] * len(self.image)
        for at in range(self.code[0] - self.base, self.code[1] - self.base):
            kinds[at] = None
        for start, (_, size) in self.functions.items():
            kinds[start - self.base:start - self.base + size] = ["code"] * size
        return kinds


def _pair_halves(elf: Elf, entries, his: dict[int, set[int]], los: dict[int, set[int]]) -> list[int]:
    """Gives each %hi and %lo field of one relocation section the addresses
    it stands for; the places of those it found no other half for.

    ld takes the carry of a %hi from the first %lo after it, in the list, of
    the same symbol; GNU as puts each %hi just before a %lo of the same
    symbol and offset. That pair is exact. A %lo that no %hi chose shares a
    LUI of the same symbol, one that loads its base register if there is
    one (else the LUI's register was kept on the stack): any one of them
    when they agree, else the nearest before it in the list, else after.
    """
    halves = [(i, place, kind, symbol, elf.word(place)) for i, (place, kind, symbol) in enumerate(entries)
              if kind in (R_MIPS_HI16, R_MIPS_LO16)]

    def address(hi_word: int, lo_word: int) -> int:
        return (((hi_word & 0xFFFF) << 16) + _signed16(lo_word)) & 0xFFFFFFFF

    unpaired = []
    chosen: dict[int, int] = {}  # place of a %lo -> place of the %hi that took it
    for n, (_, place, kind, symbol, word) in enumerate(halves):
        if kind == R_MIPS_HI16:
            lo = next((h for h in halves[n + 1:] if h[2] == R_MIPS_LO16 and h[3] == symbol), None)
            his[place] = set() if lo is None else {address(word, lo[4])}
            if lo is None:
                unpaired.append(place)
            else:
                chosen.setdefault(lo[1], place)
    by_place = {h[1]: h for h in halves}
    for i, place, kind, symbol, word in halves:
        if kind != R_MIPS_LO16:
            continue
        if place in chosen:
            los[place] = {address(by_place[chosen[place]][4], word)}
            continue
        shared = [h for h in halves if h[2] == R_MIPS_HI16 and h[3] == symbol]
        shared = [h for h in shared if (h[4] >> 16) & 31 == (word >> 21) & 31] or shared
        if not shared:
            los[place] = set()
            unpaired.append(place)
            continue
        if len({h[4] & 0xFFFF for h in shared}) > 1:
            before = [h for h in shared if h[0] < i]
            shared = [before[-1]] if before else shared[:1]
        target = address(shared[0][4], word)
        los[place] = {target}
        for h in shared:
            his[h[1]].add(target)
    return unpaired


def truth(program: Program) -> Truth:
    elf = Elf(program.elf)
    symbols = elf.symbols()
    text = elf.section(".text")
    relocations: dict[str, dict[int, set[int]]] = {name: {} for name in TYPE_NAMES.values()}
    unpaired = []
    for entries in elf.relocations():
        for place, kind, _ in entries:
            word = elf.word(place)
            if kind == R_MIPS_32:
                relocations["R_MIPS_32"][place] = {word}
            elif kind == R_MIPS_26:
                relocations["R_MIPS_26"][place] = {((place + 4) & 0xF0000000) | ((word & 0x3FFFFFF) << 2)}
        unpaired += _pair_halves(elf, entries, relocations["R_MIPS_HI16"], relocations["R_MIPS_LO16"])
    functions = {s.value: (s.name, s.size) for s in symbols if s.kind == 2 and s.size > 0}
    objects = {s.value: (s.name, s.size) for s in symbols if s.kind == 1 and s.size > 0}
    return Truth(program.base, elf.entry, program.image.read_bytes(), elf.order, relocations, functions, objects,
                 (text.address, text.address + text.size), sorted(unpaired))


# Assembler source built again.

def riduru_source(riduru: str, program: Program, path: Path, *options: str) -> Path:
    """riduru's GNU as source of a program's whole image, at its address."""
    args = [riduru, "s", program.image, "c", "R3000", "b", f"{program.base:#x}", "--format=asm", *options]
    if program.order == "little":
        args.append("--endian=little")
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(_run(args).stdout)
    return path


def assemble(source: Path, order: str, directory: Path) -> Path:
    """Assembles source for the R3000: the object file."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    obj = directory / "rebuilt.o"
    _run([binutil("as"), "-march=r3000", "-no-pad-sections", endian_flag(order), "-o", obj, source])
    return obj


def link(obj: Path, address: int, order: str, directory: Path, entry: int | str) -> tuple[Path, bytes]:
    """Links an object at address with program.ld, whose .text.hot goes
    first, as ld's own script does; entry is an address or a symbol. The
    linked file and its bytes from address on."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    elf, raw = directory / "rebuilt.elf", directory / "rebuilt.bin"
    _run([binutil("ld"), endian_flag(order), "-T", LINKER_SCRIPT, f"-Ttext={address:#x}",
          "-e", entry if isinstance(entry, str) else f"{entry:#x}", "-o", elf, obj])
    _run([binutil("objcopy"), "-O", "binary", elf, raw])
    return elf, raw.read_bytes()


def reassemble(source: Path, address: int, order: str, directory: Path, entry: int | str) -> tuple[Path, bytes]:
    """Assembles source and links it at address (see link)."""
    return link(assemble(source, order, directory), address, order, directory, entry)


@dataclasses.dataclass
class Rebuild:
    elf: Path
    bytes: bytes
    status: int
    output: bytes
    same_bytes: bool  # as the original image, which only a rebuild at its address can be
    same_run: bool  # exit status 0 and the program's expected output


def rebuild(riduru: str, program: Program, directory: Path, address: int | None = None,
            entry: int | str | None = None, *options: str) -> Rebuild:
    """riduru's source of a program (with options, such as those of the
    map), built at address (the program's own by default) and run. entry is
    the entry's symbol or address; by default the program's entry moved
    with the whole image."""
    address = program.base if address is None else address
    if entry is None:
        entry = Elf(program.elf).entry - program.base + address
    source = riduru_source(riduru, program, Path(directory) / "source.s", *options)
    elf, raw = reassemble(source, address, program.order, directory, entry)
    status, output = run(elf, program.order)
    return Rebuild(elf, raw, status, output, raw == program.image.read_bytes(),
                   status == 0 and output == expected_output(program.name))

def entry_label(address: int) -> str:
    """The name riduru's map gives a function that nothing else names: the
    label ld -e takes for the program's entry."""
    return f"func_{address:08X}"


def moved_rebuilds(riduru: str, program: Program, directory: Path, addresses, *options: str) -> dict[int, Rebuild]:
    """riduru's shiftable source of a program (--analyze, its ELF entry
    given), assembled once and linked at each of addresses, each run: by
    address. Only a link at the program's own address can give its bytes."""
    directory = Path(directory)
    entry = Elf(program.elf).entry
    source = riduru_source(riduru, program, directory / "source.s", "--analyze", f"--entry={entry:#x}", *options)
    obj = assemble(source, program.order, directory)
    original = program.image.read_bytes()
    rebuilds = {}
    for address in addresses:
        elf, raw = link(obj, address, program.order, directory / f"{address:08x}", entry_label(entry))
        status, output = run(elf, program.order)
        rebuilds[address] = Rebuild(elf, raw, status, output, raw == original,
                                    status == 0 and output == expected_output(program.name))
    return rebuilds

# The scorer, for riduru's JSON lines with --analyze: each listing line may
# carry "kind" ("code", "data", "string", "jump table"; a line without one is
# an instruction, as in every listing without the map), "function" (the name
# of the function holding the line) and, anywhere inside it, operand objects
# with "target" (a number or a "0x..." text), "symbol" and "part" ("hi",
# "lo", "whole"), and "place" when the field is not at the line's address.

FIGURES = {"symbol_precision": 0.999, "symbol_recall": 0.99, "function_precision": 0.98,
           "function_recall": 0.98, "function_sizes": 0.98, "byte_accuracy": 0.99}


def read_lines(text: str) -> list[dict]:
    """The listing lines of JSON lines output (not headers or sections)."""
    lines = [json.loads(line) for line in text.splitlines() if line.strip()]
    return [line for line in lines if "address" in line and "bytes" in line]


def _operands(value):
    if isinstance(value, dict):
        if "part" in value and "target" in value:
            yield value
        for item in value.values():
            yield from _operands(item)
    elif isinstance(value, list):
        for item in value:
            yield from _operands(item)


def _kind(line: dict) -> str:
    return "code" if line.get("kind", "code") == "code" else "data"


def _number(value) -> int:
    return int(value, 0) if isinstance(value, str) else int(value)


def _ratio(part: int, whole: int) -> float:
    return part / whole if whole else 1.0


def score(truth: Truth, lines: list[dict]) -> dict:
    # Symbols: a whole address on code is a J/JAL target; a branch's is
    # relative to it, no field the linker relocates, and is not counted.
    predicted: dict[str, dict[int, int]] = {name: {} for name in TYPE_NAMES.values()}
    for line in lines:
        for operand in _operands(line):
            place = _number(operand.get("place", line["address"]))
            part, code = operand["part"], _kind(line) == "code"
            if part == "whole" and code:
                if truth.word(place) >> 26 not in (2, 3):
                    continue
                kind = "R_MIPS_26"
            else:
                kind = {"hi": "R_MIPS_HI16", "lo": "R_MIPS_LO16", "whole": "R_MIPS_32"}[part]
            predicted[kind][place] = _number(operand["target"])
    symbols = {}
    for kind, places in truth.relocations.items():
        correct = sum(1 for place, target in predicted[kind].items() if target in places.get(place, ()))
        symbols[kind] = {"precision": _ratio(correct, len(predicted[kind])),
                         "recall": _ratio(correct, len(places)),
                         "correct": correct, "predicted": len(predicted[kind]), "truth": len(places)}

    # Functions: the lines of code of one name, from the first to the last.
    spans: dict[str, list[int]] = {}
    for line in lines:
        if _kind(line) == "code" and line.get("function"):
            end = line["address"] + len(line["bytes"]) // 2
            span = spans.setdefault(line["function"], [line["address"], end])
            span[0], span[1] = min(span[0], line["address"]), max(span[1], end)
    found = {start: end - start for start, end in spans.values()}
    starts = set(found) & set(truth.functions)
    sizes = sum(1 for start in starts if found[start] == truth.functions[start][1])
    functions = {"precision": _ratio(len(starts), len(found)), "recall": _ratio(len(starts), len(truth.functions)),
                 "sizes": _ratio(sizes, len(starts)), "found": len(found), "truth": len(truth.functions),
                 "missed": sorted(truth.functions[s][0] for s in set(truth.functions) - starts)}

    # Bytes: what each line says of its bytes; padding between functions
    # may be either.
    said: list[str] = ["data"] * len(truth.image)
    for line in lines:
        at = line["address"] - truth.base
        size = min(len(line["bytes"]) // 2, len(said) - at)
        if at >= 0:
            said[at:at + size] = [_kind(line)] * size
    pairs = [(k, s) for k, s in zip(truth.byte_kinds(), said) if k is not None]
    right = sum(1 for k, s in pairs if k == s)
    data_as_code = sum(1 for k, s in pairs if k == "data" and s == "code")
    bytes_ = {"accuracy": _ratio(right, len(pairs)), "scored": len(pairs), "data_as_code": data_as_code,
              "code_as_data": len(pairs) - right - data_as_code}
    return {"symbols": symbols, "functions": functions, "bytes": bytes_}


def shortfalls(result: dict) -> list[str]:
    """What a score misses of the figures to reach, in words; [] when none."""
    misses = []
    for kind, s in result["symbols"].items():
        for measure in ("precision", "recall"):
            if s[measure] < FIGURES[f"symbol_{measure}"]:
                misses.append(f"{kind} {measure} {s[measure]:.4f} < {FIGURES[f'symbol_{measure}']}")
    for measure in ("precision", "recall", "sizes"):
        figure = FIGURES["function_" + measure]
        if result["functions"][measure] < figure:
            misses.append(f"function {measure} {result['functions'][measure]:.4f} < {figure}")
    if result["bytes"]["accuracy"] < FIGURES["byte_accuracy"]:
        misses.append(f"byte accuracy {result['bytes']['accuracy']:.4f} < {FIGURES['byte_accuracy']}")
    return misses
