#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Debian source package in debian/, read as it is, and the layout of
`cmake --install` that its .install files split into the two packages.
Building the packages is scripts/package.sh's (which then checks the
.debs with deb_test.py and lintian).

    package_test.py --build BUILD_DIR --source SOURCE_DIR --version VERSION
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ARGS = None
PACKAGES = ["kelvane", "kelvane-sim"]


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def source(*parts):
    return os.path.join(ARGS.source, *parts)


def read(*parts):
    with open(source(*parts)) as f:
        return f.read()


def paragraphs(text):
    """deb822 paragraphs as dicts; a field's continuation lines kept, '\n'-joined."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = {}
        name = None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        result.append(fields)
    return result


def relations(field):
    """Package names in a relation field, versions and architectures left out."""
    names = []
    for item in field.replace("\n", " ").split(","):
        item = item.strip()
        if item:
            names.append(re.match(r"[^\s(:\[]+", item).group(0))
    return names


def control():
    source_paragraph, *binaries = paragraphs(read("debian", "control"))
    return source_paragraph, {b["Package"]: b for b in binaries}


def listed(name):
    """The paths or patterns of a debhelper file, comments and blank lines left out."""
    path = source("debian", name)
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def pattern_regex(pattern):
    # As the shell globs it: '*' stays within one folder.
    return re.compile("".join("[^/]*" if c == "*" else re.escape(c) for c in pattern) + "$")


class SourcePackage(unittest.TestCase):
    def test_control_builds_both_packages_with_debhelper_13(self):
        source_paragraph, binaries = control()
        self.assertEqual(source_paragraph["Source"], "kelvane")
        self.assertEqual(list(binaries), PACKAGES)
        self.assertIn("debhelper-compat (= 13)", source_paragraph["Build-Depends"])
        self.assertEqual(source_paragraph["Rules-Requires-Root"], "no")
        self.assertRegex(source_paragraph["Maintainer"], r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        for name, binary in binaries.items():
            self.assertEqual(binary["Architecture"], "linux-any", name)

    def test_build_depends_are_what_install_deps_installs(self):
        # So that dpkg-checkbuilddeps passes on a fresh machine after it.
        script = read("scripts", "install-deps.sh")
        listing = re.search(r"(?s)^packages=\((.*?)^\)", script, re.M).group(1)
        installed = set(re.sub(r"#.*", "", listing).split())
        source_paragraph, _ = control()
        # build-essential: what dpkg-checkbuilddeps asks for besides Build-Depends.
        for name in relations(source_paragraph["Build-Depends"]) + ["build-essential"]:
            wanted = "debhelper" if name == "debhelper-compat" else name
            self.assertIn(wanted, installed, f"Build-Depends {name}")

    def test_dpkg_checkbuilddeps_passes_here(self):
        result = run(["dpkg-checkbuilddeps"], cwd=ARGS.source)
        self.assertEqual(result.returncode, 0,
                         result.stderr + "(scripts/install-deps.sh installs what is missing)")

    def test_relations(self):
        _, binaries = control()
        kelvane, sim = binaries["kelvane"], binaries["kelvane-sim"]
        # Recommended, i2c-tools pulled in udev, read-edid and libx86-1.
        self.assertEqual(relations(kelvane.get("Recommends", "")), [])
        self.assertLessEqual({"i2c-tools", "libcap2-bin", "libcanberra-pulse"},
                             set(relations(kelvane["Suggests"])))
        # The simulator's menu entry shows the monitor's icon.
        self.assertIn("kelvane (= ${binary:Version})", sim["Depends"])
        for name, binary in binaries.items():
            pulled = relations(binary.get("Depends", "")) + relations(binary.get("Recommends", ""))
            for sound in ("libcanberra-pulse", "pulseaudio", "pipewire-pulse"):
                self.assertNotIn(sound, pulled, f"{name} would pull in a sound server")

    def test_descriptions_say_which_hardware_and_what_a_current_pc_shows(self):
        _, binaries = control()
        for name, binary in binaries.items():
            text = " ".join(binary["Description"].split())
            for words in ("LM78", "LM75", "PIIX4-style SMBus host", "late", '"N.A."',
                          "sensors command (package lm-sensors)"):
                self.assertIn(words, text, name)
        self.assertIn("kelvane-sim package", binaries["kelvane"]["Description"])

    def test_nothing_is_granted_at_install(self):
        scripts = [f"{prefix}{script}" for prefix in ("", "kelvane.", "kelvane-sim.")
                   for script in ("preinst", "postinst", "prerm", "postrm")]
        for script in scripts:
            self.assertFalse(os.path.exists(source("debian", script)), script)
        for folder in ("debian", "packaging"):
            for path, _, files in os.walk(source(folder)):
                for name in files:
                    with open(os.path.join(path, name), errors="replace") as f:
                        text = f.read()
                    # The documents say how an administrator grants it; nothing runs it.
                    if name not in ("README",) and not name.endswith(".1.in"):
                        self.assertNotIn("setcap", text, os.path.join(path, name))

    def test_changelog_is_the_projects_version_by_the_maintainer(self):
        result = run(["dpkg-parsechangelog", "-l", source("debian", "changelog")])
        self.assertEqual(result.returncode, 0, result.stderr)
        fields = paragraphs(result.stdout)[0]
        self.assertEqual(fields["Version"], ARGS.version)
        source_paragraph, _ = control()
        self.assertEqual(fields["Maintainer"], source_paragraph["Maintainer"])

    def test_homepage_is_the_one_the_appstream_metadata_names(self):
        source_paragraph, _ = control()
        folder = os.path.join(ARGS.build, "packaging")
        (name,) = [n for n in os.listdir(folder) if n.endswith(".metainfo.xml")]
        component = ElementTree.parse(os.path.join(folder, name)).getroot()
        self.assertEqual(component.findtext("url[@type='homepage']"), source_paragraph["Homepage"])
        self.assertEqual(component.findtext("project_license"), "MIT")

    def test_copyright_is_machine_readable_and_the_licence_is_mit(self):
        header, files, licence = paragraphs(read("debian", "copyright"))
        self.assertEqual(header["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(files["Files"], "*")
        self.assertEqual(files["Copyright"], "2026 The KELVANE developers")
        # Expat is the format's name for SPDX's MIT.
        self.assertEqual(files["License"], "Expat")
        self.assertEqual(licence["License"].split("\n")[0], "Expat")
        text = "\n".join("" if line == "." else line
                         for line in licence["License"].split("\n")[1:])
        mit = read("LICENSE")
        self.assertIn("Copyright (c) 2026 The KELVANE developers", mit)
        self.assertEqual(text.strip(), mit[mit.index("Permission is hereby granted"):].strip())

    def test_rules_build_the_cmake_project_without_tests_or_werror(self):
        self.assertTrue(os.access(source("debian", "rules"), os.X_OK))
        rules = read("debian", "rules")
        self.assertIn("dh $@ --buildsystem=cmake", rules)
        for option in ("-DKELVANE_TESTS=OFF", "-DKELVANE_BENCH=OFF",
                       "-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF"):
            self.assertIn(option, rules)
        self.assertEqual(read("debian", "source", "format").strip(), "3.0 (native)")

    def test_every_lintian_override_says_why(self):
        for name in os.listdir(source("debian")):
            if not name.endswith("lintian-overrides"):
                continue
            previous = ""
            for line in read("debian", name).splitlines():
                if line.strip() and not line.startswith("#"):
                    self.assertTrue(previous.startswith("#"), f"{name}: {line}: no comment above")
                previous = line


class InstallFiles(unittest.TestCase):
    """`cmake --install` against debian/*.install and debian/not-installed."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="kelvane-layout-")
        env = dict(os.environ, DESTDIR=cls.root)
        result = run(["cmake", "--install", ARGS.build, "--prefix", "/usr"], env=env)
        if result.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + result.stdout + result.stderr)
        cls.files = set()
        for folder, _, names in os.walk(cls.root):
            for name in names:
                cls.files.add(os.path.relpath(os.path.join(folder, name), cls.root))
        cls.lists = {name: listed(f"{name}.install") for name in PACKAGES}
        cls.lists["not installed"] = listed("not-installed")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def owners(self, path):
        return [owner for owner, patterns in self.lists.items()
                if any(pattern_regex(p).match(path) for p in patterns)]

    def test_every_installed_file_goes_to_exactly_one_place(self):
        for path in sorted(self.files):
            self.assertEqual(len(self.owners(path)), 1, f"{path}: {self.owners(path)}")

    def test_every_line_names_an_installed_file(self):
        for owner, patterns in self.lists.items():
            for pattern in patterns:
                self.assertTrue(any(pattern_regex(pattern).match(p) for p in self.files),
                                f"{owner}: {pattern}")

    def test_each_package_gets_its_own(self):
        cases = {
            "usr/bin/kelvane": "kelvane",
            "usr/share/applications/kelvane.desktop": "kelvane",
            "usr/share/man/man1/kelvane.1": "kelvane",
            "usr/share/doc/kelvane/README": "kelvane",
            "usr/share/icons/hicolor/scalable/apps/kelvane.svg": "kelvane",
            "usr/bin/kelvane-sim": "kelvane-sim",
            "usr/share/applications/kelvane-sim.desktop": "kelvane-sim",
            "usr/share/man/man1/kelvane-sim.1": "kelvane-sim",
            # debian/copyright carries the licence to each package.
            "usr/share/doc/kelvane/LICENSE": "not installed",
        }
        cases.update({f"usr/share/icons/hicolor/{n}x{n}/apps/kelvane.png": "kelvane"
                      for n in (16, 24, 32, 48, 64, 128, 256)})
        cases.update({p: "kelvane" for p in self.files if p.startswith("usr/share/metainfo/")})
        self.assertEqual(set(cases), self.files)
        for path, owner in cases.items():
            self.assertEqual(self.owners(path), [owner], path)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
