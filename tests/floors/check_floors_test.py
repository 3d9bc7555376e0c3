#!/usr/bin/env python3
"""The floor check on small trees of its own: which includes it lets pass,
which it names, and how it holds the folder map to floors.txt."""

import contextlib
import io
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import check_floors  # noqa: E402

FLOORS = ["platform/text", "catalog", "app"]
MAP = textwrap.dedent("""\
    | folder | what it holds | floor |
    |---|---|---|
    | `platform/text` | text | 1 |
    | `catalog` | the catalog | 2 |
    | `app` | the program | 3 |
    """)


class Tree:
    """A project root with floors.txt, the folder map and a header on each
    floor (platform/text/t.h, catalog/c.h, catalog/ui/w.h, app/a.h)."""

    def __init__(self, floors=FLOORS, folder_map=MAP):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("scripts/floors.txt", "# lowest first\n" + "\n".join(floors) + "\n")
        self.write("CONTRIBUTING.md", "# Contributing\n\n" + folder_map)
        for header in ("platform/text/t.h", "catalog/c.h", "catalog/ui/w.h", "app/a.h"):
            self.write(header, "#pragma once\n")

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def faults(self):
        return check_floors.check(self.root)


def make_tree(test, **kwargs):
    tree = Tree(**kwargs)
    test.addCleanup(tree.dir.cleanup)
    return tree


class IncludeCases(unittest.TestCase):
    # (file, its text, the faults expected: (line, words the fault names))
    CASES = [
        ("down", "catalog/x.cpp", '#include "platform/text/t.h"\n', []),
        ("sideways", "catalog/x.cpp", '#include "catalog/c.h"\n', []),
        ("its own ui, and ui the logic", "catalog/ui/x.cpp", '#include "catalog/c.h"\n#include "catalog/ui/w.h"\n', []),
        ("up", "catalog/x.cpp", '#include <string>\n\n#include "app/a.h"\n', [(3, "app/a.h of floor 3 (app/) from floor 2 (catalog/)")]),
        ("up from a ui folder", "catalog/ui/x.cpp", '#include "app/a.h"\n', [(1, "floor 3 (app/) from floor 2")]),
        ("angle brackets", "platform/text/x.cpp", "#include <catalog/c.h>\n", [(1, "catalog/c.h of floor 2")]),
        ("spaces after the hash", "catalog/x.h", '#pragma once\n#  include "app/a.h"\n', [(2, "app/a.h")]),
        ("relative path", "catalog/ui/x.cpp", '#include "../../app/a.h"\n', [(1, "../../app/a.h of floor 3")]),
        ("relative, beside", "catalog/ui/x.cpp", '#include "w.h"\n#include "../c.h"\n', []),
        ("system and library headers", "platform/text/x.cpp", "#include <vector>\n#include <QWidget>\n#include \"unicode/ucnv.h\"\n", []),
        ("in a block comment", "catalog/x.cpp", '/* an old way:\n#include "app/a.h"\n*/\nint x;\n', []),
        ("after a block comment on its line", "catalog/x.cpp", '/* a */ #include "app/a.h"\n', [(1, "app/a.h")]),
        ("in a line comment", "catalog/x.cpp", '// #include "app/a.h"\n', []),
        ("in a string", "catalog/x.cpp", 'const char* s = "\\n#include \\"app/a.h\\"";\nconst char* r = R"(\n#include "app/a.h"\n)";\n', []),
        ("line numbers after a comment and a raw string", "catalog/x.cpp",
         '/*\n\n*/\nauto r = R"x(\n)x";\n#include "app/a.h"\n', [(6, "app/a.h")]),
        ("a new folder", "newpart/x.cpp", '#include "catalog/c.h"\n', [(1, "newpart/ is on no floor")]),
        ("a source in a floor's parent", "platform/x.cpp", "", [(1, "platform/ is on no floor")]),
        ("tests include anything", "tests/catalog/x_test.cpp", '#include "app/a.h"\n', []),
        ("a source including a test header", "catalog/x.cpp", '#include "tests/t.h"\n', [(1, "tests/t.h, which is in tests/")]),
    ]

    def test_cases(self):
        for name, path, text, expected in self.CASES:
            with self.subTest(name):
                tree = make_tree(self)
                tree.write("tests/t.h", "#pragma once\n")
                tree.write(path, text)
                faults = tree.faults()
                self.assertEqual(len(faults), len(expected), faults)
                for fault, (line, words) in zip(faults, expected):
                    self.assertTrue(fault.startswith(f"{path}:{line}: "), fault)
                    self.assertIn(words, fault)


class MapCases(unittest.TestCase):
    def test_agreeing_map_passes(self):
        tree = make_tree(self)
        self.assertEqual(tree.faults(), [])

    def test_disagreements_are_named(self):
        cases = [
            ("a floor without a row", MAP.replace("| `catalog` | the catalog | 2 |\n", ""), ["no row for catalog/ (floor 2)"]),
            ("a row of no floor", MAP + "| `viewer` | the viewer | 4 |\n", [":8: viewer/ is not in scripts/floors.txt"]),
            ("the wrong floor", MAP.replace("| 3 |", "| 4 |"), [":7: app/ is floor 4 here but 3"]),
            ("no map at all", "", ["no row for platform/text/", "no row for catalog/", "no row for app/"]),
        ]
        for name, folder_map, expected in cases:
            with self.subTest(name):
                faults = make_tree(self, folder_map=folder_map).faults()
                self.assertEqual(len(faults), len(expected), faults)
                for fault, words in zip(faults, expected):
                    self.assertTrue(fault.startswith("CONTRIBUTING.md:"), fault)
                    self.assertIn(words, fault)

    def test_reordered_floors_turn_a_down_include_up(self):
        tree = make_tree(self, floors=["platform/text", "app", "catalog"],
                    folder_map=MAP.replace("| 2 |", "| x |").replace("| 3 |", "| 2 |").replace("| x |", "| 3 |"))
        tree.write("app/x.cpp", '#include "catalog/c.h"\n')
        faults = tree.faults()
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("app/x.cpp:1: includes catalog/c.h of floor 3", faults[0])


class MainCases(unittest.TestCase):
    def test_main_exits_1_and_names_each_fault(self):
        tree = make_tree(self)
        tree.write("catalog/x.cpp", '#include "app/a.h"\n')
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(check_floors.main(["check_floors.py", tree.root]), 1)
        self.assertEqual(out.getvalue(), "catalog/x.cpp:1: includes app/a.h of floor 3 (app/) from floor 2 (catalog/)\n")
        clean = make_tree(self)
        self.assertEqual(check_floors.main(["check_floors.py", clean.root]), 0)


if __name__ == "__main__":
    unittest.main()
