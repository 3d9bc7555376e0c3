#!/usr/bin/env python3
"""The floor check: no source file includes a header of a higher floor.

scripts/floors.txt names the floors, one folder a line, lowest first. A file
belongs to the floor of the nearest folder above it that the list names (so
catalog/ui/ is catalog's floor). A file may include headers of its own floor
and of lower ones, never of a higher one. Tests, fuzz targets and benchmarks
stand above every floor and may include anything.

It fails, naming file and line, for
  - an include that goes up,
  - a source file whose folder no floor names,
  - a folder map in CONTRIBUTING.md that disagrees with floors.txt.

Usage: check_floors.py [ROOT]   (ROOT defaults to the project's root)
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
# Folders above every floor: what they include is not checked.
FREE_FOLDERS = ("tests", "fuzz", "bench")
FLOORS_FILE = os.path.join("scripts", "floors.txt")
MAP_FILE = "CONTRIBUTING.md"

INCLUDE = re.compile(r'#[ \t]*include[ \t]*([<"])([^>"\n]*)[>"]')


def read_floors(root):
    """The floor folders in order, lowest first."""
    floors = []
    with open(os.path.join(root, FLOORS_FILE), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip().strip("/")
            if line:
                floors.append(line)
    return floors


def includes(text):
    """(line number, '<' or '"', path) of every include outside comments
    and string literals. As for the preprocessor, a comment before the hash
    counts as blank."""
    found = []
    i, n, line = 0, len(text), 1
    blank_so_far = True  # nothing but blanks and comments yet on this line
    while i < n:
        c = text[i]
        if c == "#" and blank_so_far:
            m = INCLUDE.match(text, i)
            if m:
                found.append((line, m.group(1), m.group(2)))
                i = m.end()
            blank_so_far = False
            continue
        if c == "\n":
            line += 1
            blank_so_far = True
            i += 1
        elif c in " \t\r\f\v":
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            if "\n" in text[i:end]:
                line += text.count("\n", i, end)
                blank_so_far = False  # what follows a comment over lines is not at a line's start
            i = end
        elif c == "R" and text.startswith('R"', i) and not _ident_before(text, i):
            blank_so_far = False
            m = re.match(r'R"([^(\s]{0,16})\(', text[i:])
            if not m:
                i += 1
                continue
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            line += text.count("\n", i, end)
            i = end
        elif c in "\"'":
            blank_so_far = False
            i += 1
            while i < n and text[i] != c and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            i += 1
        else:
            blank_so_far = False
            i += 1
    return found


def _ident_before(text, i):
    return i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")


def floor_of(path, floors):
    """The index of the floor that holds `path` (relative to the root),
    None for a free folder, -1 for a folder no floor names."""
    parts = path.split("/")
    if parts[0] in FREE_FOLDERS:
        return None
    best, best_len = -1, 0
    for index, folder in enumerate(floors):
        fparts = folder.split("/")
        if parts[: len(fparts)] == fparts and len(parts) > len(fparts) and len(fparts) > best_len:
            best, best_len = index, len(fparts)
    return best


def resolve(root, including, kind, target):
    """The included file relative to the root, or None when it is not one of
    the project's (a system or library header)."""
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(os.path.dirname(including), target))
    candidates.append(target)
    for c in candidates:
        norm = os.path.normpath(c).replace(os.sep, "/")
        if norm.startswith("../") or norm == "..":
            continue
        if os.path.isfile(os.path.join(root, norm)):
            return norm
    return None


def source_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        # Hidden folders and build trees are not the project's sources.
        dirs[:] = sorted(
            d for d in dirs
            if not d.startswith(".")
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))
        )
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield name if rel == "." else rel + "/" + name


def check_includes(root, floors):
    faults = []
    unnamed = set()
    for path in source_files(root):
        floor = floor_of(path, floors)
        if floor is None:
            continue
        if floor < 0:
            folder = os.path.dirname(path) or "."
            if folder not in unnamed:
                unnamed.add(folder)
                faults.append(f"{path}:1: folder {folder}/ is on no floor of {FLOORS_FILE}")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, kind, target in includes(text):
            header = resolve(root, path, kind, target)
            if header is None:
                continue
            to = floor_of(header, floors)
            if to is None:
                faults.append(f"{path}:{line}: includes {target}, which is in {header.split('/')[0]}/")
            elif to > floor:
                faults.append(
                    f"{path}:{line}: includes {target} of floor {to + 1} ({floors[to]}/)"
                    f" from floor {floor + 1} ({floors[floor]}/)")
    return faults


MAP_ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|.*\|\s*(\d+)\s*\|\s*$")


def check_map(root, floors):
    """CONTRIBUTING.md's folder map: one row a floor, `folder/` first and
    the floor's number last, in the order of floors.txt."""
    path = os.path.join(root, MAP_FILE)
    if not os.path.isfile(path):
        return [f"{MAP_FILE}:1: no folder map"]
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = MAP_ROW.match(line.strip())
            if m:
                rows.append((number, m.group(1).strip().strip("/"), int(m.group(2))))
    faults = []
    mapped = {folder for _, folder, _ in rows}
    for index, folder in enumerate(floors):
        if folder not in mapped:
            faults.append(f"{MAP_FILE}:1: the folder map has no row for {folder}/ (floor {index + 1})")
    for number, folder, floor in rows:
        if folder not in floors:
            faults.append(f"{MAP_FILE}:{number}: {folder}/ is not in {FLOORS_FILE}")
        elif floors.index(folder) + 1 != floor:
            faults.append(
                f"{MAP_FILE}:{number}: {folder}/ is floor {floor} here but"
                f" {floors.index(folder) + 1} in {FLOORS_FILE}")
    return faults


def check(root):
    floors = read_floors(root)
    return check_includes(root, floors) + check_map(root, floors)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} floor fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
