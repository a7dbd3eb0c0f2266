#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The installed programs, as a user and the desktop meet them.

Installs the build into a temporary DESTDIR under /usr, then checks the
layout, the validators' verdicts on the menu entries, the AppStream
metadata and the man pages, and the installed programs' command lines and
their line without a display.

    install_test.py --build BUILD_DIR --source SOURCE_DIR --version VERSION
"""

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from monitor_process import MONITOR_SHOWN, Program, program_environment

ARGS = None
ROOT = None  # the DESTDIR
PREFIX = "usr"
PROGRAMS = ["kelvane", "kelvane-sim"]
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]


def installed(*parts):
    return os.path.join(ROOT, PREFIX, *parts)


def run(command, env=None, timeout=60):
    return subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)


def run_program(name, arguments, env=None):
    return run([installed("bin", name)] + arguments, env=env or program_environment())


def rendered_man_page(path):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    result = run(["man", "--warnings", "-l", path], env=env)
    return result


def setUpModule():
    global ROOT
    ROOT = tempfile.mkdtemp(prefix="kelvane-install-")
    env = dict(os.environ, DESTDIR=ROOT)
    result = run(["cmake", "--install", ARGS.build, "--prefix", "/" + PREFIX], env=env)
    if result.returncode != 0:
        raise RuntimeError("cmake --install failed:\n" + result.stdout + result.stderr)


def tearDownModule():
    shutil.rmtree(ROOT, ignore_errors=True)


def metainfo_path():
    folder = installed("share", "metainfo")
    names = os.listdir(folder)
    if len(names) != 1:
        raise AssertionError(f"one metainfo file expected in {folder}, found {names}")
    return os.path.join(folder, names[0])


class Layout(unittest.TestCase):
    def test_every_file_and_nothing_else(self):
        expected = {
            "bin/kelvane",
            "bin/kelvane-sim",
            "share/applications/kelvane.desktop",
            "share/applications/kelvane-sim.desktop",
            "share/man/man1/kelvane.1",
            "share/man/man1/kelvane-sim.1",
            "share/doc/kelvane/README",
            "share/doc/kelvane/LICENSE",
            "share/icons/hicolor/scalable/apps/kelvane.svg",
            "share/metainfo/" + os.path.basename(metainfo_path()),
        }
        expected |= {f"share/icons/hicolor/{n}x{n}/apps/kelvane.png" for n in ICON_SIZES}
        found = set()
        for folder, _, files in os.walk(installed()):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), installed()))
        self.assertEqual(found, expected)

    def test_programs_are_executable(self):
        for name in PROGRAMS:
            self.assertTrue(os.access(installed("bin", name), os.X_OK), name)

    def test_icon_files_are_square_rgba_pngs_of_their_size(self):
        for size in ICON_SIZES:
            path = installed("share", "icons", "hicolor", f"{size}x{size}", "apps", "kelvane.png")
            with open(path, "rb") as f:
                head = f.read(26)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", path)
            width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
            self.assertEqual((width, height, depth, colour), (size, size, 8, 6), path)


class MenuEntries(unittest.TestCase):
    def entry(self, name):
        values = {}
        with open(installed("share", "applications", name + ".desktop")) as f:
            for line in f:
                if "=" in line:
                    key, value = line.rstrip("\n").split("=", 1)
                    values[key] = value
        return values

    def test_desktop_file_validate_accepts_both(self):
        for name in PROGRAMS:
            path = installed("share", "applications", name + ".desktop")
            result = run(["desktop-file-validate", path])
            self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""), path)

    def test_entries_start_their_program_with_the_installed_icon(self):
        for name in PROGRAMS:
            entry = self.entry(name)
            for key in ("Name", "GenericName", "Comment", "Keywords"):
                self.assertTrue(entry.get(key), f"{name}: {key}")
            self.assertEqual(entry["Exec"], name)
            self.assertTrue(os.path.exists(installed("bin", entry["Exec"])))
            self.assertEqual(entry["Categories"], "System;Monitor;")
            # The window's WM_CLASS is the program's name (window_names_test).
            self.assertEqual(entry["StartupWMClass"], name)
            icons = [os.path.join(f"{size}x{size}", "apps", entry["Icon"] + ".png")
                     for size in ICON_SIZES]
            icons.append(os.path.join("scalable", "apps", entry["Icon"] + ".svg"))
            for icon in icons:
                path = installed("share", "icons", "hicolor", icon)
                self.assertTrue(os.path.exists(path), path)


class AppStream(unittest.TestCase):
    def test_appstreamcli_validates_it(self):
        result = run(["appstreamcli", "validate", "--no-net", metainfo_path()])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_it_names_what_is_installed(self):
        path = metainfo_path()
        component = ElementTree.parse(path).getroot()
        component_id = component.findtext("id")
        self.assertRegex(component_id, r"^[a-z0-9]+(\.[a-zA-Z0-9_-]+){2,}$")
        self.assertEqual(os.path.basename(path), component_id + ".metainfo.xml")
        launchable = component.findtext("launchable")
        self.assertTrue(os.path.exists(installed("share", "applications", launchable)))
        # kelvane-sim comes in a package of its own, which this file is not in.
        binaries = [b.text for b in component.iter("binary")]
        self.assertEqual(binaries, ["kelvane"])
        self.assertEqual(component.find("releases/release").get("version"), ARGS.version)
        self.assertTrue(component.findtext("project_license"))
        self.assertTrue(component.findtext("metadata_license"))
        self.assertIsNotNone(component.find("content_rating"))

    def test_screenshots_are_the_readmes_pictures(self):
        component = ElementTree.parse(metainfo_path()).getroot()
        with open(os.path.join(ARGS.source, "README.md")) as f:
            readme = f.read()
        images = list(component.iter("image"))
        self.assertTrue(images)
        for image in images:
            url = image.text
            self.assertTrue(url.startswith("https://"), url)
            picture = "docs/" + url.rsplit("/", 1)[1]
            self.assertIn(f"]({picture})", readme, url)
            # The size a software centre lays out is the picture's own.
            with open(os.path.join(ARGS.source, picture), "rb") as f:
                header = f.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n", picture)
            size = (int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big"))
            self.assertEqual((int(image.get("width")), int(image.get("height"))), size, picture)


class ManPages(unittest.TestCase):
    def test_man_renders_them_without_warnings(self):
        for name in PROGRAMS:
            result = rendered_man_page(installed("share", "man", "man1", name + ".1"))
            self.assertEqual((result.returncode, result.stderr), (0, ""), name)
            for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                            "FILES", "EXAMPLES"):
                self.assertRegex(result.stdout, rf"(?m)^{section}$", name)
            self.assertIn(f"kelvane {ARGS.version}", result.stdout, name)

    def test_lexgrog_finds_their_name_lines(self):
        for name in PROGRAMS:
            path = installed("share", "man", "man1", name + ".1")
            result = run(["lexgrog", path])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertRegex(result.stdout, rf'"{re.escape(name)} - \S')

    def test_the_real_hardware_section_names_every_way(self):
        text = rendered_man_page(installed("share", "man", "man1", "kelvane.1")).stdout
        for words in ("modprobe i2c-dev", "i2c group", "--bus=auto", "--bus=i2c-dev:N",
                      "--bus=ports", "sudo setcap cap_sys_rawio+ep /usr/bin/kelvane",
                      "package grants nothing", "reading the host's address register back"):
            self.assertIn(words, re.sub(r"\s+", " ", text), words)


def options_in_help(name):
    result = run_program(name, ["--help"])
    return [m.group(1) for m in re.finditer(r"(?m)^  (?:-\w, )?(--\S+)", result.stdout)]


def options_in_man_page(name):
    text = rendered_man_page(installed("share", "man", "man1", name + ".1")).stdout
    section = re.search(r"(?ms)^OPTIONS$(.*?)^[A-Z][A-Z ]+$", text).group(1)
    return re.findall(r"(?m)^ {7}(--\S+)", section)


class OptionsDocumented(unittest.TestCase):
    def test_man_page_and_help_list_the_same_options(self):
        for name in PROGRAMS:
            in_help = options_in_help(name)
            self.assertIn("--help", in_help, name)
            self.assertIn("--version", in_help, name)
            self.assertEqual(sorted(options_in_man_page(name)), sorted(in_help), name)


class CommandLine(unittest.TestCase):
    def test_help_goes_to_stdout_with_status_0(self):
        for name in PROGRAMS:
            for option in ("--help", "-h"):
                result = run_program(name, [option])
                self.assertEqual((result.returncode, result.stderr), (0, ""), f"{name} {option}")
                self.assertTrue(result.stdout.startswith(f"Usage: {name} [OPTION]...\n"), name)
                self.assertIn(f"See {name}(1).", result.stdout)

    def test_version_is_the_projects(self):
        for name in PROGRAMS:
            result = run_program(name, ["--version"])
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (0, f"{name} {ARGS.version}\n", ""), name)

    def test_help_describes_the_ways_to_real_hardware(self):
        text = " ".join(run_program("kelvane", ["--help"]).stdout.split())
        for words in ("i2c-dev", "sudo modprobe i2c-dev", "i2c group",
                      "sudo setcap cap_sys_rawio+ep /usr/bin/kelvane", "package grants nothing"):
            self.assertIn(words, text)

    def test_a_bad_command_line_gets_one_line_naming_it_and_status_2(self):
        cases = [
            ("kelvane", ["--bogus"], "--bogus"),
            ("kelvane", ["stray"], "stray"),
            ("kelvane", ["--version=2"], "--version=2"),
            ("kelvane-sim", ["--bogus=1"], "--bogus=1"),
            ("kelvane-sim", ["--lm75=nan"], "--lm75=nan"),
            ("kelvane-sim", ["--lm78=nan"], "--lm78=nan"),
            ("kelvane-sim", ["--lm75=inf"], "--lm75=inf"),
            ("kelvane-sim", ["--lm78=-inf"], "--lm78=-inf"),
            ("kelvane-sim", ["--lm75=125.5"], "--lm75=125.5"),
            ("kelvane-sim", ["--lm78", "-56"], "--lm78 -56"),
            ("kelvane-sim", ["--lm75"], "--lm75"),
            ("kelvane-sim", ["--lm75=1e-400"], "--lm75=1e-400"),
            ("kelvane-sim", ["-lm75=50"], "-lm75=50"),
            ("kelvane", ["-bus=ports"], "-bus=ports"),
            ("kelvane", ["-nograb"], "-nograb"),
            ("kelvane", ["-platform"], "-platform"),
        ]
        for name, arguments, named in cases:
            with self.subTest(name=name, arguments=arguments):
                result = run_program(name, arguments)
                self.assertEqual((result.returncode, result.stdout), (2, ""))
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith(f"{name}: {named}: "), lines[0])
                self.assertTrue(lines[0].endswith(f"; try '{name} --help'"), lines[0])

    def test_the_lines_say_what_is_wrong(self):
        cases = [
            ("kelvane-sim", ["--lm75=1e-400"], "--lm75=1e-400: too close to zero"),
            ("kelvane-sim", ["-lm75=50"], "-lm75=50: takes two dashes: --lm75=50"),
            ("kelvane", ["-bus=ports"], "-bus=ports: takes two dashes: --bus=ports"),
            ("kelvane", ["-help"], "-help: takes two dashes: --help"),
            ("kelvane-sim", ["-x"], "-x: unknown option"),
        ]
        for name, arguments, line in cases:
            with self.subTest(name=name, arguments=arguments):
                result = run_program(name, arguments)
                self.assertEqual((result.returncode, result.stderr),
                                 (2, f"{name}: {line}; try '{name} --help'\n"))

    def test_qts_own_options_are_left_to_qt(self):
        # With Qt's -platform the program shows its window although the
        # environment names no display (which alone would end it at once
        # with status 1), and ends as usual.
        for name in PROGRAMS:
            program = Program([installed("bin", name), "-platform", "offscreen"],
                              platform_variable="xcb")
            try:
                shown = program.wait_for(MONITOR_SHOWN)
                status, _ = program.end_with(signal.SIGTERM)
            finally:
                program.kill()
            log = program.log.decode(errors="replace")
            self.assertTrue(shown, f"{name}: {log}")
            self.assertEqual(status, 0, f"{name}: {log}")


class NoDisplay(unittest.TestCase):
    def test_one_line_and_status_1_where_no_display_is_named(self):
        env = program_environment(QT_QPA_PLATFORM="xcb")
        for name in PROGRAMS:
            result = run_program(name, [], env=env)
            self.assertEqual((result.returncode, result.stdout), (1, ""), name)
            self.assertEqual(
                result.stderr,
                f'{name}: cannot open a display (Qt platform "xcb", DISPLAY not set); '
                f"start {name} from a desktop session, or set DISPLAY\n")

    def test_the_line_names_what_was_tried(self):
        # -platform and -display as given, and a Wayland session without XWayland.
        wayland_only = ("uses X under Wayland: turn XWayland on in the session, or set "
                        "QT_QPA_PLATFORM=wayland (package qt6-wayland; the window then cannot "
                        "stay on top)")
        cases = [
            ([], {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": "wayland-0"},
             '(Qt platform "xcb", DISPLAY not set, in a Wayland session without XWayland: '
             'WAYLAND_DISPLAY="wayland-0"); {name} ' + wayland_only),
            # Qt tries Wayland first, has no plugin for it here, then X.
            ([], {"QT_QPA_PLATFORM": None, "WAYLAND_DISPLAY": "wayland-0"},
             "(Qt's default platform, DISPLAY not set, in a Wayland session without XWayland: "
             'WAYLAND_DISPLAY="wayland-0"); {name} ' + wayland_only),
            # -platform wins over QT_QPA_PLATFORM, as in Qt.
            (["-platform", "xcb"], {"QT_QPA_PLATFORM": "offscreen"},
             '(-platform "xcb", DISPLAY not set); start {name} from a desktop session, '
             "or set DISPLAY"),
        ]
        for arguments, variables, tail in cases:
            for name in PROGRAMS:
                with self.subTest(name=name, arguments=arguments, variables=variables):
                    env = program_environment(
                        **{k: v for k, v in variables.items() if v is not None})
                    for unset in (k for k, v in variables.items() if v is None):
                        env.pop(unset, None)
                    result = run_program(name, arguments, env=env)
                    self.assertEqual((result.returncode, result.stdout), (1, ""))
                    # Where Qt itself fails, kelvane may first have said what became
                    # of the ports.
                    self.assertEqual(result.stderr.splitlines()[-1],
                                     f"{name}: cannot open a display " + tail.format(name=name))

    def test_a_display_argument_is_the_display_tried(self):
        display = next(f":{n}" for n in range(4000, 5000)
                       if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        env = program_environment(QT_QPA_PLATFORM="xcb")
        for name in PROGRAMS:
            result = run_program(name, ["-display", display], env=env)
            self.assertEqual((result.returncode, result.stdout), (1, ""), name)
            self.assertEqual(
                result.stderr.splitlines()[-1],
                f'{name}: cannot open a display (Qt platform "xcb", -display "{display}"); '
                "check that the display is running and that you may use it (XAUTHORITY, xhost)")

    def test_one_line_and_status_1_where_the_display_does_not_answer(self):
        display = next(f":{n}" for n in range(4000, 5000)
                       if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        env = program_environment(QT_QPA_PLATFORM="xcb", DISPLAY=display)
        for name in PROGRAMS:
            result = run_program(name, [], env=env)
            self.assertEqual((result.returncode, result.stdout), (1, ""), name)
            # kelvane may first have said what became of the ports.
            last = result.stderr.splitlines()[-1]
            self.assertEqual(
                last, f'{name}: cannot open a display (Qt platform "xcb", DISPLAY="{display}"); '
                      "check that the display is running and that you may use it "
                      "(XAUTHORITY, xhost)")
            self.assertNotIn("Reinstalling", result.stderr)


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
