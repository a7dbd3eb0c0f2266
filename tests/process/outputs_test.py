# SPDX-License-Identifier: MIT
"""kelvane-sim run as a process with --log and --textfile: the CSV log
gets a header and one line per poll, a lost sensor an empty field; the
textfile is sound to promtool and gone once the program ends; a log that
cannot be opened is one line on stderr and the monitor goes on; and a
node exporter on a loopback port serves the textfile's metrics.

Usage: outputs_test.py --sim PATH [--promtool PATH] [--node-exporter PATH]
(an empty path skips that part)."""

import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import monitor_process  # noqa: E402

ARGS = None
ISO_TIME = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d"


def wait_until(condition, what, seconds=monitor_process.DEADLINE_SECONDS):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"never {what}")
        time.sleep(0.01)


def lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def start_sim(*options):
    # The program gets no session bus (monitor_process sees to it).
    return monitor_process.Program(
        [ARGS.sim, "--speed=1000", "--lm78=41", "--no-lm75", *options])


class Outputs(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="kelvane-outputs-")
        self.dir = self.scratch.name
        self.addCleanup(self.scratch.cleanup)

    def test_log_and_textfile_follow_the_polls_and_the_textfile_goes_with_the_program(self):
        log = os.path.join(self.dir, "kelvane.csv")
        textfiles = os.path.join(self.dir, "textfiles")
        os.mkdir(textfiles)
        prom = os.path.join(textfiles, "kelvane.prom")
        program = start_sim(f"--log={log}", f"--textfile={textfiles}")
        self.addCleanup(program.kill)
        self.assertTrue(program.wait_for(monitor_process.MONITOR_SHOWN), program.log)
        wait_until(lambda: len(lines(log)) >= 6, "five polls in the log")
        wait_until(lambda: os.path.exists(prom), "a textfile")
        with open(prom) as f:
            metrics = f.read()
        status, _ = program.end_with(signal.SIGTERM)
        self.assertEqual(status, 0, program.log)
        self.assertNotIn(b"--log", program.log)
        self.assertNotIn(b"--textfile", program.log)

        written = lines(log)
        self.assertEqual(written[0], "time,system_celsius,cpu_celsius,system_limit_celsius,"
                                     "cpu_limit_celsius,system_over_limit,cpu_over_limit,"
                                     "system_source,cpu_source")
        for line in written[1:]:
            # The LM75 is missing: its reading is empty, never 0.
            self.assertRegex(line, f"^{ISO_TIME},41,,55,65,0,0,LM78,LM75$")
        self.assertEqual(written.count(written[0]), 1, "one header")

        self.assertIn('kelvane_temperature_celsius{sensor="system",source="LM78"} 41\n', metrics)
        self.assertNotIn('kelvane_temperature_celsius{sensor="cpu"', metrics)
        self.assertIn('kelvane_sensor_up{sensor="cpu"} 0\n', metrics)
        if not ARGS.promtool and os.environ.get("KELVANE_REQUIRE_PROMTOOL"):
            self.fail("promtool was not found when the build was configured")
        if ARGS.promtool:
            checked = subprocess.run([ARGS.promtool, "check", "metrics"], input=metrics,
                                     capture_output=True, text=True, timeout=60)
            self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        # The monitor gone, nothing claims it is still reading; no temporary file is left.
        self.assertEqual(os.listdir(textfiles), [])

    def test_log_that_cannot_be_opened_is_one_line_and_the_monitor_goes_on(self):
        log = os.path.join(self.dir, "missing", "kelvane.csv")
        textfile = os.path.join(self.dir, "textfiles")
        os.mkdir(textfile)
        program = start_sim(f"--log={log}", f"--textfile={textfile}")
        self.addCleanup(program.kill)
        self.assertTrue(program.wait_for(monitor_process.MONITOR_SHOWN), program.log)
        # Polls go on, and reach the textfile, while the log fails at each.
        prom = os.path.join(textfile, "kelvane.prom")
        wait_until(lambda: os.path.exists(prom), "a textfile")
        first = os.stat(prom).st_ino
        wait_until(lambda: os.stat(prom).st_ino != first, "a second poll")
        status, _ = program.end_with(signal.SIGTERM)
        self.assertEqual(status, 0)
        said = [line for line in program.log.decode().splitlines() if "--log" in line]
        self.assertEqual(said, [f"kelvane-sim: --log: cannot open {log}: No such file or "
                                "directory; the monitor goes on without the log and tries again "
                                "at each poll (check the path and its permissions)"])

    def test_node_exporter_serves_the_textfile(self):
        if not ARGS.node_exporter and os.environ.get("KELVANE_REQUIRE_PROMTOOL"):
            self.fail("prometheus-node-exporter was not found when the build was configured")
        if not ARGS.node_exporter:
            self.skipTest("no prometheus-node-exporter (scripts/install-deps.sh installs it)")
        textfiles = os.path.join(self.dir, "textfiles")
        os.mkdir(textfiles)
        program = start_sim(f"--textfile={textfiles}")
        self.addCleanup(program.kill)
        self.assertTrue(program.wait_for(monitor_process.MONITOR_SHOWN), program.log)
        wait_until(lambda: os.path.exists(os.path.join(textfiles, "kelvane.prom")), "a textfile")

        with socket.socket() as probe:  # a free loopback port
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        exporter = subprocess.Popen(
            [ARGS.node_exporter, f"--web.listen-address=127.0.0.1:{port}",
             "--collector.disable-defaults", "--collector.textfile",
             f"--collector.textfile.directory={textfiles}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(lambda: (exporter.kill(), exporter.communicate()))

        def scrape():
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=5) as r:
                    return r.read().decode()
            except OSError:
                return ""
        wait_until(lambda: "kelvane_" in scrape(), "a scrape with kelvane's metrics")
        served = scrape()
        for wanted in ['kelvane_temperature_celsius{sensor="system",source="LM78"} 41',
                       'kelvane_sensor_up{sensor="cpu"} 0',
                       'kelvane_limit_celsius{sensor="cpu"} 65',
                       'kelvane_over_limit{sensor="system"} 0']:
            self.assertIn(wanted, served)
        # The collector read the file without an error.
        self.assertRegex(served, r"(?m)^node_textfile_scrape_error 0$")
        if os.environ.get("KELVANE_SHOW_SCRAPE"):
            print("\n".join(l for l in served.splitlines() if "kelvane" in l or
                            l.startswith("node_textfile")), file=sys.stderr)
        program.end_with(signal.SIGTERM)
        # With the monitor gone, the next scrape has none of its metrics.
        wait_until(lambda: "kelvane_" not in scrape() and scrape(), "a scrape without them",
                   seconds=10)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--promtool", default="")
    parser.add_argument("--node-exporter", default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
