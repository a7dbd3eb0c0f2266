#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The two Debian packages that scripts/package.sh built: their control
fields, the files each holds, and that neither has a maintainer script
(nothing is granted at install). package.sh runs it after lintian.

    deb_test.py --source SOURCE_DIR KELVANE_DEB KELVANE_SIM_DEB
"""

import argparse
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest

ARGS = None
DEBS = {}  # package name -> path
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, check=True,
                          **kwargs).stdout


def changelog(field):
    return run(["dpkg-parsechangelog", "-l", os.path.join(ARGS.source, "debian", "changelog"),
                f"-S{field}"]).strip()


def field(package, name):
    return run(["dpkg-deb", "-f", DEBS[package], name]).strip()


def relations(package, name):
    value = field(package, name)
    return [item.strip() for item in value.split(",")] if value else []


def names(package, name):
    return [re.match(r"[^\s(:]+", item).group(0) for item in relations(package, name)]


def members(package):
    """The data archive's members, by path without the leading '.'."""
    archive = subprocess.run(["dpkg-deb", "--fsys-tarfile", DEBS[package]], capture_output=True,
                             check=True).stdout
    with tempfile.TemporaryFile() as f:
        f.write(archive)
        f.seek(0)
        with tarfile.open(fileobj=f) as tar:
            return {m.name[1:]: (m, tar.extractfile(m).read() if m.isfile() else None)
                    for m in tar.getmembers()}


class Control(unittest.TestCase):
    def test_names_version_and_architecture(self):
        version = changelog("Version")
        architecture = run(["dpkg", "--print-architecture"]).strip()
        for package, path in DEBS.items():
            self.assertEqual(field(package, "Package"), package)
            self.assertEqual(field(package, "Version"), version)
            self.assertEqual(field(package, "Architecture"), architecture)
            self.assertEqual(os.path.basename(path), f"{package}_{version}_{architecture}.deb")

    def test_depends_are_computed_from_the_libraries(self):
        cases = {
            "kelvane": ("libc6", "libqt6widgets6", "libqt6charts6", "libcanberra0", "libcap-ng0",
                        "libseccomp2"),
            "kelvane-sim": ("libc6", "libqt6widgets6", "libqt6charts6", "libcanberra0", "libsensors5"),
        }
        for package, libraries in cases.items():
            depends = names(package, "Depends")
            for library in libraries:
                self.assertIn(library, depends, package)
        # The simulator's menu entry shows the monitor's icon.
        self.assertIn(f"kelvane (= {changelog('Version')})", relations("kelvane-sim", "Depends"))

    def test_recommends_and_suggests_pull_in_no_sound_server(self):
        # i2c-tools as a recommendation pulled in udev, read-edid and
        # libx86-1, which stayed after removal: it is only suggested.
        for package in DEBS:
            self.assertEqual(names(package, "Recommends"), [], package)
            self.assertIn("libcanberra-pulse", names(package, "Suggests"), package)
        self.assertLessEqual({"i2c-tools", "libcap2-bin"}, set(names("kelvane", "Suggests")))

    def test_maintainer_section_and_description(self):
        for package in DEBS:
            self.assertRegex(field(package, "Maintainer"), r"^[^<>]+ <[^<>@]+@[^<>@]+>$")
            self.assertEqual(field(package, "Section"), "utils")
            self.assertEqual(field(package, "Priority"), "optional")
            self.assertTrue(field(package, "Homepage").startswith("https://"))
            description = field(package, "Description")
            self.assertGreater(len(description.splitlines()), 2, package)
            self.assertIn('"N.A."', description, package)


class Contents(unittest.TestCase):
    def test_each_holds_its_own_files(self):
        version = changelog("Version")
        expected = {
            "kelvane": {
                "/usr/bin/kelvane",
                "/usr/share/applications/kelvane.desktop",
                "/usr/share/man/man1/kelvane.1.gz",
                "/usr/share/metainfo/io.github.kelvane.kelvane.metainfo.xml",
                "/usr/share/icons/hicolor/scalable/apps/kelvane.svg",
                "/usr/share/doc/kelvane/copyright",
                "/usr/share/doc/kelvane/changelog.gz",
            } | {f"/usr/share/icons/hicolor/{n}x{n}/apps/kelvane.png" for n in ICON_SIZES},
            "kelvane-sim": {
                "/usr/bin/kelvane-sim",
                "/usr/share/applications/kelvane-sim.desktop",
                "/usr/share/man/man1/kelvane-sim.1.gz",
                "/usr/share/doc/kelvane-sim/copyright",
                "/usr/share/doc/kelvane-sim/changelog.gz",
            },
        }
        for package, paths in expected.items():
            files = {p for p, (m, _) in members(package).items() if not m.isdir()}
            # Compressed only when it is larger than 4 kB, as policy has it.
            readme = {p for p in files if p.startswith("/usr/share/doc/kelvane/README")}
            if package == "kelvane":
                self.assertEqual(len(readme), 1, files)
                paths = paths | readme
            self.assertEqual(files, paths, f"{package} {version}")

    def test_copyright_is_debian_copyright(self):
        with open(os.path.join(ARGS.source, "debian", "copyright"), "rb") as f:
            copyright = f.read()
        for package in DEBS:
            _, data = members(package)[f"/usr/share/doc/{package}/copyright"]
            self.assertEqual(data, copyright, package)

    def test_files_are_roots_and_no_newer_than_the_changelog(self):
        latest = int(changelog("Timestamp"))
        for package in DEBS:
            for path, (member, data) in members(package).items():
                self.assertEqual((member.uid, member.gid), (0, 0), path)
                self.assertLessEqual(member.mtime, latest, path)
                if path.endswith(".gz"):
                    # gzip -n: no name and no time, so that rebuilds match.
                    flags, mtime = data[3], int.from_bytes(data[4:8], "little")
                    self.assertEqual((flags & 0x08, mtime), (0, 0), path)


class MaintainerScripts(unittest.TestCase):
    def test_there_are_none(self):
        for package, path in DEBS.items():
            with tempfile.TemporaryDirectory() as control:
                run(["dpkg-deb", "--control", path, control])
                self.assertEqual(sorted(os.listdir(control)), ["control", "md5sums"], package)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("debs", nargs=2)
    ARGS, rest = parser.parse_known_args()
    for path in ARGS.debs:
        DEBS[run(["dpkg-deb", "-f", path, "Package"]).strip()] = path
    if sorted(DEBS) != ["kelvane", "kelvane-sim"]:
        sys.exit(f"expected the kelvane and kelvane-sim packages, got {sorted(DEBS)}")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
