#!/usr/bin/env python3
"""SIGTERM, SIGINT and SIGHUP end the built programs through the window's
own close path, with and without a warning box up, with status 0; and in
the middle of a transfer on the bus, within 300 ms.

The programs run on Qt's offscreen platform with their window log on
(kelvane.windows), which says when the monitor window and a warning box
have shown; kelvane-sim runs its clock a thousand times fast, so that its
first poll, and the warning box a hot LM75 brings, come at once. How long
each took from the signal to the end is printed; the test only waits for
it, with a generous deadline.

    signals_test.py --sim KELVANE_SIM --kelvane KELVANE [--end-within SECONDS]
"""

import argparse
import signal
import sys
import time
import unittest

from monitor_process import CPU_BOX, MONITOR_SHOWN, SIGNALS, Program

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
    parser.add_argument("--end-within", type=float, default=0.3,
                        help="seconds a program may take to end mid-transfer")
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    for line in END_TIMES:
        print(line)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
