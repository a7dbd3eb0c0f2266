#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A session bus that does not answer costs the start a bounded wait, not
the start itself: the built programs, on Xvfb (Qt's xcb platform, whose
accessibility bridge asks the session bus while the application is made),
given a bus that accepts the connection and then never authenticates it,
or authenticates it and never answers Hello. Each shows its window all the
same, says once that it goes on without the bus, and reads its bus no more;
and a signal ends such a start at any point, with status 0.

The fake buses are sockets served here. How long each start took is
printed; the test holds the start to a deadline far below the 25 s a bus
library waits for Hello, and the end after a signal to --end-within.

    silent_session_bus_test.py --sim KELVANE_SIM --kelvane KELVANE [--end-within SECONDS]
"""

import argparse
import os
import signal
import socket
import sys
import tempfile
import threading
import time
import unittest

from monitor_process import MONITOR_SHOWN, SIGNALS, Program, start_xvfb

ARGS = None
TIMES = []
# Far below libdbus's 25 s for Hello, far above the program's 1 s bound.
START_DEADLINE_SECONDS = 10
LEFT_OUT = "did not answer within 1000 ms"


class SilentBus:
    """A unix socket that accepts every connection and then, by `mode`,
    says nothing ("no-auth") or authenticates and never answers Hello
    ("no-hello"). It counts what each connection sent."""

    def __init__(self, mode):
        self.mode = mode
        self.directory = tempfile.mkdtemp(prefix="kelvane-bus-")
        os.chmod(self.directory, 0o755)
        self.path = os.path.join(self.directory, "bus")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        os.chmod(self.path, 0o777)
        if os.geteuid() == 0:
            # The bus of the user kelvane runs for (see start()).
            os.chown(self.path, 65534, 65534)
        self.listener.listen(16)
        self.connections = []
        self.accepted = 0
        threading.Thread(target=self.serve, daemon=True).start()

    @property
    def address(self):
        return f"unix:path={self.path}"

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.accepted += 1
            self.connections.append(connection)
            if self.mode == "no-hello":
                threading.Thread(target=self.authenticate, args=(connection,),
                                 daemon=True).start()

    @staticmethod
    def authenticate(connection):
        got = b""
        try:
            while b"\r\n" not in got:
                chunk = connection.recv(256)
                if not chunk:
                    return
                got += chunk
            connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            while connection.recv(4096):  # BEGIN, Hello: never answered
                pass
        except OSError:
            pass

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()
        os.unlink(self.path)
        os.rmdir(self.directory)


class ASilentSessionBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.display = start_xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def programs(self):
        return [("kelvane-sim", [ARGS.sim, "--speed=1000", "--lm78=30", "--lm75=30"]),
                ("kelvane", [ARGS.kelvane])]

    def start(self, command, bus):
        variables = {"DISPLAY": self.display, "DBUS_SESSION_BUS_ADDRESS": bus.address}
        if os.geteuid() == 0:
            # Run for a user, as under sudo: the window gives up root.
            variables.update(SUDO_UID="65534", SUDO_GID="65534")
        return Program(command, "xcb", **variables)

    def test_the_window_shows_after_at_most_the_bound(self):
        for name, command in self.programs():
            for mode in ("no-auth", "no-hello"):
                with self.subTest(program=name, bus=mode):
                    bus = SilentBus(mode)
                    started = time.monotonic()
                    program = self.start(command, bus)
                    try:
                        shown = program.wait_for(MONITOR_SHOWN)
                        seconds = time.monotonic() - started
                        status, _ = program.end_with(signal.SIGTERM)
                    finally:
                        program.kill()
                        bus.close()
                    log = program.log.decode(errors="replace")
                    TIMES.append(f"{name}, bus {mode}: window after {seconds:.3f} s")
                    self.assertTrue(shown, f"{name}: no window:\n{log}")
                    self.assertLess(seconds, START_DEADLINE_SECONDS, log)
                    self.assertEqual(status, 0, log)
                    self.assertEqual(log.count(LEFT_OUT), 1, log)
                    self.assertIn(f"{name}: the session bus ({bus.address}) {LEFT_OUT}", log)
                    # Asked once, within the bound; never again once left out.
                    self.assertEqual(bus.accepted, 1, log)

    def test_a_signal_ends_the_start_at_any_point(self):
        # As soon as main has its handler, while the bus is asked, and after.
        for name, command in self.programs():
            for delay in (0.0, 0.05, 0.4, 0.9, 1.3):
                for signo in SIGNALS:
                    with self.subTest(program=name, after=delay, signal=signo.name):
                        bus = SilentBus("no-auth")
                        program = self.start(command, bus)
                        try:
                            # From main's first line on: its handler is in place.
                            program.wait_until(
                                lambda: program.signal_set("SigCgt") & (1 << (int(signo) - 1)),
                                "caught the signal")
                            time.sleep(delay)
                            status, seconds = program.end_with(signo)
                        finally:
                            program.kill()
                            bus.close()
                        TIMES.append(f"{name}, {signo.name} {delay:.2f} s into the start: "
                                     f"ended in {seconds:.3f} s")
                        log = program.log.decode(errors="replace")
                        self.assertEqual(status, 0, log)
                        self.assertLessEqual(seconds, ARGS.end_within, log)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--kelvane", required=True)
    parser.add_argument("--end-within", type=float, default=0.3,
                        help="seconds a program may take to end after a signal")
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    for line in TIMES:
        print(line)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
