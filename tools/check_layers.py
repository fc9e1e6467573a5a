#!/usr/bin/env python3
"""Checks that every #include in the program's folders follows the allowed
arrows written down in ARCHITECTURE.md.

    tools/check_layers.py [ROOT]

Exits 0 when the tree is clean, 1 with one line per bad include otherwise.
Only quoted includes are followed; they must name files from the root
("mapengine/GeoRect.h"), so that one written relative to the including
file ("GeoRect.h", "../engine/MapEngine.h") cannot slip past the arrows.
Every file of a folder whose sub-folders are ranked must stand in one of
them. timecore/ and platform/base/ may include no Qt header at all, and
their CMakeLists.txt link no Qt target. tests/, bench/ and fuzz/ may
include from anywhere, but name their files from the root too. The tables
below are the whole rule: keep them and ARCHITECTURE.md saying the same
thing.
"""

import os
import posixpath
import re
import sys

# Top-level folders, and the folders each may include from (besides itself).
FOLDERS = {
    "app": {"mapui", "mapengine", "timecore", "platform/ui", "platform/base"},
    "mapui": {"mapengine", "timecore", "platform/ui", "platform/base"},
    "mapengine": {"timecore", "platform/ui", "platform/base"},
    "timecore": {"platform/base", "resources"},
    "platform/ui": {"platform/base"},
    "platform/base": set(),
}

# Inside these folders the sub-folders are ranked, highest first; a file may
# include from its own sub-folder or any lower one. "" is the folder's own
# top level (main.cpp, the shared mapengine headers, the mapui factory).
RANKS = {
    "app": ["", "shell", "control", "cities", "moreinfo", "trays", "clocks",
            "widgets", "sync", "settings", "registry"],
    "mapengine": ["engine", "layers", "objects", "draw", "projection", "index",
                  ""],
    "mapui": ["", "objectsheet", "features", "projection", "graticule",
              "controls"],
}

# Arrows that run upwards, each with the reason it is still there (none
# today). Removing one from the code means removing it here and in
# ARCHITECTURE.md.
KNOWN_EXCEPTIONS = {}

# Headers that a folder may not include although the arrows let it, nor
# any header of ours that includes one of them, however deep.
FORBIDDEN_HEADERS = {
    ("mapui", "mapengine/engine/MapEngine.h"):
        "the sheets are given the view (mapengine/MapView.h), not the engine",
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Qt's headers by class (<QString>), by module (<QtCore/qglobal.h>) or by
# their lower-case file names (<qglobal.h>); quadmath.h is GCC's.
QT_HEADER = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z]+|Qt[A-Za-z]*/[^>]*|(?!quadmath\.h>)q[a-z0-9_]+\.h)>')
QT_TARGET = re.compile(r'\bQt[0-9]*::|find_package\s*\(\s*Qt')
QT_FREE = ("timecore", "platform/base")

# Folders that may include from any other, their own included.
ANYTHING = ("tests", "bench", "fuzz")


def folder_of(path):
    """The top-level folder a root-relative path belongs to, or None."""
    parts = path.split("/")
    if parts[0] == "platform":
        return "/".join(parts[:2]) if len(parts) > 2 else None
    return parts[0] if len(parts) > 1 else None


def unit_of(path):
    """The folder, or folder/sub-folder where the folder ranks them."""
    top = folder_of(path)
    if top in RANKS:
        parts = path.split("/")
        return top + "/" + parts[1] if len(parts) > 2 else top
    return top


def rank_of(unit):
    top, _, sub = unit.partition("/")
    return RANKS[top].index(sub) if sub in RANKS[top] else None


def check_arrow(src, dst):
    """None when src may include dst, else the reason it may not."""
    if posixpath.normpath(dst) != dst or dst.startswith("/"):
        return "an include names a file from the root, without . or .."
    src_top, dst_top = folder_of(src), folder_of(dst)
    if dst_top not in FOLDERS and dst_top != "resources":
        return "an include names a file from the root (its folder first)"
    if src_top != dst_top:
        if dst_top in FOLDERS[src_top]:
            return None
        return f"{src_top}/ may not include from {dst_top}/"
    if src_top not in RANKS:
        return None
    src_unit, dst_unit = unit_of(src), unit_of(dst)
    for unit in (src_unit, dst_unit):
        if rank_of(unit) is None:
            return f"{unit}/ is not in the sub-folder table of tools/check_layers.py"
    if src_unit == dst_unit or rank_of(src_unit) < rank_of(dst_unit):
        return None
    if (src_unit, dst_unit) in KNOWN_EXCEPTIONS:
        return None
    return f"{src_unit}/ is below {dst_unit}/ and may not include from it"


def check_rooted(dst):
    """None when an include of tests/, bench/ or fuzz/ names its file from
    the root, else the reason it does not. A moc output is the build's."""
    if dst.endswith(".moc"):
        return None
    if posixpath.normpath(dst) != dst or dst.startswith("/"):
        return "an include names a file from the root, without . or .."
    if folder_of(dst) not in FOLDERS and dst.split("/")[0] not in ANYTHING + ("resources",):
        return "an include names a file from the root (its folder first)"
    return None


def source_files(root):
    for top in sorted(FOLDERS) + sorted(ANYTHING):
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def included_by(texts):
    """path -> the files of the tree it includes, itself included, however deep."""
    direct = {path: [m.group(1) for m in map(QUOTED.match, lines) if m and m.group(1) in texts]
              for path, lines in texts.items()}
    reach = {}
    for path in direct:
        found, todo = {path}, [path]
        while todo:
            for target in direct[todo.pop()]:
                if target not in found:
                    found.add(target)
                    todo.append(target)
        reach[path] = found
    return reach


def forbidden(top, target, reach):
    """The reason top may not include target, or None."""
    for (folder, header), reason in FORBIDDEN_HEADERS.items():
        if folder != top:
            continue
        if target == header:
            return reason
        if header in reach.get(target, ()):
            return f"it includes {header}: {reason}"
    return None


def check_tree(root):
    """Returns (problems, exceptions seen) for the tree at root."""
    problems = []
    seen = set()
    texts = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            texts[path] = f.read().splitlines()
    reach = included_by(texts)
    for path, lines in texts.items():
        top = folder_of(path)
        if top in RANKS and rank_of(unit_of(path)) is None:
            problems.append(f"{path}: {unit_of(path)}/ is not in the sub-folder table of tools/check_layers.py")
        for number, line in enumerate(lines, 1):
            where = f"{path}:{number}"
            if top in QT_FREE and QT_HEADER.match(line):
                problems.append(f"{where}: {top}/ includes a Qt header")
            match = QUOTED.match(line)
            if not match:
                continue
            target = match.group(1)
            if top in ANYTHING:
                reason = check_rooted(target)
            else:
                reason = forbidden(top, target, reach) or check_arrow(path, target)
            if reason:
                problems.append(f'{where}: "{target}": {reason}')
            elif folder_of(target) == top and top in RANKS:
                pair = (unit_of(path), unit_of(target))
                if pair in KNOWN_EXCEPTIONS:
                    seen.add(pair)
    for top in QT_FREE:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.relpath(os.path.join(folder, "CMakeLists.txt"), root).replace(os.sep, "/")
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if QT_TARGET.search(line.split("#", 1)[0]):
                        problems.append(f"{path}:{number}: {top}/ builds with Qt")
    return problems, seen


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    if not os.path.isdir(os.path.join(root, "timecore")):
        print(f"{root}: not the program's source tree", file=sys.stderr)
        return 2
    problems, seen = check_tree(root)
    for pair in sorted(set(KNOWN_EXCEPTIONS) - seen):
        print(f"note: the exception {pair[0]}/ -> {pair[1]}/ is no longer used; "
              "remove it here and in ARCHITECTURE.md")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
