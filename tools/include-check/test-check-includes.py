#!/usr/bin/env python3
"""Runs check-includes.py on small trees written to a temporary folder and
checks its verdict and what it prints: upward includes found wherever they
hide, the allowed list honoured, stale lines reported, the composition root
and the folders outside the layering left alone."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-includes.py")

# Every tree starts from these files; a case adds or replaces files.
BASE_TREE = {
    "core/Prefs.h": '#pragma once\n#include <juce_core/juce_core.h>\n',
    "core/Prefs.cpp": '#include "core/Prefs.h"\n#include "core/formats/Reader.h"\n',
    "core/formats/Reader.h": '#pragma once\n',
    "core/OxCore.cpp": '#include "core/Prefs.h"\n',
    "skin/Art.h": '#pragma once\n#include "core/Prefs.h"\n',
    "widgets/Knob.h": '#pragma once\n#include "skin/Art.h"\n',
    "widgets/Knob.cpp": '#include "widgets/Knob.h"\n#include "Knob.h"\n',
    "editor/Shell.h": '#pragma once\n#include "widgets/Knob.h"\n',
    "online/Client.h": '#pragma once\n',
    "app/Main.cpp": '#include "editor/Shell.h"\n#include "online/Client.h"\n#include "JuceHeader.h"\n',
    "tests/core/PrefsTest.cpp": '#include "editor/Shell.h"\n',
    "demo-engine/Engine.cpp": '#include "app/Main.cpp"\n',
}

ALLOWED = "tools/include-check/allowed-upward-includes.txt"

HEADER = "# upward includes\n\n"

CASES = [
    # name, files added to the base tree, allowed list, expected exit status,
    # texts the output must hold
    ("downward and same-layer includes pass",
     {}, HEADER, 0, ["0 upward include(s)"]),
    ("a new upward include fails and is named",
     {"core/Prefs.cpp": '#include "core/Prefs.h"\n#include "widgets/Knob.h"\n'},
     HEADER, 1, ["core/Prefs.cpp -> widgets/Knob.h: upward include (core/ is below widgets/)",
                 "1 upward include(s) not allowed"]),
    ("a listed upward include passes",
     {"core/Prefs.cpp": '#include "widgets/Knob.h"\n'},
     HEADER + "core/Prefs.cpp -> widgets/Knob.h\n", 0, ["1 upward include(s), all on the allowed list"]),
    ("a second upward include beside a listed one fails",
     {"core/Prefs.cpp": '#include "widgets/Knob.h"\n#include "editor/Shell.h"\n'},
     HEADER + "core/Prefs.cpp -> widgets/Knob.h\n", 1, ["core/Prefs.cpp -> editor/Shell.h: upward include"]),
    ("a listed line that no longer occurs fails and asks for its deletion",
     {}, HEADER + "core/Prefs.cpp -> widgets/Knob.h\n", 1,
     ['allowed-upward-includes.txt:3: "core/Prefs.cpp -> widgets/Knob.h" no longer occurs as an upward include; '
      "delete the line", "1 stale allowed line(s)"]),
    ("a listed line for a removed file is stale",
     {}, HEADER + "core/Gone.cpp -> editor/Shell.h\n", 1, ["delete the line"]),
    ("the composition root may include any layer",
     {"core/OxCore.cpp": '#include "editor/Shell.h"\n#include "online/Client.h"\n'}, HEADER, 0, []),
    ("a listed line for the composition root is stale",
     {"core/OxCore.cpp": '#include "editor/Shell.h"\n'},
     HEADER + "core/OxCore.cpp -> editor/Shell.h\n", 1, ["delete the line"]),
    ("a core subfolder is part of the lowest layer",
     {"core/module/Host.cpp": '#include "core/Prefs.h"\n#include "editor/Shell.h"\n'},
     HEADER, 1, ["core/module/Host.cpp -> editor/Shell.h: upward include"]),
    ("a relative include is resolved",
     {"core/module/Host.cpp": '#include "../../widgets/Knob.h"\n'},
     HEADER, 1, ["core/module/Host.cpp -> widgets/Knob.h: upward include"]),
    ("an angle-bracket include of a project file counts",
     {"core/Prefs.h": '#pragma once\n#  include <widgets/Knob.h>\n'},
     HEADER, 1, ["core/Prefs.h -> widgets/Knob.h: upward include"]),
    ("the skin sits below the widgets",
     {"skin/Art.cpp": '#include "widgets/Knob.h"\n'},
     HEADER, 1, ["skin/Art.cpp -> widgets/Knob.h: upward include"]),
    ("online sits below the application",
     {"online/Client.cpp": '#include "app/Main.cpp"\n'},
     HEADER, 1, ["online/Client.cpp -> app/Main.cpp: upward include"]),
    ("an include of a folder outside the layers fails",
     {"widgets/Knob.cpp": '#include "tests/core/PrefsTest.cpp"\n'},
     HEADER, 1, ["widgets/Knob.cpp:1: includes tests/core/PrefsTest.cpp, which is outside the layers"]),
    ("a malformed allowed line is refused",
     {}, HEADER + "core/Prefs.cpp widgets/Knob.h\n", 2,
     ['not of the form "including file -> included header"']),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_check(root, *arguments):
    result = subprocess.run([sys.executable, CHECK, "--root", root] + list(arguments),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


class IncludeCheckTest(unittest.TestCase):
    def test_cases(self):
        for name, files, allowed, expected_status, expected_texts in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                tree = dict(BASE_TREE)
                tree.update(files)
                tree[ALLOWED] = allowed
                write_tree(root, tree)
                status, output = run_check(root)
                self.assertEqual(status, expected_status, output)
                for text in expected_texts:
                    self.assertIn(text, output)

    def test_list_prints_every_upward_include_in_the_allowed_form(self):
        with tempfile.TemporaryDirectory() as root:
            tree = dict(BASE_TREE)
            tree["core/Prefs.cpp"] = '#include "widgets/Knob.h"\n#include "online/Client.h"\n'
            tree["skin/Art.cpp"] = '#include "editor/Shell.h"\n'
            write_tree(root, tree)
            status, output = run_check(root, "--list")
            self.assertEqual(status, 0, output)
            self.assertEqual(output.splitlines(), ["core/Prefs.cpp -> online/Client.h",
                                                   "core/Prefs.cpp -> widgets/Knob.h",
                                                   "skin/Art.cpp -> editor/Shell.h"])

    def test_missing_allowed_list_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, BASE_TREE)
            status, output = run_check(root)
            self.assertEqual(status, 2, output)
            self.assertIn("allowed-upward-includes.txt", output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
