#!/usr/bin/env python3
"""Learns the instruction statistics of real Jaguar GPU and DSP code.

Reads the raw images of the Jaguar code corpus, takes the bytes that are
instructions (from the annotation tables where an image has one, from the
hand-checked ranges below otherwise), and writes the tables that
CodeRegions.cpp scores words with: every entry is log2 of how much likelier a
feature is in real code than in arbitrary bytes, in eighths of a bit.

The corpus is small, so what is learned per opcode or per pair of opcodes is
pulled hard towards broader shares, and most weight goes to features that
hold for any program: how near the last instruction naming the same register
is, and how often opcodes, high bytes and pairs of words repeat.

Rerun it after changing the corpus or the features:

    python3 tools/learn-statistics.py \\
        --corpus ../shared/jag-corpus --header library/analysis/JagRISCStatistics.h

--leave-out NAME learns without the images whose file name starts with NAME
(the leave-one-out check of bench/regions), --text FILE writes the same numbers
as plain text for riduru_region_bench, --list prints the image names.
Python 3 standard library only.
"""

import argparse
import math
import random
import os
import sys

# Images without an annotation table: the byte ranges that are data, checked
# by hand against a listing. Everything else in these images is code.
KNOWN_DATA = {
    "yarc_reloaded__lsp_v15.dsp.bin": [(0x0A, 0x10), (0x1E, 0x20), (0x62E, 0x6B0)],
    "64__pattern38.gpu.bin": [(0x24, 0x40)],
    "256__drueller.gpu.bin": [(0xFE, 0x100)],
}

# Where each image runs: the address of its first byte (the loader's 64
# bytes of 68000 code come before the GPU part of the mixed image, which
# runs at $F03000).
LOAD_ADDRESS = {
    "poly_engine_blit_irq__hively_player.dsp.bin": 0xF1B000,
    "raycast_wip__hively_player.dsp.bin": 0xF1B000,
    "yarc_reloaded__lsp_v15.dsp.bin": 0xF1B000,
    "poly_engine_blit_irq__romloader_lz4.mixed.bin": 0xF03000 - 0x40,
    "256__drueller.gpu.bin": 0xF035AC,
    "128__snake128.gpu.bin": 0xF035AC,
    "128_Outline2022__sier64.gpu.bin": 0xF035AC,
    "64__pattern38.gpu.bin": 0xF035AC,
    "64__raster32.gpu.bin": 0xF035AC,
}

MOVEI, JUMP, JR = 38, 52, 53
SCALE = 8  # table units per bit
REPEAT_WINDOW = 8  # words looked back at for a repeated high byte
NEAR_WINDOW = 8  # instructions looked back at for a shared register
SAME_WINDOW = 8  # instructions looked back at for the same opcode
ECHO_REACH = 8  # words looked back at for the same pair of words
ECHO_BACKGROUND = 0.2  # share of words in arbitrary data that repeat a pair of words so

# Which opcodes read Rn and Rm as registers (the rest read a number, a
# condition or nothing there). Opcodes whose meaning differs between the
# cores count as registers where either core reads one.
RM_REGISTER = set(range(0, 2)) | {4, 5, 9, 10, 11, 16, 17, 18, 20, 21, 23, 26, 28, 30,
                                  34, 36, 37, 39, 40, 41, 42, 45, 46, 47, 48, 52,
                                  54, 55, 56, 58, 59, 60, 61}
RN_REGISTER = set(range(64)) - {52, 53, 57}
# Fields the assemblers leave at zero on both cores.
RM_UNUSED = {8, 12, 19, 22, 33, 51, 57, 62}
RN_UNUSED = {57}

# Classes of a MOVEI value, with how often arbitrary 32-bit data falls in each
# (a guess at binary files in general, which hold many small numbers), in the
# order CodeRegions.cpp numbers them.
IMMEDIATE_CLASSES = [
    # name, low, high (inclusive), share of arbitrary data
    ("small", 0x00000000, 0x0000FFFF, 0.30),
    ("dram", 0x00010000, 0x003FFFFF, 0.03),
    ("gpu_registers", 0x00F02000, 0x00F02FFF, 0.0005),
    ("gpu_ram", 0x00F03000, 0x00F03FFF, 0.0005),
    ("tom_other", 0x00F00000, 0x00F0FFFF, 0.0010),
    ("dsp_registers", 0x00F1A000, 0x00F1AFFF, 0.0005),
    ("dsp_ram", 0x00F1B000, 0x00F1CFFF, 0.0005),
    ("jerry_other", 0x00F10000, 0x00F1FFFF, 0.0010),
    ("negative", 0xFFFF0000, 0xFFFFFFFF, 0.05),
    ("other", 0x00000000, 0xFFFFFFFF, 0.0),
]


def immediate_class(value):
    for index, (_, low, high, _) in enumerate(IMMEDIATE_CLASSES[:-1]):
        if low <= value <= high:
            return index
    return len(IMMEDIATE_CLASSES) - 1


def background_shares():
    shares = [share for (_, _, _, share) in IMMEDIATE_CLASSES]
    shares[-1] = 1.0 - sum(shares[:-1])
    return shares


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        next(table)
        for line in table:
            cells = line.rstrip("\n").split("\t")
            if len(cells) >= 3 and cells[0]:
                rows.append((int(cells[0], 16), bytes.fromhex(cells[1]), cells[2]))
    return rows


def code_ranges(corpus, name):
    """The (start, end) byte ranges of one image that hold instructions."""
    variant = "gpu" if ".gpu." in name or ".mixed." in name else "dsp"
    stem = name.split(".")[0]
    expected = os.path.join(corpus, "expected")
    tables = [t for t in sorted(os.listdir(expected)) if t.split(".")[0] == stem and t.endswith(".tsv")]
    ranges = []
    if tables:
        for offset, data, kind in read_table(os.path.join(expected, tables[0])):
            if kind != "instr":
                continue
            if ranges and ranges[-1][1] == offset:
                ranges[-1][1] = offset + len(data)
            else:
                ranges.append([offset, offset + len(data)])
    else:
        size = os.path.getsize(os.path.join(corpus, "bin", name))
        start = 0
        for low, high in KNOWN_DATA.get(name, []) + [(size, size)]:
            if low > start:
                ranges.append([start, low])
            start = high
    return variant, ranges


def code_runs(corpus, name):
    """The runs of instruction bytes of one image: a list of (variant, bytes)."""
    variant, ranges = code_ranges(corpus, name)
    with open(os.path.join(corpus, "bin", name), "rb") as image:
        data = image.read()
    return [(variant, data[start:end]) for start, end in ranges]


def instructions(run):
    """(opcode, rm, rn, immediate or None) along the walk of a run of code."""
    words = [(run[i] << 8) | run[i + 1] for i in range(0, len(run) - 1, 2)]
    i = 0
    while i < len(words):
        word = words[i]
        opcode, rm, rn = word >> 10, (word >> 5) & 31, word & 31
        if opcode == MOVEI and i + 2 < len(words):
            yield opcode, rm, rn, words[i + 1] | (words[i + 2] << 16)
            i += 3
        else:
            yield opcode, rm, rn, None
            i += 1


def registers(opcode, rm, rn):
    found = set()
    if opcode in RN_REGISTER:
        found.add(rn)
    if opcode in RM_REGISTER:
        found.add(rm)
    return found


def echoes(words, i):
    """Whether words i-1 and i repeat the two words k before, k from 2 to ECHO_REACH."""
    return any(words[i] == words[i - k] and words[i - 1] == words[i - 1 - k] for k in range(2, ECHO_REACH + 1))


def nearness(sequence):
    """For each instruction that names a register: how many instructions back
    the nearest one naming one of the same registers is (1 to NEAR_WINDOW), or
    0 for none that near; None for instructions naming no register."""
    last_use = {}
    out = []
    for index, (opcode, rm, rn, _) in enumerate(sequence):
        mine = registers(opcode, rm, rn)
        if mine:
            distance = min(index - last_use.get(r, -1000) for r in mine)
            out.append(distance if distance <= NEAR_WINDOW else 0)
        else:
            out.append(None)
        for r in mine:
            last_use[r] = index
    return out


def nearness_shares(sequences):
    counts = [0] * (NEAR_WINDOW + 1)
    for sequence in sequences:
        for distance in nearness(sequence):
            if distance is not None:
                counts[distance] += 1
    total = sum(counts)
    return [(c + 0.5) / (total + 0.5 * len(counts)) for c in counts]


def random_words(count, seed=1):
    generator = random.Random(seed)
    return bytes(generator.getrandbits(8) for _ in range(2 * count))


def log2(x):
    return math.log2(x)


def quantise(bits):
    return max(-127, min(127, int(round(bits * SCALE))))


def learn(corpus, leave_out):
    names = sorted(n for n in os.listdir(os.path.join(corpus, "bin")) if n.endswith(".bin"))
    used = [n for n in names if not (leave_out and n.startswith(leave_out))]
    runs = [run for name in used for run in code_runs(corpus, name)]
    sequences = [(variant, list(instructions(run))) for variant, run in runs]

    opcode_count = [0] * 64
    pair_count = [[0] * 64 for _ in range(64)]
    rm_count = [[0] * 32 for _ in range(64)]
    rn_count = [[0] * 32 for _ in range(64)]
    variant_count = {"gpu": [0] * 64, "dsp": [0] * 64}
    immediate_count = [0] * len(IMMEDIATE_CLASSES)
    jump_after_movei = [0, 0]
    # How many of the eight words before an instruction share its high byte.
    repeat_count = [0] * (REPEAT_WINDOW + 1)
    # Instructions that repeat, with the word before them, a pair of words
    # 2 to ECHO_REACH words back.
    echo_count = [0, 0]
    for variant, run in runs:
        words = [(run[i] << 8) | run[i + 1] for i in range(0, len(run) - 1, 2)]
        i = 0
        while i < len(words):
            if i >= REPEAT_WINDOW:
                repeat_count[sum(1 for j in range(1, REPEAT_WINDOW + 1) if words[i - j] >> 8 == words[i] >> 8)] += 1
            if i > ECHO_REACH:
                echo_count[1 if echoes(words, i) else 0] += 1
            i += 3 if words[i] >> 10 == MOVEI else 1
    # How many of the instructions before have the same opcode.
    same_count = [0] * (SAME_WINDOW + 1)
    for variant, sequence in sequences:
        previous = None
        recent_movei = {}
        for index, (opcode, rm, rn, immediate) in enumerate(sequence):
            if index >= SAME_WINDOW:
                same_count[sum(1 for j in range(1, SAME_WINDOW + 1) if sequence[index - j][0] == opcode)] += 1
            opcode_count[opcode] += 1
            variant_count[variant][opcode] += 1
            rm_count[opcode][rm] += 1
            rn_count[opcode][rn] += 1
            if previous is not None:
                pair_count[previous[0]][opcode] += 1
            if immediate is not None:
                immediate_count[immediate_class(immediate)] += 1
                recent_movei[rn] = index
            if opcode == JUMP:
                jump_after_movei[1 if index - recent_movei.get(rm, -99) <= 16 else 0] += 1
            previous = (opcode, rm, rn)

    total = sum(opcode_count)
    # Opcodes: add-one smoothing over the 64.
    p_opcode = [(c + 0.5) / (total + 32) for c in opcode_count]
    opcode = [quantise(log2(p * 64)) for p in p_opcode]

    # Pairs: the share of an opcode after a given one, drawn towards its
    # overall share by a pseudo-count. A few thousand instructions tell
    # little about most of the 4096 pairs, so the pull is strong.
    pseudo = 96.0
    follow = []
    for prev in range(64):
        row_total = sum(pair_count[prev])
        follow.append([quantise(log2((pair_count[prev][op] + pseudo * p_opcode[op]) /
                                     (row_total + pseudo) / p_opcode[op])) for op in range(64)])

    # Fields: per opcode, drawn towards a prior by the field's kind: the
    # register shares over all opcodes that read a register there, zero where
    # the assemblers leave the field empty, even shares for numbers and
    # conditions. Which registers an opcode works on depends on the program
    # more than on the opcode, so register fields are pulled hard.
    def field_table(counts, register_set, unused_set):
        register_total = [0] * 32
        for op in register_set:
            for value in range(32):
                register_total[value] += counts[op][value]
        register_prior = [(register_total[v] + 1.0) / (sum(register_total) + 32.0) for v in range(32)]
        table = []
        for op in range(64):
            if op in register_set:
                prior, strength = register_prior, 48.0
            elif op in unused_set:
                prior, strength = [0.97] + [0.03 / 31] * 31, 64.0
            else:
                prior, strength = [1.0 / 32] * 32, 4.0
            op_total = sum(counts[op])
            table.append([quantise(log2((counts[op][v] + strength * prior[v]) /
                                        (op_total + strength) * 32)) for v in range(32)])
        return table

    rm = field_table(rm_count, RM_REGISTER, RM_UNUSED)
    rn = field_table(rn_count, RN_REGISTER, RN_UNUSED)

    # How near the last instruction naming one of the same registers is:
    # code works on a few registers at a time; random words name any.
    code_near = nearness_shares([sequence for _, sequence in sequences])
    random_near = nearness_shares([list(instructions(random_words(200000)))])
    near = [quantise(log2(code_near[d] / random_near[d])) for d in range(NEAR_WINDOW + 1)]

    # Tables of records and the unrolled loops of other processors repeat
    # pairs of words at a short period; code seldom does. Only the repeat is
    # scored: nearly all bytes of any kind do not repeat so.
    p_echo = (echo_count[1] + 0.5) / (sum(echo_count) + 1)
    echo = [0, quantise(log2(p_echo / ECHO_BACKGROUND))]

    shares = background_shares()
    immediate_total = sum(immediate_count)
    immediate = [quantise(log2((immediate_count[c] + 0.5) / (immediate_total + 0.5 * len(shares)) / shares[c]))
                 for c in range(len(shares))]

    # A JUMP whose register a MOVEI set shortly before, against one time in a
    # hundred in arbitrary bytes.
    p_jump = (jump_after_movei[1] + 1) / (sum(jump_after_movei) + 2)
    jump = [quantise(log2((1 - p_jump) / 0.99)), quantise(log2(p_jump / 0.01))]

    # Against bytes that are half random, half tables and fills, where any
    # count is as likely as another.
    repeat_total = sum(repeat_count)
    repeat = []
    for c in range(REPEAT_WINDOW + 1):
        random_share = math.comb(REPEAT_WINDOW, c) * (1 / 256) ** c * (255 / 256) ** (REPEAT_WINDOW - c)
        background = 0.5 * random_share + 0.5 / (REPEAT_WINDOW + 1)
        repeat.append(quantise(log2((repeat_count[c] + 0.5) / (repeat_total + 0.5 * (REPEAT_WINDOW + 1)) / background)))

    # The same against bytes that are half random, half tables of a few
    # values, where any count is as likely as another.
    same_total = sum(same_count)
    same = []
    for c in range(SAME_WINDOW + 1):
        random_share = math.comb(SAME_WINDOW, c) * (1 / 64) ** c * (63 / 64) ** (SAME_WINDOW - c)
        background = 0.5 * random_share + 0.5 / (SAME_WINDOW + 1)
        same.append(quantise(log2((same_count[c] + 0.5) / (same_total + 0.5 * (SAME_WINDOW + 1)) / background)))

    # GPU against DSP by opcode, strongly drawn towards even.
    gpu_total, dsp_total = sum(variant_count["gpu"]), sum(variant_count["dsp"])
    variant = []
    for op in range(64):
        g = (variant_count["gpu"][op] + 8 * p_opcode[op]) / (gpu_total + 8)
        d = (variant_count["dsp"][op] + 8 * p_opcode[op]) / (dsp_total + 8)
        variant.append(quantise(log2(g / d)))

    return {
        "images": used,
        "instructions": total,
        "opcode": opcode,
        "follow": follow,
        "rm": rm,
        "rn": rn,
        "near": near,
        "echo": echo,
        "immediate": immediate,
        "jump": jump,
        "variant": variant,
        "repeat": repeat,
        "same": same,
    }


ORDER = ["opcode", "follow", "rm", "rn", "near", "echo", "immediate", "jump", "variant", "repeat", "same"]


def flat(values):
    if isinstance(values[0], list):
        return [v for row in values for v in row]
    return values


def write_text(stats, path):
    with open(path, "w", encoding="utf-8") as out:
        for key in ORDER:
            out.write(" ".join(str(v) for v in flat(stats[key])) + "\n")


def write_header(stats, path, argv):
    lines = [
        "// Generated by tools/learn-statistics.py; do not edit. Rerun:",
        "//     python3 tools/learn-statistics.py --corpus ../shared/jag-corpus"
        " --header library/analysis/JagRISCStatistics.h",
        "// Learned from %d instructions of these %d images:" % (stats["instructions"], len(stats["images"])),
    ] + ["//     %s" % name for name in stats["images"]] + [
        "// Every entry is log2 of how much likelier a feature is in real code than",
        "// in arbitrary bytes, in eighths of a bit.",
        "",
        "#pragma once",
        "",
        '#include "CodeStatistics.h"',
        "",
        "namespace VEDURIZEDUDIVOZIVO::jagrisc {",
        "",
        "inline constexpr CodeStatistics kLearnedStatistics{",
    ]
    for key in ORDER:
        values = stats[key]
        lines.append("    // %s" % key)
        if isinstance(values[0], list):
            lines.append("    {{")
            for row in values:
                lines.append("        {%s}," % ", ".join(str(v) for v in row))
            lines.append("    }},")
        else:
            lines.append("    {%s}," % ", ".join(str(v) for v in values))
    lines += ["};", "", "}  // namespace VEDURIZEDUDIVOZIVO::jagrisc", ""]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--corpus", required=True, help="the corpus folder, with bin/ and expected/")
    parser.add_argument("--leave-out", default="", help="leave out the images whose name starts with this")
    parser.add_argument("--header", help="write the C++ header here")
    parser.add_argument("--text", help="write the numbers as plain text here")
    parser.add_argument("--list", action="store_true", help="print the image names and stop")
    parser.add_argument("--truth", help="write the code ranges of every image here: name variant start end load "
                        "(the address of the image's first byte, 0 when not known)")
    args = parser.parse_args(argv)
    if args.list:
        for name in sorted(os.listdir(os.path.join(args.corpus, "bin"))):
            if name.endswith(".bin"):
                print(name)
        return 0
    if args.truth:
        with open(args.truth, "w", encoding="utf-8") as out:
            for name in sorted(os.listdir(os.path.join(args.corpus, "bin"))):
                if name.endswith(".bin"):
                    variant, ranges = code_ranges(args.corpus, name)
                    for start, end in ranges:
                        out.write("%s %s %d %d %d\n" % (name, variant, start, end, LOAD_ADDRESS.get(name, 0)))
    stats = learn(args.corpus, args.leave_out)
    if args.header:
        write_header(stats, args.header, argv)
    if args.text:
        write_text(stats, args.text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
