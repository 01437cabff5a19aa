#!/usr/bin/env python3
"""Tests of tools/cp936_literals.py: what it rewrites, what it leaves alone, what it reports."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOL = pathlib.Path(__file__).resolve().parent.parent / "cp936_literals.py"
INCLUDE = '#include "rt/Cp936Literal.h"\n'

# name, source, expected source after the rewrite (None: unchanged)
REWRITES = [
    ("plain literal", 'f("单头");\n', 'f("单头"_cp936);\n'),
    ("already suffixed", 'f("单头"_cp936);\n', None),
    ("ASCII literal", 'f("MB001");\n', None),
    ("comments", '// "单头"\n/* "单尾" */ f("x");\n', None),
    ("prefixed literals", 'f(u8"单头", L"单", u"单", U"单");\n', None),
    ("raw literal", 'f(R"x(单"头)x");\n', 'f(R"x(单"头)x"_cp936);\n'),
    ("prefixed raw literal", 'f(u8R"(单)");\n', None),
    ("adjacent pieces are one literal", 'f("a" "单"\n  // note\n  "b", "c");\n',
     'f("a" "单"\n  // note\n  "b"_cp936, "c");\n'),
    ("static_assert message", 'static_assert(true, "单头");\n', None),
    ("deprecated attribute", '[[deprecated("旧")]] void g();\n', None),
    ("include line", '#include "单.h"\n', None),
    ("macro body", '#define CAPTION "单头"\n', '#define CAPTION "单头"_cp936\n'),
    ("quote in a character literal", "f('\"', \"单\");\n", "f('\"', \"单\"_cp936);\n"),
    ("digit separator", 'int n = 1\'000; f("单");\n', 'int n = 1\'000; f("单"_cp936);\n'),
    ("escaped quote", 'f("a\\"单");\n', 'f("a\\"单"_cp936);\n'),
    ("universal character name", 'f("\\u4E2D");\n', 'f("\\u4E2D"_cp936);\n'),
    ("escaped backslash before u", 'f("\\\\u4E2D");\n', None),
    ("ASCII escapes beside text", 'f("\\x41单\\t");\n', 'f("\\x41单\\t"_cp936);\n'),
    ("byte escapes alone", 'f("\\xB1\\xEA");\n', None),
    ("user-defined operator", 'auto operator""_x(const char*, unsigned long);\n', None),
]


def run(*args):
    return subprocess.run([sys.executable, str(TOOL), "--no-format", *args],
                          capture_output=True, text=True, check=False)


class Rewriter(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        path = self.dir / name
        path.write_text(text, encoding="utf-8")
        return path

    def test_rewrites_and_leaves_alone(self):
        for name, source, expected in REWRITES:
            with self.subTest(name):
                path = self.write("a.cpp", '#include "x.h"\n' + source)
                result = run(str(path))
                self.assertEqual(result.returncode, 0, result.stdout)
                if expected is None:
                    want = '#include "x.h"\n' + source
                else:
                    want = '#include "x.h"\n' + INCLUDE + expected
                self.assertEqual(path.read_text(encoding="utf-8"), want)
                # A second run changes nothing and the check passes.
                self.assertEqual(run(str(path)).returncode, 0)
                self.assertEqual(path.read_text(encoding="utf-8"), want)
                self.assertEqual(run("--check", str(path)).returncode, 0)

    def test_check_lists_each_literal_and_changes_nothing(self):
        source = 'int a;\nf("单头");\ng("ok", "单尾");\n'
        path = self.write("b.cpp", source)
        result = run("--check", str(path))
        self.assertEqual(result.returncode, 1)
        self.assertIn("b.cpp:2:", result.stdout)
        self.assertIn("b.cpp:3:", result.stdout)
        self.assertEqual(path.read_text(encoding="utf-8"), source)

    def test_mixed_text_and_byte_escapes_are_reported_not_rewritten(self):
        source = 'f("单\\xB1");\n'
        path = self.write("c.cpp", source)
        result = run(str(path))
        self.assertEqual(result.returncode, 1)
        self.assertIn("escaped bytes", result.stdout)
        self.assertEqual(path.read_text(encoding="utf-8"), source)

    def test_include_goes_where_the_file_has_none(self):
        for name, source, expected in [
            ("header", '#pragma once\nconst char* c = "单";\n',
             '#pragma once\n\n' + INCLUDE + 'const char* c = "单"_cp936;\n'),
            ("system includes only", '#include <string>\nstd::string s = "单";\n',
             '#include <string>\n\n' + INCLUDE + 'std::string s = "单"_cp936;\n'),
        ]:
            with self.subTest(name):
                path = self.write("d.h", source)
                self.assertEqual(run(str(path)).returncode, 0)
                self.assertEqual(path.read_text(encoding="utf-8"), expected)

    def test_list_file_names_files_relative_to_the_checkout(self):
        root = TOOL.parent.parent
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
            listing.write("runtime/core/include/rt/Cp936Literal.h\nno/such/file.cpp\n")
        try:
            self.assertEqual(run("--check", "--list", listing.name).returncode, 0)
        finally:
            pathlib.Path(listing.name).unlink()
        self.assertTrue((root / "runtime/core/include/rt/Cp936Literal.h").exists())


if __name__ == "__main__":
    unittest.main()
