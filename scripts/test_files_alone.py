#!/usr/bin/env python3
"""Compiles every test file of a build tree on its own, as no unity batch does.

The test programs build their files six to a translation unit: a file that leans on an
include, a using-declaration or a helper of the file before it in its batch still builds
there. This compiles each file of every batch alone with its batch's flags, front end only
(-fsyntax-only) and warnings as errors, and names the files that fail.

    scripts/test_files_alone.py [build dir]     (default: build; QUILLMERE_JOBS jobs)
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def batch_commands(tree):
    """(test file, directory, arguments) for each file of each unity batch, once per file."""
    with open(os.path.join(tree, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    member = re.compile(r'^#include "(.+)"$', re.M)
    commands = {}
    for entry in entries:
        batch = entry["file"]
        if "/Unity/unity_" not in batch.replace("\\", "/"):
            continue
        args = entry.get("arguments") or shlex.split(entry["command"])
        kept, skip = [], False
        for arg in args:
            if skip:
                skip = False
            elif arg == "-o":
                skip = True
            elif arg not in ("-c", batch):
                kept.append(arg)
        with open(batch, encoding="utf-8") as f:
            for source in member.findall(f.read()):
                commands.setdefault(source, (entry["directory"], kept))
    return commands


def compile_alone(item):
    source, (directory, args) = item
    done = subprocess.run(args + ["-fsyntax-only", "-Werror", source], cwd=directory,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return source, done.returncode, done.stdout


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else "build"
    commands = batch_commands(tree)
    if not commands:
        sys.exit(f"No unity batches in {tree}/compile_commands.json: configure the tree first.")
    jobs = int(os.environ.get("QUILLMERE_JOBS") or os.cpu_count() or 1)
    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, code, output in pool.map(compile_alone, sorted(commands.items())):
            if code != 0:
                failed.append(source)
                print(output, end="")
    if failed:
        print("Test files that do not compile on their own:", *failed, sep="\n  ")
        sys.exit(1)
    print(f"{len(commands)} test files compile on their own.")


if __name__ == "__main__":
    main()
