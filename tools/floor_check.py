#!/usr/bin/env python3
"""The floor check: a folder of src/ includes private headers only from its own floor and the
floors beneath it. Prints each include that reaches upward and exits 1 when there is one."""
import pathlib
import re
import sys

FLOORS = {
    "platform": 0, "core": 1, "tiles": 2, "color": 3, "rop": 4, "image": 5, "mask": 6,
    "resample": 7, "blit": 8, "convert": 9, "transform": 10, "effects": 11, "fill": 12,
    "raster": 13, "display": 14,
}
LIBRARY_FLOOR = 15
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def floor_of(path: pathlib.Path, src: pathlib.Path):
    parts = path.relative_to(src).parts
    if len(parts) == 1:
        return LIBRARY_FLOOR if parts[0].startswith("library") else None
    return FLOORS.get(parts[0])


def main() -> int:
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        floor = floor_of(path, src)
        if floor is None:
            faults.append(f"{path.relative_to(src)}: not in a known floor")
            continue
        for target in INCLUDE.findall(path.read_text()):
            top = target.split("/")[0]
            if top == "rip" or top not in FLOORS:
                continue
            if FLOORS[top] > floor:
                faults.append(f"{path.relative_to(src)}: includes {target} from a higher floor")
    for fault in faults:
        print(fault)
    if not faults:
        print("floors: clean")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
