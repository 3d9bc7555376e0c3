#!/usr/bin/env python3
"""Bash completion of zumora and unlha: a bash of the test's own sources
bash-completion and the scripts and calls the completion function with
COMP_WORDS and COMP_CWORD, for a table of lines and the words each must and
must not offer."""

import os
import subprocess
import sys
import tempfile
import unittest

if __name__ == "__main__":
    SCRIPTS, ZUMORA_DIR, UNLHA_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# The disks of the fixture catalog, with a blank and Japanese among them.
DISKS = [("Alpha", "資料"), ("My Disk", "写真"), ("写真2024", "写真")]


def write_index(folder, disks):
    """filebase.dat as the catalog writes it: seven lines a disk, Shift_JIS, CR LF."""
    lines = []
    for name, genre in disks:
        lines += [name, " 0 ", " 0 ", " 0 ", " 0 ", genre, "2026/12/21"]
    with open(os.path.join(folder, "filebase.dat"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp932"))


def complete(function, script, words, cwd):
    """(COMPREPLY, standard error) of the completion of the last word."""
    program = f"""
        source {BASH_COMPLETION}
        source {os.path.join(SCRIPTS, script)}
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="${{COMP_WORDS[*]}}"; COMP_POINT=${{#COMP_LINE}}
        {function} "${{COMP_WORDS[0]}}" "${{COMP_WORDS[-1]}}" "${{COMP_WORDS[-2]}}"
        printf '%s\\0' "${{COMPREPLY[@]}}"
    """
    env = dict(os.environ, PATH=f"{ZUMORA_DIR}:{UNLHA_DIR}:{os.environ['PATH']}", LC_ALL="C.UTF-8")
    run = subprocess.run(["bash", "--norc", "--noprofile", "-c", program, "bash", *words], cwd=cwd,
                         capture_output=True, env=env, timeout=60)
    assert run.returncode == 0, run.stderr
    offered = [w for w in run.stdout.decode().split("\0") if w]
    return offered, run.stderr.decode()


class Fixture:
    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        top = self.dir.name
        self.catalog = os.path.join(top, "catalog")
        self.damaged = os.path.join(top, "damaged")
        self.work = os.path.join(top, "work")
        for folder in (self.catalog, self.damaged, self.work, os.path.join(self.work, "outdir"),
                       os.path.join(self.work, "src")):
            os.makedirs(folder)
        write_index(self.catalog, DISKS)
        for name, _ in DISKS:
            os.makedirs(os.path.join(self.catalog, name))
        # An index cut off in the middle of an entry.
        with open(os.path.join(self.damaged, "filebase.dat"), "wb") as f:
            f.write(b"Alpha\r\n 0 \r\n")
        for name in ("readme.txt", "my notes.txt"):
            with open(os.path.join(self.work, "src", name), "w") as f:
                f.write("text\n")
        open(os.path.join(self.work, "other.txt"), "w").close()
        subprocess.run([os.path.join(UNLHA_DIR, "unlha"), "a", "docs.lzh", "src/", "readme.txt", "my notes.txt"],
                       cwd=self.work, check=True, stdout=subprocess.DEVNULL)


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fx = Fixture()

    @classmethod
    def tearDownClass(cls):
        cls.fx.dir.cleanup()

    def check(self, function, script, table, cwd):
        for words, must, must_not in table:
            with self.subTest(line=" ".join(words)):
                offered, err = complete(function, script, words, cwd)
                self.assertEqual(err, "")
                for w in must:
                    self.assertIn(w, offered)
                for w in must_not:
                    self.assertNotIn(w, offered)

    def test_zumora(self):
        C = self.fx.catalog
        table = [
            (["zumora", ""], ["list", "scan", "search", "repair", "remove-file"], ["Alpha"]),
            (["zumora", "s"], ["scan", "search"], ["list"]),
            (["zumora", "-"], ["-C", "--help", "--version"], []),
            (["zumora", "-C", C, "ls", ""], ["Alpha", "My\\ Disk", "写真2024"], ["outdir"]),
            (["zumora", "-C", C, "ls", "写"], ["写真2024"], ["Alpha"]),
            (["zumora", "-C", C, "ls", "My"], ["My\\ Disk"], []),
            (["zumora", "-C", C, "ls", "My\\ D"], ["My\\ Disk"], []),
            (["zumora", "-C" + C, "tree", "A"], ["Alpha"], []),
            (["zumora", "-C", C, "ls", "Alpha", ""], [], ["Alpha"]),
            (["zumora", "-C", C, "search", "--"], ["--title", "--threads"], ["--masks"]),
            (["zumora", "-C", C, "search", "*.txt", "A"], ["Alpha"], []),
            (["zumora", "-C", C, "search", "A"], [], ["Alpha"]),
            (["zumora", "-C", C, "dupes", "--threads", "2", "A"], ["Alpha"], []),
            (["zumora", "-C", C, "dupes", "--threads", ""], [], ["Alpha"]),
            (["zumora", "-C", C, "scan", "--genre", ""], ["資料", "写真"], ["Alpha"]),
            (["zumora", "-C", C, "scan", "--genre", "G", "--title", "T", ""], ["outdir"], ["other.txt"]),
            (["zumora", "-C", C, "export", "Alpha", "o"], ["outdir"], []),
            (["zumora", "-C", C, "rescan", "--"], ["--dry-run", "--keep-lost-titles", "--lose-titles"], ["--title"]),
            (["zumora", "-C", C, "rescan", "--dry-run", "A"], ["Alpha"], []),
            (["zumora", "-C", C, "rescan", "--lose-titles", "Alpha", "o"], ["outdir"], ["other.txt"]),
            (["zumora", "-C", C, "listing", "-o", "o"], ["other.txt", "outdir"], []),
            (["zumora", "-C", C, "masks", ""], ["mode", "add", "remove"], ["Alpha"]),
            (["zumora", "-C", C, "masks", "--dup", ""], ["mode", "add", "remove"], []),
            (["zumora", "-C", ""], ["outdir"], ["other.txt", "list"]),
            # No catalog, a folder that does not exist, a damaged index: nothing, silently.
            (["zumora", "ls", ""], [], ["Alpha"]),
            (["zumora", "-C", os.path.join(C, "nowhere"), "ls", ""], [], ["Alpha"]),
            (["zumora", "-C", self.fx.damaged, "ls", ""], [], ["Alpha"]),
        ]
        self.check("_zumora", "zumora", table, self.fx.work)
        # The working directory is the catalog when -C is not given.
        self.check("_zumora", "zumora", [(["zumora", "delete", "写"], ["写真2024"], [])], C)

    def test_unlha(self):
        table = [
            (["unlha", ""], ["a", "x", "l", "t"], ["docs.lzh"]),
            (["unlha", "--"], ["--help", "--version"], []),
            (["unlha", "l", ""], ["docs.lzh", "src"], ["other.txt"]),
            (["unlha", "x", "-r2", "d"], ["docs.lzh"], []),
            (["unlha", "x", "docs.lzh", ""], ["readme.txt", "my\\ notes.txt", "outdir"], ["other.txt"]),
            (["unlha", "X", "docs.lzh", "outdir/", "r"], ["readme.txt"], ["my\\ notes.txt"]),
            (["unlha", "x", "missing.lzh", ""], ["outdir"], ["readme.txt"]),
            (["unlha", "l", "docs.lzh", ""], [], ["readme.txt"]),
            (["unlha", "a", "new.lzh", ""], ["src", "other.txt"], []),
        ]
        self.check("_unlha", "unlha", table, self.fx.work)


if __name__ == "__main__":
    unittest.main()
