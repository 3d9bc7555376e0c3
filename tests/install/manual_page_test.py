#!/usr/bin/env python3
"""The manual pages: mandoc finds nothing to warn about, and zumora(1)
describes every subcommand and option that zumora's own help names, so the
page cannot fall behind the command."""

import os
import re
import subprocess
import sys
import unittest

if __name__ == "__main__":
    MAN_DIR, ZUMORA, UNLHA = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]

OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][\w-]*)")


def output(*args):
    run = subprocess.run(args, capture_output=True, text=True, check=True)
    return run.stdout


def page_text(name):
    """The page as a reader sees it, without formatting."""
    return unformatted(output("mandoc", "-T", "utf8", "-O", "width=200", os.path.join(MAN_DIR, name)))


def unformatted(text):
    # mandoc's terminal output sets bold and underline by overstriking.
    return re.sub(r".\x08", "", text)


def zumora_commands():
    """Each subcommand with the options of its --help, from zumora itself."""
    text = output(ZUMORA, "--help")
    names = re.findall(r"^  ([a-z][a-z-]*)", text.split("COMMAND:\n", 1)[1], re.M)
    commands = {}
    for name in names:
        usage, _, rest = output(ZUMORA, name, "--help").partition("\n")
        usage = usage.split(f" {name}", 1)[1]
        option_lines = [line for line in rest.splitlines() if line.startswith("  -")]
        commands[name] = set(OPTION.findall(usage + "\n" + "\n".join(option_lines)))
    return text, commands


class Lint(unittest.TestCase):
    def test_mandoc_has_no_warning(self):
        for page in ("vu.1", "zumora.1", "unlha.1"):
            with self.subTest(page=page):
                run = subprocess.run(["mandoc", "-T", "lint", "-W", "warning", os.path.join(MAN_DIR, page)],
                                     capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stdout + run.stderr), (0, ""))


class ZumoraPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.help, cls.commands = zumora_commands()
        cls.page = page_text("zumora.1")

    def section(self, command):
        """The page's paragraph for a subcommand: from its heading line to the next one."""
        lines = self.page.splitlines()
        heads = [i for i, line in enumerate(lines) if re.match(r"^ {7}[a-z][a-z-]*( |$)", line)]
        # A section heading of the page ends the last paragraph too.
        ends = sorted(heads + [i for i, line in enumerate(lines) if re.match(r"^\S", line)] + [len(lines)])
        for i in heads:
            if lines[i].split()[0] == command:
                end = next(e for e in ends if e > i)
                return "\n".join(lines[i:end])
        return None

    def test_the_help_found_commands_and_options(self):
        # Guards the parsing below: a help text it cannot read would let every page pass.
        self.assertIn("scan", self.commands)
        self.assertIn("--genre", self.commands["scan"])
        self.assertIn("-o", self.commands["listing"])

    def test_every_subcommand_and_its_options_are_described(self):
        for command, options in self.commands.items():
            with self.subTest(command=command):
                section = self.section(command)
                self.assertIsNotNone(section, f"zumora(1) has no paragraph for {command}")
                for option in options - {"-C"}:
                    self.assertRegex(section, r"(?<![\w-])" + re.escape(option) + r"(?![\w-])",
                                     f"zumora(1) does not describe {command} {option}")

    def test_global_options_exit_codes_and_missing_data_dir(self):
        for option in OPTION.findall(self.help.split("COMMAND:", 1)[0]):
            self.assertIn(option, self.page)
        for code in re.findall(r"(\d) [^、。]+", self.help.split("終了コード:", 1)[1]):
            self.assertRegex(self.page, rf"(?m)^ {{7}}{code}( |$)")
        self.assertIn("データディレクトリがありません", self.page)


class UnlhaPage(unittest.TestCase):
    def test_every_command_letter_and_return_code(self):
        page = page_text("unlha.1")
        for letter in "axlt":
            self.assertRegex(page, rf"(?m)^ {{7}}{letter}( |$)")
        for option in ("--help", "--version"):
            self.assertIn(option, page)
        header = os.path.join(os.path.dirname(MAN_DIR), "..", "unlha", "unlha.h")
        with open(header, encoding="utf-8") as f:
            codes = [int(c, 16) for c in re.findall(r"kError\w+ = 0x([0-9A-F]{4});", f.read())]
        self.assertGreater(len(codes), 10)
        for code in codes:
            self.assertRegex(page, rf"(?m)^ {{7}}{code - 0x10000}( |$)")


if __name__ == "__main__":
    unittest.main()
