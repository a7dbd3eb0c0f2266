#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The monitor window's names on a real X server (Xvfb), as task bars read
them with xprop: WM_CLASS and the icon name match the program's desktop
entry, and the window carries its icon, in all four sizes.

    window_names_test.py --entries DIR PROGRAM...
"""

import argparse
import os
import re
import subprocess
import sys
import time
import unittest

from monitor_process import program_environment, start_xvfb

ARGS = None
MONITOR_TITLE = "Quillon Technology CO., LTD."
DEADLINE_SECONDS = 30  # for the window to show, not a timing of the program's


def desktop_entry(name):
    values = {}
    with open(os.path.join(ARGS.entries, name + ".desktop")) as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                values[key] = value
    return values


class WindowNames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.display = start_xvfb()
        cls.env = program_environment(DISPLAY=cls.display, QT_QPA_PLATFORM="xcb")

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()

    def monitor_window(self, program):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while time.monotonic() < deadline:
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env,
                                  capture_output=True, text=True).stdout
            for line in tree.splitlines():
                if MONITOR_TITLE in line:
                    return line.split()[0]
            self.assertIsNone(program.poll(), "the program ended before its window showed")
            time.sleep(0.1)
        self.fail("no monitor window")

    def properties(self, window):
        # The window can be listed before the toolkit has set all of its
        # properties; wait for the last of them, the icon.
        deadline = time.monotonic() + DEADLINE_SECONDS
        while True:
            props = subprocess.run(["xprop", "-id", window], env=self.env, capture_output=True,
                                   text=True).stdout
            if "_NET_WM_ICON(CARDINAL)" in props and "_NET_WM_ICON_NAME" in props:
                return props
            if time.monotonic() > deadline:
                return props
            time.sleep(0.1)

    def test_names_match_the_desktop_entry(self):
        for path in ARGS.programs:
            name = os.path.basename(path)
            with self.subTest(program=name):
                entry = desktop_entry(name)
                program = subprocess.Popen([path], env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                try:
                    props = self.properties(self.monitor_window(program))
                finally:
                    program.terminate()
                    program.wait()
                wm_class = re.search(r'^WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', props, re.M)
                self.assertIsNotNone(wm_class, props)
                self.assertEqual(wm_class.groups(), (name, entry["StartupWMClass"]))
                # The icon name is the desktop-file name, which for the
                # monitor is its entry's icon too.
                self.assertRegex(props, rf'(?m)^_NET_WM_ICON_NAME\(UTF8_STRING\) = "{name}"$')
                if name == "kelvane":
                    self.assertEqual(entry["Icon"], name)
                # Every image of the program's icon, for task bars and switchers.
                sizes = re.findall(r"Icon \((\d+) x (\d+)\):", props)
                self.assertEqual(sorted(int(w) for w, h in sizes if w == h), [16, 32, 48, 64])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--entries", required=True)
    parser.add_argument("programs", nargs="+")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
