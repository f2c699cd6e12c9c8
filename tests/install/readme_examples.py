#!/usr/bin/env python3
"""Runs every example of the README and compares its output with the text shown.

Each example is a ```console block whose first line is "$ riduru ARGS" and whose
other lines are exactly what riduru prints, run from the repository's root. A
line "..." stands for the lines a long output has between the head and the tail
shown.

    readme_examples.py RIDURU [--update]

With --update the blocks are rewritten with what RIDURU prints now.
"""
import pathlib
import re
import shlex
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
BLOCK = re.compile(r"```console\n\$ riduru (?P<args>[^\n]*)\n(?P<output>.*?)```", re.S)


def run(riduru, args):
    result = subprocess.run([riduru, *shlex.split(args)], cwd=ROOT, capture_output=True, check=False)
    if result.returncode != 0:
        raise SystemExit(f"riduru {args}: exit status {result.returncode}: {result.stderr.decode()}")
    return result.stdout.decode()


def shown_parts(shown):
    """The head and the tail an example shows: the whole output and "" where it leaves nothing out."""
    lines = shown.split("\n")
    if "..." not in lines:
        return shown, None
    at = lines.index("...")
    head = "".join(line + "\n" for line in lines[:at])
    return head, "\n".join(lines[at + 1:])


def matches(actual, shown):
    head, tail = shown_parts(shown)
    if tail is None:
        return actual == shown
    return len(actual) >= len(head) + len(tail) and actual.startswith(head) and actual.endswith(tail)


def shortened(actual, shown):
    """What riduru prints now, shown with as many lines of head and tail as before."""
    head, tail = shown_parts(shown)
    if tail is None:
        return actual
    lines = actual.split("\n")
    kept_head, kept_tail = head.count("\n"), tail.count("\n")
    if kept_head + kept_tail + 1 >= len(lines):
        return actual
    return "".join(line + "\n" for line in lines[:kept_head]) + "...\n" + "\n".join(lines[-kept_tail - 1:])


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    riduru = sys.argv[1]
    update = "--update" in sys.argv[2:]
    readme = ROOT / "README.md"
    text = readme.read_text()
    failures = 0
    examples = 0

    def replace(match):
        nonlocal failures, examples
        examples += 1
        args = match.group("args")
        actual = run(riduru, args)
        if update:
            return f"```console\n$ riduru {args}\n{shortened(actual, match.group('output'))}```"
        if not matches(actual, match.group("output")):
            failures += 1
            print(f"README example differs: riduru {args}", file=sys.stderr)
        return match.group(0)

    new_text = BLOCK.sub(replace, text)
    if examples == 0:
        raise SystemExit("no examples found in README.md")
    if update:
        readme.write_text(new_text)
        print(f"{examples} examples rewritten")
        return
    print(f"{examples - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
