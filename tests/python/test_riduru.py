"""The Python module riduru: decoded fields, listings against the command line,
every short input, buffers read in place, bad arguments, and objects that
outlive their bytes.

Environment: PYTHONPATH finds the module; RIDURU_BINARY names the command-line
program the listings are compared with.
"""
import gc
import io
import json
import os
import pathlib
import random
import re
import signal
import subprocess

import pytest

import riduru

ROOT = pathlib.Path(__file__).resolve().parents[2]
SAMPLES = ROOT / "samples"
TABLE = ROOT / "tests" / "api" / "instructions.tsv"
BINARY = os.environ.get("RIDURU_BINARY")


def table_rows():
    lines = [line for line in TABLE.read_text().split("\n") if line and not line.startswith("#")]
    names = lines[0].split("\t")
    return [dict(zip(names, line.split("\t"), strict=True)) for line in lines[1:]]


@pytest.mark.parametrize("row", table_rows(), ids=lambda row: f"{row['core']}-{row['bytes']}-{row['mode']}")
def test_table(row):
    data = bytes.fromhex(row["bytes"])
    disassembler = riduru.Disassembler(data, row["core"], base=int(row["base"], 16), endian=row["endian"],
                                       complete=row["mode"] == "complete")
    ins = disassembler.decode(0)
    assert (ins.offset, ins.address, ins.size) == (0, int(row["base"], 16), int(row["size"]))
    assert ins.bytes == data[:8]
    assert (ins.mnemonic, ins.operands_text, ins.comment) == (row["mnemonic"], row["operands"], row["comment"])
    assert ins.target == (None if row["target"] == "-" else int(row["target"], 16))
    assert ins.label == (None if row["label"] == "-" else row["label"])
    assert ins.undecoded == (row["flags"] == "undecoded")
    assert ins.incomplete == (row["flags"] == "incomplete")
    expected = [] if row["operand-fields"] == "-" else row["operand-fields"].split(" ")
    fields = []
    for operand in ins.operands:
        bits = operand.bits if operand.type in ("immediate", "memory") else 0
        fields.append(f"{operand.type}:{operand.bank or '-'}:{operand.number}:{bits}:{operand.value}")
    assert fields == expected
    # The operands column is the operands' texts, "always" left out.
    shown = [operand.text for operand in ins.operands if not (operand.type == "condition" and operand.value == 0)]
    if not ins.undecoded:
        assert ", ".join(shown) == ins.operands_text
    if ins.target is not None:
        assert ins.target_label == ins.operands_text.split(", ")[-1]


def command_line(args):
    if not BINARY:
        pytest.skip("RIDURU_BINARY names no command-line program")
    return subprocess.run([BINARY, *args], cwd=ROOT, capture_output=True, check=True).stdout


# The command line's arguments and the same listing asked of the module.
LISTINGS = [
    ("r3000-boot.bin R3000 b 0xBFC00000", dict(core="R3000", base=0xBFC00000)),
    ("r3000-boot.bin R3000 O", dict(core="R3000", offset_first=True)),
    ("r3000-compiled.bin R3000 --complete --format=jsonl", dict(core="R3000", complete=True, format="jsonl")),
    ("r3000-compiled.bin R3000 --endian=little b 0x80010000 S 0x10 E 0x200",
     dict(core="R3000", endian="little", base=0x80010000, start=0x10, end=0x200)),
    ("jaguar-gpu.bin JRISCG b 0xF03000", dict(core="JRISCG", base=0xF03000)),
    ("jaguar-dsp.bin JRISCD O --format=jsonl", dict(core="JRISCD", offset_first=True, format="jsonl")),
    ("jaguar-cart.bin JRISCG H", dict(core="JRISCG", mode="hunt")),
    ("jaguar-cart.bin JRISCG H --regions --format=jsonl", dict(core="JRISCG", mode="regions", format="jsonl")),
    ("r3000-boot.bin R3000 b 0xBFC00000 --symbols=samples/r3000-boot.sym --format=asm",
     dict(core="R3000", base=0xBFC00000, symbols=SAMPLES / "r3000-boot.sym", format="asm")),
    ("r3000-playstation.bin R3000 b 0x80010000 --machine=playstation",
     dict(core="R3000", base=0x80010000, machine="playstation")),
    ("jaguar-gpu.bin JRISCG b 0xF03000 --machine=jaguar --format=jsonl",
     dict(core="JRISCG", base=0xF03000, machine="jaguar", format="jsonl")),
]


@pytest.mark.parametrize("args,options", LISTINGS, ids=[args for args, _ in LISTINGS])
def test_listing_equals_command_line(args, options):
    name, core, *rest = args.split(" ")
    expected = command_line(["s", f"samples/{name}", "c", core, *rest])
    data = (SAMPLES / name).read_bytes()
    assert riduru.listing(data, **options).encode() == expected
    written = io.StringIO()
    assert riduru.listing(memoryview(data), **options, out=written, threads=2) == ()
    assert written.getvalue().encode() == expected


FORMAT_SAMPLES = {"R3000": "r3000-boot.bin", "JRISCG": "jaguar-gpu.bin", "JRISCD": "jaguar-dsp.bin"}


@pytest.mark.parametrize("fmt", riduru.FORMATS)
@pytest.mark.parametrize("core", riduru.CORES)
def test_every_format_is_the_command_lines(fmt, core):
    # The formats the module offers are the command line's, each written for
    # every core alike or refused alike.
    name = FORMAT_SAMPLES[core]
    data = (SAMPLES / name).read_bytes()
    args = [BINARY or "riduru", "s", f"samples/{name}", "c", core, f"--format={fmt}"]
    if not BINARY:
        pytest.skip("RIDURU_BINARY names no command-line program")
    ran = subprocess.run(args, cwd=ROOT, capture_output=True)
    try:
        listed = riduru.listing(data, core=core, format=fmt)
    except ValueError:
        assert ran.returncode == 1
        return
    assert ran.returncode == 0 and listed and listed.encode() == ran.stdout


def json_listing(data, **options):
    return [json.loads(line) for line in riduru.listing(data, format="jsonl", **options).splitlines()]


def assert_walk_is_listing(instructions, listed):
    assert len(instructions) == len(listed)
    for ins, line in zip(instructions, listed):
        assert ins.offset == line["offset"] and ins.address == line["address"]
        assert ins.bytes.hex() == line.get("bytes", "")
        assert (ins.mnemonic, ins.operands_text, ins.comment) == (line["mnemonic"], line["operands"], line["comment"])
        assert ins.label == line["label"]
        if "target" in line:
            assert (ins.target, ins.target_label) == (line["target"]["address"], line["target"]["label"])
        assert line["ops"] == [typed_operand(operand) for operand in ins.operands]


def typed_operand(operand):
    """An operand as JSON lines types it, from the module's fields."""
    typed = {"kind": operand.type}
    if operand.type == "register":
        typed.update(file=operand.bank, number=operand.number)
        if operand.bank in ("cop_data", "cop_control"):
            typed["unit"] = operand.unit
    elif operand.type == "memory" and operand.index is not None:
        typed.update(base=operand.number, index=operand.index)
    elif operand.type == "memory":
        typed.update(base=operand.number, displacement=operand.value, bits=operand.bits, signed=operand.signed)
    elif operand.type == "immediate":
        typed.update(value=operand.value, bits=operand.bits, signed=operand.signed)
    else:
        typed["value"] = operand.value
    return typed


@pytest.mark.parametrize("name,core,base", [("r3000-boot.bin", "R3000", 0xBFC00000),
                                            ("r3000-compiled.bin", "R3000", 0x80010000),
                                            ("jaguar-gpu.bin", "JRISCG", 0xF03000),
                                            ("jaguar-dsp.bin", "JRISCD", 0xF1B000)])
def test_walk_is_the_listing(name, core, base):
    data = (SAMPLES / name).read_bytes()
    instructions = list(riduru.disassemble(data, core, base=base))
    assert_walk_is_listing(instructions, json_listing(data, core=core, base=base))
    disassembler = riduru.Disassembler(data, core, base=base)
    for ins in instructions[::7]:
        again = disassembler.decode_address(ins.address)
        assert (again.offset, again.comment, again.label) == (ins.offset, ins.comment, ins.label)


def test_names_given_as_a_dict_label_their_lines():
    data = (SAMPLES / "r3000-boot.bin").read_bytes()
    named = {0xBFC00000: "reset", 0xBFC00008: "after_reset", 0x12345678: "nowhere"}
    instructions = list(riduru.disassemble(data, base=0xBFC00000, names=named))
    assert (instructions[0].label, instructions[2].label) == ("reset", "after_reset")
    assert_walk_is_listing(instructions, json_listing(data, core="R3000", base=0xBFC00000, names=named))


MODES = [("R3000", "big", False), ("R3000", "little", False), ("R3000", "big", True), ("JRISCG", "big", False),
         ("JRISCD", "big", False)]


@pytest.mark.parametrize("core,endian,complete", MODES)
def test_every_short_input(core, endian, complete):
    generator = random.Random(23)
    for length in range(9):
        for _ in range(20):
            data = bytes(generator.randrange(256) for _ in range(length))
            options = dict(core=core, endian=endian, complete=complete, base=0x1000)
            assert_walk_is_listing(list(riduru.disassemble(data, **options)), json_listing(data, **options))
            disassembler = riduru.Disassembler(data, **options)
            for offset in range(length):
                ins = disassembler.decode(offset)
                assert ins.offset == offset and ins.address == 0x1000 + offset
                expected = data[offset:offset + (ins.size or 8)]
                assert ins.bytes == expected and ins.incomplete == (ins.size == 0)
            with pytest.raises(ValueError, match="outside the bytes given"):
                disassembler.decode(length)


def test_memoryview_of_a_larger_buffer():
    generator = random.Random(5)
    buffer = bytearray(generator.randrange(256) for _ in range(4096))
    view = memoryview(buffer)[100:1102]
    copied = bytes(view)
    for core in ("R3000", "JRISCG"):
        assert riduru.listing(view, core=core) == riduru.listing(copied, core=core)
        walked = list(riduru.disassemble(view, core, base=0x8000))
        assert [(i.offset, i.bytes, i.comment) for i in walked] == \
            [(i.offset, i.bytes, i.comment) for i in riduru.disassemble(copied, core, base=0x8000)]
    # The buffer is read where it lies: while a disassembler holds it, it
    # cannot be resized; once the disassembler is gone, it can.
    disassembler = riduru.Disassembler(view, "R3000")
    with pytest.raises(BufferError):
        buffer.extend(b"\0")
    del disassembler
    gc.collect()
    del view
    buffer.extend(b"\0")


def test_decoded_objects_outlive_their_buffer():
    buffer = bytearray(bytes.fromhex("1000ffff8fbf0014"))
    iterator = riduru.disassemble(buffer, "R3000", base=0x80010000)
    del buffer
    gc.collect()
    first = next(iterator)
    operands = first.operands
    del iterator
    gc.collect()
    assert (first.mnemonic, first.operands_text, first.label, first.bytes) == \
        ("BEQ", "R0, R0, LBL0000", "LBL0000", bytes.fromhex("1000ffff"))
    assert [operand.text for operand in operands] == ["R0", "R0", "LBL0000"]
    source = bytearray(bytes.fromhex("8fbf0014"))
    kept = riduru.Disassembler(source, "R3000").decode(0)
    source[:] = b"\0\0\0\0" * 2
    assert (kept.mnemonic, kept.operands_text, kept.bytes) == ("LW", "R31, $0014(R29)", bytes.fromhex("8fbf0014"))


@pytest.mark.parametrize("call,error,message", [
    (lambda: riduru.disassemble("text"), TypeError, "data must be bytes, bytearray or memoryview, not str"),
    (lambda: riduru.disassemble(None), TypeError, "not NoneType"),
    (lambda: riduru.disassemble(memoryview(b"abcdefgh")[::2]), ValueError, "one contiguous run of bytes"),
    (lambda: riduru.disassemble(b"", core="MIPS"), ValueError, "unknown core 'MIPS'; the cores are R3000, JRISCG"),
    (lambda: riduru.disassemble(b"", core=3000), TypeError, "core must be a str, not int"),
    (lambda: riduru.disassemble(b"", core="JRISCG", endian="little"), ValueError, "reads big-endian code only"),
    (lambda: riduru.disassemble(b"", endian="middle"), ValueError, "endian must be one of 'big', 'little'"),
    (lambda: riduru.disassemble(b"", base=-1), ValueError, "base must be from 0 to 4294967295, not -1"),
    (lambda: riduru.disassemble(b"", base=1 << 32), ValueError, "base must be from 0 to 4294967295"),
    (lambda: riduru.disassemble(b"", base="0x1000"), TypeError, "base must be an int, not str"),
    (lambda: riduru.disassemble(b"", complete=1), TypeError, "complete must be True or False, not int"),
    (lambda: riduru.disassemble(b"1234", start=8), ValueError, "start offset 8 lies beyond the end"),
    (lambda: riduru.disassemble(b"12345678", start=4, end=4), ValueError, "end offset 4 is not beyond"),
    (lambda: riduru.disassemble(b"", start=-4), ValueError, "start must be from 0"),
    (lambda: riduru.Disassembler(b"1234").decode(4), ValueError, "offset 4 lies outside the bytes given"),
    (lambda: riduru.Disassembler(b"1234").decode(-1), ValueError, "offset must be from 0"),
    (lambda: riduru.Disassembler(b"1234", base=0x100).decode_address(0x104), ValueError, "address 0x00000104"),
    (lambda: riduru.listing(b"", format="html"), ValueError, "format must be one of 'text', 'jsonl', 'asm'"),
    (lambda: riduru.listing(b"", mode="regions"), ValueError, "core R3000 has no region finder"),
    (lambda: riduru.listing(b"", core="JRISCG", mode="hunt", format="asm"), ValueError, "not as assembler source"),
    (lambda: riduru.listing(b"", out=42), TypeError, "out must have a write method"),
    (lambda: riduru.disassemble(b"", machine="amiga"), ValueError, "machine must be one of 'jaguar', 'playstation'"),
    (lambda: riduru.disassemble(b"", core="JRISCG", machine="playstation"), ValueError, "go with core R3000"),
    (lambda: riduru.disassemble(b"", names=[(0, "zero")]), TypeError, "names must be a dict"),
    (lambda: riduru.disassemble(b"", names={"zero": 0}), TypeError, "an address of names must be an int"),
    (lambda: riduru.disassemble(b"", symbols=42), TypeError, "symbols must be a path or a list of paths"),
    (lambda: riduru.disassemble(b"", symbols="/nonexistent/x.sym"), riduru.Error,
     "cannot read symbol file '/nonexistent/x.sym': No such file or directory"),
    (lambda: riduru.find_regions(b"", minimum_confidence=101), ValueError, "minimum_confidence must be from 0 to 100"),
    (lambda: riduru.find_regions([1, 2]), TypeError, "not list"),
    (lambda: riduru.Instruction(), TypeError, "cannot create 'riduru.Instruction' instances"),
])
def test_bad_arguments(call, error, message):
    with pytest.raises(error, match=re.escape(message)):
        call()


def program_error(*args):
    """Standard error of the program refusing a run, without its name."""
    run = subprocess.run([BINARY, "s", str(SAMPLES / "r3000-boot.bin"), "c", "R3000", *args],
                         capture_output=True, timeout=20)
    assert run.returncode == 1 and run.stdout == b""
    assert run.stderr.startswith(b"riduru: ")
    return run.stderr[len(b"riduru: "):].decode().rstrip("\n")


def test_symbol_files_are_read_as_the_program_reads_them(tmp_path):
    os.mkfifo(tmp_path / "fifo.sym")
    (tmp_path / "bad.sym").write_text("bfc00000 start\nbfc00004 my func here\n")
    cases = [
        (tmp_path / "missing.sym", "No such file or directory"),
        (tmp_path / "fifo.sym", "is not a regular file"),
        ("/dev/zero", "symbol file '/dev/zero' is not a regular file"),
        ("/proc/self/status", "symbol file '/proc/self/status' holds more than the 0 bytes its size says"),
        (tmp_path / "bad.sym", "bad.sym:2: no known symbol format"),
    ]
    for path, message in cases:
        # A FIFO waited on would stop the test here: the alarm fails it instead.
        signal.alarm(20)
        try:
            with pytest.raises(riduru.Error, match=re.escape(message)) as refused:
                riduru.disassemble(b"", symbols=[SAMPLES / "r3000-boot.sym", path])
        finally:
            signal.alarm(0)
        if BINARY:
            assert str(refused.value) == program_error(f"--symbols={path}")


@pytest.mark.parametrize("name,message", [
    ("a b", "names:2: the name \"a b\" is not a valid assembler symbol: byte 0x20 is not a letter"),
    ("", "names:2: no name"),
    ("a\0b", "names:2: the name \"a\\x00b\" is not a valid assembler symbol: byte 0x00"),
    ("a-b", "names:2: the name \"a-b\" is not a valid assembler symbol: '-' is not a letter"),
    ("x" * 70000, "is longer than 65535 characters"),
])
def test_bad_names_are_refused_as_in_symbol_files(name, message):
    with pytest.raises(riduru.Error, match=re.escape(message)):
        riduru.disassemble(b"\0" * 16, base=0xBFC00000, names={0xBFC00000: "fine", 0xBFC00004: name})


@pytest.mark.parametrize("core,name,format,reason", [
    ("R3000", ".text", "asm", "cannot be written in GNU as source"),
    ("R3000", "LBL0001", "text", "cannot be written in the listing"),
    ("JRISCG", "r1", "asm", "cannot be written in MadMac source"),
])
def test_names_a_format_cannot_write_are_refused(core, name, format, reason):
    # Refused as a symbol file's name is, by the listing and by the walk,
    # which spells the listing's labels and the assembler's both.
    names = {0x100: name}
    with pytest.raises(riduru.Error, match=re.escape(reason)):
        riduru.listing(b"\0" * 16, core=core, base=0x100, names=names, format=format)
    with pytest.raises(riduru.Error, match=re.escape(reason)):
        list(riduru.Disassembler(b"\0" * 16, core, base=0x100, names=names))


def test_errors_of_the_library_are_value_errors():
    assert issubclass(riduru.Error, ValueError)
    with pytest.raises(riduru.Error):
        riduru.Disassembler(b"", core="JRISCD", endian="little")


def test_a_failing_writer_stops_the_listing():
    class Full:
        def write(self, text):
            raise OSError("no space left")

    with pytest.raises(OSError, match="no space left"):
        riduru.listing((SAMPLES / "r3000-boot.bin").read_bytes(), out=Full())


@pytest.mark.parametrize("name", ["jaguar-cart.bin", "jaguar-embedded.bin"])
def test_regions_of_the_samples(name):
    # As JSON lines have them, an origin's fields where one was found.
    data = (SAMPLES / name).read_bytes()
    listed = json_listing(data, core="JRISCG", mode="regions")
    found = riduru.find_regions(data)
    assert [(r.start, r.end, r.variant, r.confidence, r.origin, r.origin_confidence) for r in found] == \
        [(line["start"], line["end"], line["variant"], line["confidence"], line.get("origin"),
          line.get("origin_confidence")) for line in listed]
    assert found and all(r.variant in ("GPU", "DSP", "either") for r in found)


def test_where_regions_run():
    cart = riduru.find_regions((SAMPLES / "jaguar-cart.bin").read_bytes())
    assert [(r.origin, r.origin_confidence) for r in cart] == [(None, None)]
    embedded = riduru.find_regions((SAMPLES / "jaguar-embedded.bin").read_bytes())
    assert [(r.start, r.variant, r.origin) for r in embedded] == [(0x64, "GPU", 0xF03000)]
    assert 0 < embedded[0].origin_confidence <= 100


@pytest.mark.parametrize("name,core", [("r3000-compiled.bin", "R3000"), ("jaguar-gpu.bin", "JRISCG")])
def test_assembler_spelling_is_the_sources(name, core):
    # Where the family's assembler source writes an instruction, the
    # instruction's spelling is the one its line has.
    data = (SAMPLES / name).read_bytes()
    source = riduru.listing(data, core=core, format="asm")
    for ins in riduru.disassemble(data, core):
        assert (ins.asm_mnemonic is None) == (ins.asm_operands is None)
        if ins.asm_mnemonic is not None:
            assert ins.asm_mnemonic in source and ins.asm_operands in source


@pytest.mark.parametrize("name,core,base,named,length", [("r3000-boot.bin", "R3000", 0xBFC00000, 0xBFC0005C, 2100),
                                                         ("r3000-boot.bin", "R3000", 0xBFC00000, 0xBFC0005C, 65535),
                                                         ("jaguar-gpu.bin", "JRISCG", 0xF03000, 0xF03010, 4100),
                                                         ("jaguar-gpu.bin", "JRISCG", 0xF03000, 0xF03030, 65535)])
def test_names_of_any_accepted_length(name, core, base, named, length):
    # A name up to the longest accepted, on a target, is whole in the walk's
    # spelling and in every format.
    data = (SAMPLES / name).read_bytes()
    label = "n" + "x" * (length - 1)
    names = {named: label}
    machine = "jaguar" if core == "JRISCG" else None  # MOVEI values by name
    spelt = [ins for ins in riduru.Disassembler(data, core, base=base, names=names, machine=machine)
             if ins.asm_operands is not None and label in ins.asm_operands]
    assert spelt and all(ins.target_label == label for ins in spelt)
    source = riduru.listing(data, core=core, base=base, names=names, format="asm")
    assert "\n" + label + ":\n" in source
    for line in riduru.listing(data, core=core, base=base, names=names, format="jsonl").splitlines():
        json.loads(line)
    assert label + ":\t" in riduru.listing(data, core=core, base=base, names=names)


# At $F03000: MOVEI of the second routine's address, JUMP through it, NOP;
# a word of padding and a long word pointing at the first routine; the
# second routine: NOP, a JR to itself and its delay slot.
JAGUAR_MAPPED = bytes.fromhex("98003010 00f0d000 e4000000 00f03000 e400d7e0 e400".replace(" ", ""))
# A function that builds the address of "Hi!" in a JAL's delay slot, a second
# function, a word of padding, the string and a pointer to the second function.
MAPPED = b"".join(w.to_bytes(4, "big") for w in (
    0x3C048001, 0x0C004005, 0x24840020, 0x03E00008, 0, 0x03E00008, 0, 0, 0x48692100, 0x80010014))


def test_analyze_maps_the_program_as_the_command_line_does(tmp_path):
    text = riduru.listing(MAPPED, base=0x80010000, analyze=True)
    assert text.startswith("; function func_80010000, 80010000 to 80010014\nfunc_80010000:\tLUI")
    assert 'D_80010020:\tDC.B\t\t"Hi!",0' in text
    assert "DC.L\t\tfunc_80010014" in text
    assert riduru.listing(MAPPED, base=0x80010000) != text
    if BINARY:
        path = tmp_path / "program.bin"
        path.write_bytes(MAPPED)
        run = subprocess.run([BINARY, "s", str(path), "c", "R3000", "b", "0x80010000", "--analyze"],
                             capture_output=True, check=True)
        assert run.stdout.decode() == text
    # An entry given is a function; the Disassembler names labels as the listing does.
    entry = riduru.listing(MAPPED, base=0x80010000, analyze=True, entry=[0x80010000, 0x8001001C])
    assert "func_8001001C:\tNOP" in entry
    labels = [i.label for i in riduru.Disassembler(MAPPED, base=0x80010000, analyze=True) if i.label]
    assert labels[:2] == ["func_80010000", "func_80010014"]
    # A Jaguar program: its routines take the map's sub_ names.
    jaguar = riduru.listing(JAGUAR_MAPPED, core="JRISCG", base=0xF03000, analyze=True)
    assert "sub_F03010:\tNOP" in jaguar and "DC.L\t\tsub_F03000" in jaguar
    with pytest.raises(TypeError):
        riduru.listing(MAPPED, analyze=True, entry=["x"])


def run_command_line(args):
    """The program's standard output and error, run from the repository."""
    if not BINARY:
        pytest.skip("RIDURU_BINARY names no command-line program")
    result = subprocess.run([BINARY, *args], cwd=ROOT, capture_output=True, check=False)
    return result.returncode, result.stdout, result.stderr.decode()


def elf_built():
    try:
        riduru.listing(b"\x7fELF", input="elf")
    except riduru.Error as error:
        return "built without ELF input" not in str(error)
    return True


# input= reads an executable as the command line's --input does: the same
# standard output, and the same warnings in the same words.
EXECUTABLES = [
    ("r3000-compiled.exe", "psx-exe", []),
    ("r3000-compiled.exe", "auto", ["--format=jsonl"]),
    ("r3000-compiled.exe", "psx-exe", ["--format=asm"]),
    ("r3000-compiled.exe", "auto", ["--machine=playstation"]),
    ("r3000-compiled.elf", "elf", []),
    ("r3000-compiled.elf", "auto", ["--format=jsonl", "--complete"]),
    ("r3000-boot.bin", "raw", ["b", "0xBFC00000"]),
]


@pytest.mark.parametrize("name,kind,args", EXECUTABLES, ids=lambda value: str(value))
def test_input_reads_executables_as_the_command_line(name, kind, args):
    if name.endswith(".elf") and not elf_built():
        pytest.skip("built without ELF input")
    status, expected, err = run_command_line(["s", f"samples/{name}", "c", "R3000", f"--input={kind}", *args])
    assert status == 0
    options = dict(input=kind)
    for arg in args:
        if arg.startswith("--format="):
            options["format"] = arg.split("=")[1]
        elif arg == "--complete":
            options["complete"] = True
        elif arg == "--machine=playstation":
            options["machine"] = "playstation"
    if "b" in args:
        options["base"] = int(args[args.index("b") + 1], 16)
    data = (SAMPLES / name).read_bytes()
    listing = riduru.listing(data, **options)
    assert isinstance(listing, str) and isinstance(listing, riduru.Listing)
    assert listing.encode() == expected
    said = [line.removeprefix("riduru: warning: ") for line in err.splitlines() if line.startswith("riduru: warning: ")]
    assert list(listing.warnings) == said
    written = io.StringIO()
    assert list(riduru.listing(data, **options, out=written)) == said
    assert written.getvalue().encode() == expected


def test_input_names_the_code_of_an_executable():
    data = (SAMPLES / "r3000-compiled.exe").read_bytes()
    instructions = list(riduru.disassemble(data, input="auto"))
    assert len(instructions) == 0x800 // 4
    assert (instructions[0].offset, instructions[0].address) == (0x800, 0x80010000)
    assert instructions[0].bytes == bytes.fromhex("0180023c")  # lui v0,0x8001, little-endian
    entry = riduru.Disassembler(data, input="psx-exe").decode_address(0x80010310)
    assert (entry.label, entry.mnemonic) == ("entry", "LUI")
    # The same code read raw where the header puts it.
    raw = list(riduru.disassemble(data, base=0x80010000, start=0x800, endian="little"))
    assert [i.mnemonic for i in raw] == [i.mnemonic for i in instructions]
    # auto reads a file that is neither as raw bytes.
    boot = (SAMPLES / "r3000-boot.bin").read_bytes()
    assert [i.comment for i in riduru.disassemble(boot, input="auto")] == [i.comment for i in riduru.disassemble(boot)]


@pytest.mark.parametrize("call,error,message", [
    (lambda: riduru.listing(b"", input="coff"), ValueError, "input must be one of 'raw', 'psx-exe', 'elf', 'auto'"),
    (lambda: riduru.listing(b"PS-X EXE", input="psx-exe"), riduru.Error, "the data is not a PS-X EXE"),
    (lambda: riduru.listing((SAMPLES / "r3000-compiled.exe").read_bytes(), input="auto", start=0x800), ValueError,
     "start, end and base go with a raw image"),
    (lambda: riduru.listing((SAMPLES / "r3000-compiled.exe").read_bytes(), core="JRISCG", input="auto"),
     ValueError, "holds MIPS code; use core 'R3000'"),
    (lambda: riduru.listing((SAMPLES / "r3000-compiled.exe").read_bytes(), input="auto", mode="hunt"),
     ValueError, "mode must be 'disassemble'"),
], ids=lambda value: value if isinstance(value, str) else "")
def test_input_refusals(call, error, message):
    with pytest.raises(error, match=re.escape(message)):
        call()


# endian follows the machine: a PlayStation is little-endian, as the sample is.
def test_endian_follows_the_machine():
    data = (SAMPLES / "r3000-playstation.bin").read_bytes()
    ps = [i.mnemonic for i in riduru.disassemble(data, machine="playstation")]
    assert ps == [i.mnemonic for i in riduru.disassemble(data, machine="playstation", endian="little")]
    assert ps != [i.mnemonic for i in riduru.disassemble(data, machine="playstation", endian="big")]
    assert [i.mnemonic for i in riduru.disassemble(data)] == \
        [i.mnemonic for i in riduru.disassemble(data, endian="big")]
    assert "RTPS" in ps


# Each instruction's group comes from its facts; the GTE's commands are
# their own group.
@pytest.mark.parametrize("word,machine,group", [
    (0x4A180001, "playstation", "gte-command"),   # RTPS
    (0x4A000006, "playstation", "gte-command"),   # NCLIP
    (0x48025800, "playstation", "coprocessor-move"),  # mfc2
    (0x1085FFFE, None, "branch"),                 # beq
    (0x08004000, None, "jump"),                   # j
    (0x0C004000, None, "call"),                   # jal
    (0x03E00008, None, "jump"),                   # jr ra
    (0x8FBF0014, None, "load"),                   # lw
    (0xAFBF0014, None, "store"),                  # sw
    (0x27BDFFE8, None, "arithmetic"),             # addiu
    (0x00000000, None, "nop"),
    (0x0000000C, None, "system-call"),
    (0xFC000000, None, "none"),                   # no instruction takes it
], ids=lambda value: f"{value:08x}" if isinstance(value, int) else str(value))
def test_instruction_groups(word, machine, group):
    ins = riduru.Disassembler(word.to_bytes(4, "big"), endian="big", complete=True, machine=machine).decode(0)
    assert ins.group == group, ins


def test_the_program_map_through_the_module():
    mapped = riduru.analyze(MAPPED, base=0x80010000)
    assert mapped["functions"] == [{"name": "func_80010000", "start": 0x80010000, "end": 0x80010014},
                                   {"name": "func_80010014", "start": 0x80010014, "end": 0x8001001C}]
    assert mapped["data"] == [{"address": 0x8001001C, "size": 4, "kind": "data"},
                              {"address": 0x80010020, "size": 4, "kind": "string"},
                              {"address": 0x80010024, "size": 4, "kind": "data"}]
    assert mapped["references"] == [
        {"place": 0x80010000, "target": 0x80010020, "part": "hi", "symbol": "D_80010020"},
        {"place": 0x80010004, "target": 0x80010014, "part": "whole", "symbol": "func_80010014"},
        {"place": 0x80010008, "target": 0x80010020, "part": "lo", "symbol": "D_80010020"},
        {"place": 0x80010024, "target": 0x80010014, "part": "whole", "symbol": "func_80010014"}]
    # A name given comes first; the same map as the listing's JSON lines.
    named = riduru.analyze(MAPPED, base=0x80010000, names={0x80010014: "leaf"})
    assert [f["name"] for f in named["functions"]] == ["func_80010000", "leaf"]
    lines = [json.loads(line) for line in riduru.listing(MAPPED, base=0x80010000, analyze=True,
                                                         format="jsonl").splitlines()]
    assert [(s["target"], s["part"]) for line in lines for s in line.get("symbols", [])] == [
        (r["target"], {"hi": "hi", "lo": "lo", "whole": "whole"}[r["part"]]) for r in mapped["references"]]
    jaguar = riduru.analyze(JAGUAR_MAPPED, core="JRISCD", base=0xF03000)
    assert [f["name"] for f in jaguar["functions"]] == ["sub_F03000", "sub_F03010"]


def test_the_jaguar_names_in_the_program_map():
    # The embedded GPU program where it runs: every LOAD and STORE the map
    # names is the one the listing's JSON lines name, and only with the
    # Jaguar's names.
    program = (SAMPLES / "jaguar-embedded.bin").read_bytes()[0x64:0x14C]
    mapped = riduru.analyze(program, core="JRISCG", base=0xF03000, machine="jaguar")
    lines = [json.loads(line) for line in riduru.listing(program, core="JRISCG", base=0xF03000, analyze=True,
                                                         machine="jaguar", format="jsonl").splitlines()]
    reached = [(line["address"], line["register"]) for line in lines
               if "register" in line and line["mnemonic"].startswith(("LOAD", "STORE"))]
    assert reached and [(r["place"], r["name"]) for r in mapped["registers"]] == reached
    assert {r["part"] for r in mapped["registers"]} == {"whole"}
    assert riduru.analyze(program, core="JRISCG", base=0xF03000)["registers"] == []


def test_the_playstation_names_in_the_program_map():
    # An I/O base set before a call and used after it, and a stub that is
    # only a call of B(3Fh).
    words = [0x3C101F80, 0x0C004006, 0x00000000, 0xAE081810, 0x03E00008, 0x00000000,
             0x240A00B0, 0x01400008, 0x2409003F]
    data = b"".join(word.to_bytes(4, "little") for word in words)
    mapped = riduru.analyze(data, base=0x80010000, machine="playstation", endian="little")
    assert [f["name"] for f in mapped["functions"]] == ["func_80010000", "puts"]
    assert mapped["registers"] == [
        {"place": 0x80010000, "address": 0x1F801810, "part": "hi", "name": "GP0"},
        {"place": 0x8001000C, "address": 0x1F801810, "part": "lo", "name": "GP0"}]
    assert mapped["bios_calls"] == [{"place": 0x8001001C, "call": "B(3Fh)", "number": 0x3F, "name": "puts"}]
    # Without the machine's names the map names neither.
    plain = riduru.analyze(data, base=0x80010000, endian="little")
    assert (plain["registers"], plain["bios_calls"]) == ([], [])
    assert [f["name"] for f in plain["functions"]] == ["func_80010000", "func_80010018"]


def test_the_playstation_names_of_other_segments_and_the_cache_control():
    # The uncached mirror of the I/O page, and the cache control register
    # reached by a store in a return's delay slot.
    words = [0x3C10BF80, 0x0C004006, 0x00000000, 0xAE081810, 0x03E00008, 0x00000000,
             0x3C08FFFE, 0x03E00008, 0xAD000130]
    data = b"".join(word.to_bytes(4, "little") for word in words)
    options = {"base": 0x80010000, "machine": "playstation", "endian": "little"}
    mapped = riduru.analyze(data, **options)
    assert [(r["place"], r["address"], r["part"], r["name"]) for r in mapped["registers"]] == [
        (0x80010000, 0xBF801810, "hi", "GP0"), (0x8001000C, 0xBF801810, "lo", "GP0"),
        (0x80010018, 0xFFFE0130, "hi", "CACHE_CTRL"), (0x80010020, 0xFFFE0130, "lo", "CACHE_CTRL")]
    source = riduru.listing(data, analyze=True, format="asm", **options)
    assert "sw\t$t0, %lo(GP0+0xa0000000)($s0)" in source
    assert "sw\t$zero, %lo(CACHE_CTRL)($t0)" in source
