#!/usr/bin/env python3
"""The Debian package as a user installs it: built with CPack from the build
given, unpacked with dpkg-deb into a temporary root, and looked at there."""

import configparser
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1)) if __name__ == "__main__" else None
work = None
package = None
root = None


def setUpModule():
    global work, package, root
    work = tempfile.TemporaryDirectory()
    subprocess.run(["cpack", "-G", "DEB", "-B", work.name], cwd=BUILD, check=True,
                   stdout=subprocess.DEVNULL)
    debs = [f for f in os.listdir(work.name) if f.endswith(".deb")]
    assert len(debs) == 1, debs
    package = os.path.join(work.name, debs[0])
    root = os.path.join(work.name, "root")
    subprocess.run(["dpkg-deb", "-x", package, root], check=True)


def tearDownModule():
    work.cleanup()


def field(name):
    return subprocess.run(["dpkg-deb", "-f", package, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def project_version():
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    raise AssertionError("no project version in the build")


def files_under(top):
    for folder, _, names in os.walk(top):
        for name in names:
            yield os.path.relpath(os.path.join(folder, name), top)


class Layout(unittest.TestCase):
    def test_nothing_outside_the_system_prefix(self):
        paths = list(files_under(root))
        self.assertIn("usr/bin/zumora", paths)
        for path in paths:
            for bad in ("usr/local/", "home/", "root/"):
                self.assertFalse(path.startswith(bad), path)

    def test_desktop_entry_starts_a_file_of_the_package(self):
        apps = os.path.join(root, "usr/share/applications")
        entries = os.listdir(apps)
        self.assertEqual(len(entries), 1, entries)
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(os.path.join(apps, entries[0]), encoding="utf-8")
        program = entry["Desktop Entry"]["Exec"].split()[0]
        self.assertTrue(program.startswith("/usr/"), program)
        self.assertTrue(os.access(root + program, os.X_OK), program)
        # The launcher in turn names the installed binary.
        with open(root + program, encoding="utf-8") as f:
            self.assertIn('"/usr/bin/vu"', f.read())

    def test_metainfo_names_the_desktop_entry(self):
        meta = os.listdir(os.path.join(root, "usr/share/metainfo"))
        self.assertEqual(len(meta), 1, meta)
        component = meta[0].removesuffix(".metainfo.xml")
        self.assertTrue(os.path.exists(os.path.join(root, "usr/share/applications", component + ".desktop")))

    def test_documents_and_manual_pages(self):
        paths = set(files_under(root))
        for page in ("vu", "zumora", "unlha"):
            self.assertIn(f"usr/share/man/man1/{page}.1.gz", paths)
        for name in ("zumora", "unlha"):
            self.assertIn(f"usr/share/bash-completion/completions/{name}", paths)
        self.assertIn("usr/share/doc/vu/changelog.gz", paths)
        with open(os.path.join(root, "usr/share/doc/vu/copyright"), encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/"))

    def test_control_fields(self):
        depends = field("Depends")
        for needed in ("libc6", "libqt6widgets6", "fonts-ipafont-gothic", "qt6-translations-l10n"):
            self.assertIn(needed, depends)
        self.assertIn("bash-completion", field("Recommends"))
        self.assertEqual(field("Version"), project_version())


class Checks(unittest.TestCase):
    def test_desktop_entry_and_metainfo_validate(self):
        apps = os.path.join(root, "usr/share/applications")
        for entry in os.listdir(apps):
            run = subprocess.run(["desktop-file-validate", os.path.join(apps, entry)], capture_output=True, text=True)
            self.assertEqual((run.returncode, run.stdout), (0, ""), run.stdout + run.stderr)
        meta = os.path.join(root, "usr/share/metainfo")
        for name in os.listdir(meta):
            run = subprocess.run(["appstreamcli", "validate", "--no-net", os.path.join(meta, name)],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


class Versions(unittest.TestCase):
    def run_unpacked(self, program, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # A runtime folder of its own: the version must not need the lock there.
        with tempfile.TemporaryDirectory() as runtime:
            env["XDG_RUNTIME_DIR"] = runtime
            run = subprocess.run([os.path.join(root, "usr/bin", program), *args], capture_output=True,
                                 text=True, env=env, timeout=60)
            self.assertEqual(os.listdir(runtime), [], program)
        return run

    def test_each_command_prints_the_one_version(self):
        version = project_version()
        for program in ("vu", "zumora", "unlha"):
            with self.subTest(program=program):
                run = self.run_unpacked(program, "--version")
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, f"{program} {version}\n", ""))

    def test_help_on_standard_output(self):
        for program in ("vu", "zumora", "unlha"):
            with self.subTest(program=program):
                run = self.run_unpacked(program, "--help")
                self.assertEqual(run.returncode, 0)
                self.assertIn("使い方", run.stdout)
                self.assertEqual(run.stderr, "")


if __name__ == "__main__":
    unittest.main()
