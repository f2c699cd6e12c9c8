#!/usr/bin/env python3
"""Checks a large --format=jsonl listing with a strict JSON reader.

    json_lines.py RIDURU IMAGE CORE [ARGS...]

Runs riduru on IMAGE with the core and the extra arguments twice, as text and
as JSON lines. Every JSON line must be one object that Python's json reads
with no extensions (no NaN, no duplicate keys), with the fields in the
documented order, the operands typed as documented, and there must be as
many as there are text lines.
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


# The fields of an operand by its kind, in order, and each field's type.
OPERAND_FIELDS = {
    "register": [["kind", "file", "number"], ["kind", "file", "number", "unit"]],
    "immediate": [["kind", "value", "bits", "signed"]],
    "memory": [["kind", "base", "index"], ["kind", "base", "displacement", "bits", "signed"]],
    "target": [["kind", "value"]],
    "condition": [["kind", "value"]],
}
FILES = {"general", "float", "cop0", "cop_data", "cop_control", "pc"}


def typed(operand):
    if list(operand) not in OPERAND_FIELDS.get(operand.get("kind"), []):
        return False
    if ("unit" in operand) != (operand.get("file") in ("cop_data", "cop_control")):
        return False
    if "file" in operand and operand["file"] not in FILES:
        return False
    return all(isinstance(value, bool) == (key == "signed") and (key in ("kind", "file") or isinstance(value, int))
               for key, value in operand.items())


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
        if set(value) - set(FIELDS) - {"target", "ops"}:
            sys.exit(f"line {number}: unknown fields: {line[:200]}")
        if list(value)[-1] != "ops" or not all(map(typed, value["ops"])):
            sys.exit(f"line {number}: operands not typed as documented: {line[:200]}")
        count += 1
    if not jsonl.endswith(b"\n") and jsonl:
        sys.exit("the last JSON line has no line feed")
    if count != text_lines:
        sys.exit(f"{count} JSON lines against {text_lines} text lines")
    print(f"{image} {core} {' '.join(extra)}: {count} JSON lines, each one strict JSON object")


if __name__ == "__main__":
    main()
