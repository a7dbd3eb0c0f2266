#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""SIGTERM, SIGINT and SIGHUP end the built programs through the window's
own close path, with and without a warning box up, with status 0; and in
the middle of a transfer on the bus, within 300 ms.

The programs run on Qt's offscreen platform with their window log on
(kelvane.windows), which says when the monitor window and a warning box
have shown; kelvane-sim runs its clock a thousand times fast, so that its
first poll, and the warning box a hot LM75 brings, come at once. How long
each took from the signal to the end is printed; the test only waits for
it, with a generous deadline.

A signal that comes before any window exists, from the first line of
main on, ends the program there and then, with status 0: however long
the toolkit's start would wait. Those cases hold the program inside the
toolkit's start on a display that takes its connection and answers
nothing; without a signal, a display that hangs up ends it with status 1
and a line.

    signals_test.py --sim KELVANE_SIM --kelvane KELVANE [--end-within SECONDS]
"""

import argparse
import os
import signal
import socket
import sys
import tempfile
import time
import unittest

from monitor_process import (CPU_BOX, DEADLINE_SECONDS, MONITOR_SHOWN, SIGNALS, Program,
                             start_xvfb)

ARGS = None
END_TIMES = []


class SignalsEndThePrograms(unittest.TestCase):
    def run_case(self, name, command, up, signo, settle=0.0, within=None):
        program = Program(command)
        try:
            self.assertTrue(program.wait_for(up),
                            f"{name}: never showed {up!r}:\n{program.log.decode(errors='replace')}")
            time.sleep(settle)
            status, seconds = program.end_with(signo)
        finally:
            program.kill()
        END_TIMES.append(f"{name}, {signal.Signals(signo).name}: ended in {seconds:.3f} s")
        log = program.log.decode(errors="replace")
        self.assertEqual(status, 0, f"{name}: {log}")
        self.assertIn(f"kelvane.windows: signal {int(signo)} closes the windows", log)
        if within is not None:
            self.assertLessEqual(seconds, within, f"{name}: took {seconds:.3f} s to end")

    def test_kelvane_sim_without_a_box(self):
        for signo in SIGNALS:
            with self.subTest(signal=signo.name):
                self.run_case("kelvane-sim, no box",
                              [ARGS.sim, "--speed=1000", "--lm78=30", "--lm75=30"],
                              MONITOR_SHOWN, signo)

    def test_kelvane_sim_with_a_warning_box_up(self):
        for signo in SIGNALS:
            with self.subTest(signal=signo.name):
                self.run_case("kelvane-sim, box up",
                              [ARGS.sim, "--speed=1000", "--lm78=30", "--lm75=70.5"],
                              CPU_BOX, signo)

    def test_kelvane_without_a_box(self):
        # No port access here: both readings N.A., no box.
        for signo in SIGNALS:
            with self.subTest(signal=signo.name):
                self.run_case("kelvane, no box", [ARGS.kelvane], MONITOR_SHOWN, signo)

    def test_kelvane_sim_mid_transfer_ends_within_300_ms(self):
        # A host stuck busy at twice the speed: the first poll comes 1.5 s
        # after the window shows and reads the LM78 (the LM75 was not found
        # behind the stuck host) in two status waits, whose bound stays real
        # time: 250 ms each, with 50 ms of sleeps between. A signal 1.6 s in
        # comes during the first wait; the rest of the read would take
        # another half second.
        for signo in SIGNALS:
            with self.subTest(signal=signo.name):
                self.run_case("kelvane-sim, mid-transfer",
                              [ARGS.sim, "--speed=2", "--stuck-busy"],
                              MONITOR_SHOWN, signo, settle=1.6, within=ARGS.end_within)


def bit(signo):
    return 1 << (int(signo) - 1)


class HeldDisplay:
    """An X display that takes a program's connection and holds it: the
    program waits inside the toolkit's start, before it has any window,
    until the connection is hung up."""

    def __init__(self):
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        self.number = next(n for n in range(5000, 6000)
                           if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        self.path = f"/tmp/.X11-unix/X{self.number}"
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        os.chmod(self.path, 0o777)  # as an X server's: any user may connect
        self.listener.listen(4)
        self.listener.settimeout(DEADLINE_SECONDS)

    def close(self):
        self.listener.close()
        os.unlink(self.path)

    def take(self):
        connection, _ = self.listener.accept()
        return connection


class SignalsBeforeTheWindow(unittest.TestCase):
    """A signal that comes while the program is still starting, before it
    has a window: it ends the program at once, with status 0."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.display = start_xvfb()
        cls.held = HeldDisplay()
        # On X, Qt talks to D-Bus, whose library keeps a buffer to the end;
        # a sanitizer build's leak check would count it against the program.
        cls.suppressions = tempfile.NamedTemporaryFile("w", suffix=".supp")
        cls.suppressions.write("leak:libdbus-1.so\n")
        cls.suppressions.flush()

    @classmethod
    def tearDownClass(cls):
        cls.suppressions.close()
        cls.held.close()
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def programs(self):
        return [("kelvane-sim", [ARGS.sim, "--speed=1000", "--lm78=30", "--lm75=30"]),
                ("kelvane", [ARGS.kelvane])]

    def run_held(self, command):
        # The relay passes bytes, not descriptors: no shared-memory images.
        return Program(command, "xcb", DISPLAY=f":{self.held.number}", QT_XCB_NO_MITSHM="1",
                       LSAN_OPTIONS=f"suppressions={self.suppressions.name}:print_suppressions=0")

    def test_a_signal_in_the_toolkits_start_ends_it_at_once_with_status_0(self):
        for name, command in self.programs():
            for signo in SIGNALS:
                with self.subTest(program=name, signal=signo.name):
                    program = self.run_held(command)
                    connection = self.held.take()
                    try:
                        # Inside the toolkit's start, so the handler came before.
                        self.assertTrue(program.signal_set("SigCgt") & bit(signo),
                                        "the signal is not caught")
                        status, seconds = program.end_with(signo)
                    finally:
                        connection.close()
                        program.kill()
                    END_TIMES.append(f"{name}, {signo.name} in the toolkit's start: "
                                     f"ended in {seconds:.3f} s")
                    log = program.log.decode(errors="replace")
                    self.assertEqual(status, 0, f"{name}: {log}")
                    self.assertNotIn(MONITOR_SHOWN, log)
                    self.assertLessEqual(seconds, ARGS.end_within, f"{name}: {log}")

    def test_a_program_that_ends_before_its_window_ends_with_status_1_and_a_line(self):
        # Hung up, the display fails the toolkit's start: status 1 and a line.
        for name, command in self.programs():
            with self.subTest(program=name):
                program = self.run_held(command)
                connection = self.held.take()
                # Else a hang-up before its first write would end it
                # by SIGPIPE, without a word.
                self.assertTrue(program.signal_set("SigIgn") & bit(signal.SIGPIPE),
                                f"{name} does not ignore SIGPIPE")
                try:
                    connection.close()
                    _, rest = program.process.communicate(timeout=DEADLINE_SECONDS)
                finally:
                    program.kill()
                log = (program.log + rest).decode(errors="replace")
                self.assertEqual(program.process.returncode, 1, log)
                self.assertIn(f"{name}: cannot open a display", log)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--kelvane", required=True)
    parser.add_argument("--end-within", type=float, default=0.3,
                        help="seconds a program may take to end mid-transfer")
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    for line in END_TIMES:
        print(line)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
