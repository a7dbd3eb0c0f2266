#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The programs the tests start never reach the session bus of whoever ran
the tests. Here that bus is a socket of the test's own, named in the
tests' environment; a program that knocked on it would be seen: on
offscreen Qt with a warning box up (the box's desktop notification), and
on X (where Qt itself looks for the bus).

    session_bus_test.py --sim KELVANE_SIM --kelvane KELVANE
"""

import argparse
import os
import signal
import socket
import sys
import tempfile
import unittest

from monitor_process import CPU_BOX, MONITOR_SHOWN, Program, start_xvfb

ARGS = None


class TheTestsSessionBus:
    """A socket where the tests' session bus would be: it takes
    connections and answers nothing, so a knock stays to be counted."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        path = os.path.join(self.folder.name, "bus")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(8)
        self.listener.setblocking(False)
        self.address = "unix:path=" + path

    def knocks(self):
        count = 0
        while True:
            try:
                connection, _ = self.listener.accept()
            except BlockingIOError:
                return count
            connection.close()
            count += 1

    def close(self):
        self.listener.close()
        self.folder.cleanup()


class ProgramsGetNoSessionBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = TheTestsSessionBus()
        cls.saved = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
        cls.xvfb, cls.display = start_xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()
        if cls.saved is None:
            del os.environ["DBUS_SESSION_BUS_ADDRESS"]
        else:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.saved
        cls.bus.close()

    def run_case(self, command, up, platform, **variables):
        program = Program(command, platform, **variables)
        try:
            shown = program.wait_for(up)
            status, _ = program.end_with(signal.SIGTERM) if shown else (None, 0)
        finally:
            program.kill()
        log = program.log.decode(errors="replace")
        # First: a program that knocked may then wait on the bus for good.
        self.assertEqual(self.bus.knocks(), 0, f"reached the tests' session bus:\n{log}")
        self.assertTrue(shown, f"never showed {up!r}:\n{log}")
        self.assertEqual(status, 0, log)

    def test_offscreen_with_a_warning_box_and_its_notification(self):
        self.run_case([ARGS.sim, "--speed=1000", "--lm78=30", "--lm75=70.5"], CPU_BOX, "offscreen")

    def test_on_x(self):
        for name, command in (("kelvane-sim", [ARGS.sim, "--speed=1000", "--lm75=70.5"]),
                              ("kelvane", [ARGS.kelvane])):
            with self.subTest(program=name):
                self.run_case(command, MONITOR_SHOWN, "xcb", DISPLAY=self.display)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--kelvane", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
