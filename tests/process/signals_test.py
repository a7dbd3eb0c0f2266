#!/usr/bin/env python3
"""SIGTERM, SIGINT and SIGHUP end the built programs through the window's
own close path, with and without a warning box up, with status 0.

The programs run on Qt's offscreen platform with their window log on
(kelvane.windows), which says when the monitor window and a warning box
have shown; kelvane-sim runs its clock a thousand times fast, so that its
first poll, and the warning box a hot LM75 brings, come at once. How long
each took from the signal to the end is printed; the test only waits for
it, with a generous deadline.

    signals_test.py --sim KELVANE_SIM --kelvane KELVANE
"""

import argparse
import signal
import sys
import unittest

from monitor_process import CPU_BOX, MONITOR_SHOWN, SIGNALS, Program

ARGS = None
END_TIMES = []


class SignalsEndThePrograms(unittest.TestCase):
    def run_case(self, name, command, up, signo):
        program = Program(command)
        try:
            self.assertTrue(program.wait_for(up),
                            f"{name}: never showed {up!r}:\n{program.log.decode(errors='replace')}")
            status, seconds = program.end_with(signo)
        finally:
            program.kill()
        END_TIMES.append(f"{name}, {signal.Signals(signo).name}: ended in {seconds:.3f} s")
        log = program.log.decode(errors="replace")
        self.assertEqual(status, 0, f"{name}: {log}")
        self.assertIn(f"kelvane.windows: signal {int(signo)} closes the windows", log)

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


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--kelvane", required=True)
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    for line in END_TIMES:
        print(line)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
