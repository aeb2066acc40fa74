#!/usr/bin/env python3
"""Checks that every C block of the given documents is the file it names, byte for byte.

A block names its file as the last `examples/....c` or `examples/....h` mention in the text
between it and the block before. Every file under each folder given with --all must be shown.
"""
import pathlib
import re
import sys

source = pathlib.Path(__file__).resolve().parents[2]
named = re.compile(r"`(examples/[\w/.-]+\.[ch])`")
block = re.compile(r"```c\n(.*?)```", re.S)


def check(document, shown):
    text = (source / document).read_text()
    faults, start = [], 0
    for match in block.finditer(text):
        mentions = named.findall(text[start : match.start()])
        start = match.end()
        if not mentions:
            faults.append(f"{document}: a C block names no file")
            continue
        path = mentions[-1]
        shown.add(path)
        if not (source / path).is_file():
            faults.append(f"{document}: {path} does not exist")
        elif (source / path).read_text() != match.group(1):
            faults.append(f"{document}: the block differs from {path}")
    return faults


def main(arguments):
    folders = [arguments[i + 1] for i, a in enumerate(arguments) if a == "--all"]
    documents = [a for i, a in enumerate(arguments) if a != "--all" and (i == 0 or arguments[i - 1] != "--all")]
    shown, faults = set(), []
    for document in documents:
        faults += check(document, shown)
    for folder in folders:
        for path in sorted((source / folder).glob("*.[ch]")):
            relative = path.relative_to(source).as_posix()
            if relative not in shown:
                faults.append(f"{relative} is shown in no document")
    for fault in faults:
        print("docs:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
