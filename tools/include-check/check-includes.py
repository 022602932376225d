#!/usr/bin/env python3
"""Checks that the product's own sources include only the same or lower layers.

The layers, lowest first (a folder may include its own layer and the ones
before it):

    core/        processor, settings, log, utilities; its subfolders module/,
                 container/ and formats/ are parts of the same layer
    skin/        skin descriptions, images and resources the controls draw with
    widgets/     the controls
    editor/      the editor shell, toolbar, dialogs and preferences
    presets/     preset database, manager and browser
    mapping/     MIDI learn and MPE
    keyboard/    the on-screen keyboard
    curve/       curve widgets
    sound/       sound widgets
    cables/      jacks and patch cables
    online/      the web-service client and the catalogue
    plugin/ app/ the deliverables and the standalone application shell

skin/ sits below widgets/: the controls draw with the skin's images and
descriptions, and the skin code knows no control.

tests/, bench/, tools/ and demo-engine/ sit outside the layering and are not
scanned. core/OxCore.cpp, where the parts are put together, may include any
layer.

Every quoted include (and every angle-bracket include that names a file of
the project) is resolved against the including file's folder, then the
project's root. An include that points to a higher layer must be on the
allowed list, one line per "including file -> included header"; the list
holds the upward includes that existed when the check was introduced and may
only shrink. The check fails on an upward include that is not listed and on a
listed line that no longer occurs.

    check-includes.py [--root DIR] [--allowed FILE] [--list]

--list prints every upward include in the allowed list's form and exits 0.
Exit status: 0 clean, 1 problems found, 2 bad arguments or allowed-list lines.
"""

import argparse
import os
import re
import sys

# Lowest first; the folders of one entry form one layer.
LAYERS = [
    ["core"],
    ["skin"],
    ["widgets"],
    ["editor"],
    ["presets"],
    ["mapping"],
    ["keyboard"],
    ["curve"],
    ["sound"],
    ["cables"],
    ["online"],
    ["plugin", "app"],
]

OUTSIDE_LAYERING = ["tests", "bench", "tools", "demo-engine"]

COMPOSITION_ROOTS = ["core/OxCore.cpp"]

SOURCE_EXTENSIONS = (".h", ".hpp", ".hh", ".hxx", ".inl", ".ipp", ".cpp", ".cc", ".cxx", ".c", ".mm")

DEFAULT_ALLOWED = os.path.join("tools", "include-check", "allowed-upward-includes.txt")

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

RANK = {folder: rank for rank, group in enumerate(LAYERS) for folder in group}


def layer_order_text():
    return ", ".join(" and ".join(f + "/" for f in group) for group in LAYERS)


def top_folder(relative_path):
    return relative_path.split("/", 1)[0]


def resolve(root, including, target, quoted):
    """The included file's path relative to root, or None when it is not a
    file of the project (a system or JUCE header)."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(os.path.dirname(including), target))
    candidates.append(target)
    for candidate in candidates:
        normalised = os.path.normpath(candidate).replace(os.sep, "/")
        if normalised.startswith("../") or os.path.isabs(normalised):
            continue
        if os.path.isfile(os.path.join(root, normalised)):
            return normalised
    return None


def source_files(root):
    for folder in RANK:
        base = os.path.join(root, folder)
        for directory, subdirectories, files in os.walk(base):
            subdirectories.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def scan(root):
    """Returns (upward, problems): upward is a sorted list of
    (including, included) pairs that point to a higher layer, problems the
    texts of includes that point outside the layering."""
    upward = set()
    problems = []
    for including in source_files(root):
        with open(os.path.join(root, including), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE_LINE.match(line)
            if not match:
                continue
            included = resolve(root, including, match.group(2), match.group(1) == '"')
            if included is None:
                continue    # a system, JUCE or generated header
            folder = top_folder(included)
            if folder not in RANK:
                problems.append("%s:%d: includes %s, which is outside the layers (%s)"
                                % (including, number, included, layer_order_text()))
                continue
            if including in COMPOSITION_ROOTS:
                continue
            if RANK[folder] > RANK[top_folder(including)]:
                upward.add((including, included))
    return sorted(upward), problems


def read_allowed(path):
    """Returns {(including, included): line number}; raises ValueError on a
    line that is not of the form "file -> header"."""
    allowed = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("->")]
            if len(parts) != 2 or not parts[0] or not parts[1]:
                raise ValueError("%s:%d: not of the form \"including file -> included header\": %s"
                                 % (path, number, line))
            pair = (parts[0], parts[1])
            if pair in allowed:
                raise ValueError("%s:%d: listed twice (first on line %d): %s"
                                 % (path, number, allowed[pair], line))
            allowed[pair] = number
    return allowed


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the include layering of the product's sources.")
    parser.add_argument("--root", default=os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")),
                        help="the project's root folder (default: two folders above this script)")
    parser.add_argument("--allowed", help="the allowed list (default: <root>/" + DEFAULT_ALLOWED + ")")
    parser.add_argument("--list", action="store_true", help="print every upward include and exit")
    args = parser.parse_args(argv)

    root = os.path.abspath(args.root)
    for folder in RANK:
        if folder in OUTSIDE_LAYERING:
            print("%s/ is both a layer and outside the layering" % folder, file=sys.stderr)
            return 2

    upward, problems = scan(root)

    if args.list:
        for including, included in upward:
            print("%s -> %s" % (including, included))
        return 0

    allowed_path = args.allowed or os.path.join(root, DEFAULT_ALLOWED)
    shown_path = os.path.relpath(allowed_path, root) if not args.allowed else args.allowed
    try:
        allowed = read_allowed(allowed_path)
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 2

    new = [pair for pair in upward if pair not in allowed]
    stale = sorted((number, pair) for pair, number in allowed.items() if pair not in set(upward))

    for text in problems:
        print(text)
    for including, included in new:
        print("%s -> %s: upward include (%s/ is below %s/); include only the same or a lower layer "
              "(layer order, lowest first: %s)"
              % (including, included, top_folder(including), top_folder(included), layer_order_text()))
    for number, (including, included) in stale:
        print("%s:%d: \"%s -> %s\" no longer occurs as an upward include; delete the line"
              % (shown_path, number, including, included))

    if problems or new or stale:
        print("include check: %d upward include(s) not allowed, %d stale allowed line(s), %d other problem(s)"
              % (len(new), len(stale), len(problems)))
        return 1
    print("include check: %d upward include(s), all on the allowed list" % len(upward))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
