#!/usr/bin/env python3
"""The Debian package made from the build: its control fields, that it
holds what `cmake --install` lays out, its postinst, and lintian's verdict.

    package_test.py --build BUILD_DIR --version VERSION
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
WORK = None
DEB = None


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)


def setUpModule():
    global WORK, DEB
    WORK = tempfile.mkdtemp(prefix="kelvane-package-")
    result = run(["cpack", "-G", "DEB", "-B", WORK], cwd=ARGS.build)
    if result.returncode != 0:
        raise RuntimeError("cpack failed:\n" + result.stdout + result.stderr)
    (DEB,) = glob.glob(os.path.join(WORK, "kelvane_*.deb"))


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


def field(name):
    return run(["dpkg-deb", "-f", DEB, name]).stdout.strip()


class Control(unittest.TestCase):
    def test_name_version_and_architecture(self):
        self.assertEqual(field("Package"), "kelvane")
        self.assertEqual(field("Version"), ARGS.version)
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(field("Architecture"), architecture)
        self.assertEqual(os.path.basename(DEB), f"kelvane_{ARGS.version}_{architecture}.deb")

    def test_depends_are_computed_from_the_libraries(self):
        depends = [d.split()[0] for d in field("Depends").split(", ")]
        for library in ("libc6", "libqt6widgets6", "libcanberra0", "libcap-ng0", "libsensors5"):
            self.assertIn(library, depends)

    def test_recommends_what_the_real_hardware_and_the_bell_need(self):
        recommends = field("Recommends").split(", ")
        for package in ("i2c-tools", "libcap2-bin", "libcanberra-pulse"):
            self.assertIn(package, recommends)

    def test_maintainer_section_and_description(self):
        self.assertRegex(field("Maintainer"), r"^[^<>]+ <[^<>@]+@[^<>@]+>$")
        self.assertEqual(field("Section"), "utils")
        description = field("Description").splitlines()
        self.assertGreater(len(description), 2)


class Contents(unittest.TestCase):
    def test_it_holds_what_cmake_install_lays_out(self):
        staged = os.path.join(WORK, "staged")
        env = dict(os.environ, DESTDIR=staged)
        result = run(["cmake", "--install", ARGS.build, "--prefix", "/usr"], env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = set()
        for folder, _, files in os.walk(staged):
            for name in files:
                path = "/" + os.path.relpath(os.path.join(folder, name), staged)
                # Debian keeps manual pages compressed.
                expected.add(path + ".gz" if "/share/man/man" in path else path)
        archive = subprocess.run(["dpkg-deb", "--fsys-tarfile", DEB], capture_output=True,
                                 check=True).stdout
        listing = subprocess.run(["tar", "-t"], input=archive, capture_output=True,
                                 check=True).stdout.decode()
        packed = {p[1:] for p in listing.splitlines() if not p.endswith("/")}
        self.assertEqual(packed, expected)


class Postinst(unittest.TestCase):
    """The script alone, with a stand-in setcap that records its arguments."""

    def setUp(self):
        self.control = os.path.join(WORK, "control")
        run(["dpkg-deb", "-e", DEB, self.control])
        self.script = os.path.join(self.control, "postinst")
        self.bin = tempfile.mkdtemp(dir=WORK)
        self.log = os.path.join(self.bin, "setcap.log")

    def fake_setcap(self, status):
        path = os.path.join(self.bin, "setcap")
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "$@" >> {self.log}\nexit {status}\n')
        os.chmod(path, 0o755)

    def configure(self):
        # /usr/sbin, where the real setcap is, is left out.
        env = {"PATH": f"{self.bin}:/usr/bin:/bin"}
        return run(["/bin/sh", self.script, "configure"], env=env)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def test_is_executable(self):
        self.assertTrue(os.access(self.script, os.X_OK))

    def test_grants_the_capability_to_kelvane_alone_and_says_so(self):
        self.fake_setcap(0)
        result = self.configure()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.calls(), ["cap_sys_rawio+ep /usr/bin/kelvane"])
        self.assertIn("granted cap_sys_rawio to /usr/bin/kelvane", result.stdout)

    def test_never_fails_the_install(self):
        for status, said in ((1, "could not grant cap_sys_rawio"), (None, "setcap not found")):
            with self.subTest(setcap=status):
                if status is not None:
                    self.fake_setcap(status)
                elif os.path.exists(os.path.join(self.bin, "setcap")):
                    os.remove(os.path.join(self.bin, "setcap"))
                result = self.configure()
                self.assertEqual(result.returncode, 0)
                self.assertIn(said, result.stderr)

    def test_does_nothing_on_other_calls(self):
        self.fake_setcap(0)
        env = {"PATH": f"{self.bin}:/usr/bin:/bin"}
        for action in ("abort-upgrade", "abort-remove", "triggered"):
            result = run(["/bin/sh", self.script, action], env=env)
            self.assertEqual(result.returncode, 0, action)
        self.assertEqual(self.calls(), [])


class Lintian(unittest.TestCase):
    def test_no_errors(self):
        result = run(["lintian", "--fail-on", "error", DEB])
        # Warnings and notes are shown in the test's output.
        print(result.stdout, end="")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^E: ")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
