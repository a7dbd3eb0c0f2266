#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The built programs and their settings files: each its own file under
XDG_CONFIG_HOME; a first start writes none; a value that cannot be used
gets one line on stderr naming the file and the key, and the file is left
as it is; --no-settings reads none and writes none.

    settings_test.py --sim KELVANE_SIM --kelvane KELVANE
"""

import argparse
import os
import signal
import sys
import tempfile
import unittest

from monitor_process import MONITOR_SHOWN, Program

ARGS = None
BAD = "[monitor]\nsys_limit=200\ncpu_limit=70\n"


def run_once(command, config_home):
    """Starts the program, waits for its window, ends it; its stderr."""
    program = Program(command, XDG_CONFIG_HOME=config_home)
    try:
        shown = program.wait_for(MONITOR_SHOWN)
        status, _ = program.end_with(signal.SIGTERM)
    finally:
        program.kill()
    log = program.log.decode(errors="replace")
    assert shown, log
    assert status == 0, log
    return log


def open_to_all(home):
    """As root, the tests run kelvane for nobody: the folder must be theirs to
    read and to write in (so that a write the program should not make would
    succeed, and be seen)."""
    os.chmod(home, 0o777)
    return home


def settings_lines(log):
    return [line for line in log.splitlines() if ".conf" in line]


class SettingsFiles(unittest.TestCase):
    def programs(self):
        return {"kelvane": [ARGS.kelvane, "--quiet"], "kelvane-sim": [ARGS.sim]}

    def test_a_first_start_writes_nothing(self):
        for name, command in self.programs().items():
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                home = open_to_all(scratch)
                log = run_once(command, home)
                self.assertEqual(settings_lines(log), [], log)
                self.assertEqual(os.listdir(home), [])

    def test_an_unusable_value_is_named_once_and_the_file_left(self):
        for name, command in self.programs().items():
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                home = open_to_all(scratch)
                path = os.path.join(home, "kelvane", name + ".conf")
                os.makedirs(os.path.dirname(path))
                os.chmod(os.path.dirname(path), 0o777)
                with open(path, "w") as f:
                    f.write(BAD)
                lines = settings_lines(run_once(command, home))
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(name + ": " + path + ": monitor/sys_limit"),
                                lines[0])
                with open(path) as f:
                    self.assertEqual(f.read(), BAD)

    def test_each_program_reads_its_own_file(self):
        for name, command in self.programs().items():
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                home = open_to_all(scratch)
                other = "kelvane-sim" if name == "kelvane" else "kelvane"
                path = os.path.join(home, "kelvane", other + ".conf")
                os.makedirs(os.path.dirname(path))
                os.chmod(os.path.dirname(path), 0o777)
                with open(path, "w") as f:
                    f.write(BAD)
                log = run_once(command, home)
                self.assertEqual(settings_lines(log), [], log)

    def test_no_settings_reads_none_and_writes_none(self):
        for name, command in self.programs().items():
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                home = open_to_all(scratch)
                path = os.path.join(home, "kelvane", name + ".conf")
                os.makedirs(os.path.dirname(path))
                os.chmod(os.path.dirname(path), 0o777)
                with open(path, "w") as f:
                    f.write(BAD)
                log = run_once(command + ["--no-settings"], home)
                self.assertEqual(settings_lines(log), [], log)
                with open(path) as f:
                    self.assertEqual(f.read(), BAD)
                self.assertEqual(os.listdir(os.path.dirname(path)), [name + ".conf"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--kelvane", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
