#!/usr/bin/env python3
"""Checks a large --format=jsonl listing with a strict JSON reader.

    json_lines.py RIDURU IMAGE CORE [ARGS...]

Runs riduru on IMAGE with the core and the extra arguments twice, as text and
as JSON lines. Every JSON line must be one object that Python's json reads
with no extensions (no NaN, no duplicate keys), with the fields in the
documented order, and there must be as many as there are text lines.
"""
import json
import subprocess
import sys

FIELDS = ["offset", "address", "bytes", "label", "mnemonic", "operands", "comment"]


def refuse_constant(name):
    raise ValueError(f"not JSON: {name}")


def no_duplicates(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError(f"duplicate keys: {keys}")
    return dict(pairs)


def main():
    riduru, image, core, *extra = sys.argv[1:]
    command = [riduru, "s", image, "c", core, *extra]
    text = subprocess.run(command, check=True, capture_output=True).stdout
    jsonl = subprocess.run(command + ["--format=jsonl"], check=True, capture_output=True).stdout
    text_lines = text.count(b"\n")
    count = 0
    for number, raw in enumerate(jsonl.split(b"\n")[:-1], 1):
        line = raw.decode("utf-8")
        try:
            value = json.loads(line, parse_constant=refuse_constant, object_pairs_hook=no_duplicates)
        except ValueError as error:
            sys.exit(f"line {number}: {error}: {line[:200]}")
        if not isinstance(value, dict) or list(value)[: len(FIELDS)] != FIELDS:
            sys.exit(f"line {number}: not a listing object: {line[:200]}")
        if set(value) - set(FIELDS) - {"target"}:
            sys.exit(f"line {number}: unknown fields: {line[:200]}")
        count += 1
    if not jsonl.endswith(b"\n") and jsonl:
        sys.exit("the last JSON line has no line feed")
    if count != text_lines:
        sys.exit(f"{count} JSON lines against {text_lines} text lines")
    print(f"{image} {core} {' '.join(extra)}: {count} JSON lines, each one strict JSON object")


if __name__ == "__main__":
    main()
