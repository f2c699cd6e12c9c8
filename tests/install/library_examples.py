#!/usr/bin/env python3
"""Builds and runs the README's C++ and Python examples against an installed
tree, and compares what each prints with the ```text block after it.

    library_examples.py PREFIX [--python PYTHON] [--update]

The C++ example is built with g++ through the pkg-config file under PREFIX
(with CXXFLAGS and LDFLAGS from the environment); the Python one runs with
PYTHON (default: this interpreter) and the module found under PREFIX. With
--update the text blocks are rewritten with what the examples print now.
"""
import argparse
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
BLOCK = re.compile(r"```(?P<language>cpp|python)\n(?P<code>.*?)```\n\n```text\n(?P<output>.*?)```", re.S)


def found(prefix, pattern):
    matches = sorted(prefix.rglob(pattern))
    if not matches:
        raise SystemExit(f"nothing matches {pattern} under {prefix}")
    return matches[0]


def run_cpp(code, prefix, work):
    source = work / "example.cpp"
    source.write_text(code)
    environment = dict(os.environ, PKG_CONFIG_PATH=str(found(prefix, "riduru.pc").parent))
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "riduru"], env=environment, check=True,
                           capture_output=True, text=True).stdout.split()
    libdir = subprocess.run(["pkg-config", "--variable=libdir", "riduru"], env=environment, check=True,
                            capture_output=True, text=True).stdout.strip()
    command = ["g++", "-std=c++20", *shlex.split(os.environ.get("CXXFLAGS", "")), "-o", str(work / "example"),
               str(source), *flags, *shlex.split(os.environ.get("LDFLAGS", "")), f"-Wl,-rpath,{libdir}"]
    subprocess.run(command, check=True)
    return subprocess.run([work / "example"], check=True, capture_output=True, text=True).stdout


def run_python(code, prefix, python):
    module = found(prefix, "riduru.cpython-*.so")
    environment = dict(os.environ, PYTHONPATH=str(module.parent))
    return subprocess.run([python, "-c", code], env=environment, check=True, capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("prefix", type=pathlib.Path)
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--update", action="store_true")
    arguments = parser.parse_args()
    prefix = arguments.prefix.resolve()
    readme = ROOT / "README.md"
    text = readme.read_text()
    failures = 0
    examples = 0
    with tempfile.TemporaryDirectory() as work:

        def replace(match):
            nonlocal failures, examples
            examples += 1
            code = match.group("code")
            if match.group("language") == "cpp":
                actual = run_cpp(code, prefix, pathlib.Path(work))
            else:
                actual = run_python(code, prefix, arguments.python)
            if arguments.update:
                return f"```{match.group('language')}\n{code}```\n\n```text\n{actual}```"
            if actual != match.group("output"):
                failures += 1
                print(f"README {match.group('language')} example prints:\n{actual}", file=sys.stderr)
            return match.group(0)

        new_text = BLOCK.sub(replace, text)
    if examples < 2:
        raise SystemExit("the README's C++ and Python examples were not found")
    if arguments.update:
        readme.write_text(new_text)
        print(f"{examples} examples rewritten")
        return
    print(f"{examples - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
