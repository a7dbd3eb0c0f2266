# SPDX-License-Identifier: MIT
"""A built program run as a user's desktop would run it, on Qt's offscreen
platform with its window log on (kelvane.windows): it says when the
monitor window and a warning box have shown."""

import os
import selectors
import signal
import subprocess
import time

DEADLINE_SECONDS = 30  # to start, or to end: a bound for a slow build, not a timing
MONITOR_SHOWN = 'kelvane.windows: shown "Quillon Technology CO., LTD."'
CPU_BOX = 'kelvane.windows: message box "The CPU is overheating!"'
SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
# A session bus address that points nowhere: the bus library then fails at
# once, where with no address at all it would launch a bus through
# dbus-launch, which opens a second connection to the program's display.
NO_SESSION_BUS = "unix:path=/nonexistent/kelvane-tests-have-no-session-bus"
# What ties a program to the desktop that ran the tests.
DESKTOP_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                     "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE", "AT_SPI_BUS_ADDRESS")


def default_signals():
    # As from a desktop or an interactive shell, whatever ran the tests.
    for signo in SIGNALS:
        signal.signal(signo, signal.SIG_DFL)


def program_environment(**variables):
    """The environment to start a program in: the tests' own, without the
    desktop's display and session bus (the program gets none), plus
    `variables`, which may give it a display or a bus of its own."""
    env = {k: v for k, v in os.environ.items() if k not in DESKTOP_VARIABLES}
    env.update(DBUS_SESSION_BUS_ADDRESS=NO_SESSION_BUS)
    if os.geteuid() == 0:
        # kelvane runs no window as root: started by root, it is for a user,
        # as under sudo, and its runtime directory is not root's.
        env.update(SUDO_UID="65534", SUDO_GID="65534")
        env.pop("XDG_RUNTIME_DIR", None)
        env.pop("XAUTHORITY", None)
    env.update(variables)
    return env


class Program:
    def __init__(self, command, platform_variable="offscreen", **variables):
        """`platform_variable`: QT_QPA_PLATFORM, or None to leave it unset;
        `variables`: more of the environment (DISPLAY=...)."""
        env = program_environment(QT_LOGGING_RULES="kelvane.windows.debug=true", **variables)
        if platform_variable:
            env.update(QT_QPA_PLATFORM=platform_variable)
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        preexec_fn=default_signals)
        self.log = b""

    def wait_for(self, line):
        """Reads the log until a line says `line`; False if the program ended first."""
        wanted = line.encode()
        deadline = time.monotonic() + DEADLINE_SECONDS
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stderr, selectors.EVENT_READ)
            while wanted not in self.log:
                left = deadline - time.monotonic()
                if left <= 0 or not selector.select(left):
                    return False
                chunk = os.read(self.process.stderr.fileno(), 65536)
                if not chunk:
                    return False
                self.log += chunk
        return True

    def signal_set(self, field):
        """A signal mask of /proc/PID/status (SigCgt: caught, SigPnd: pending)."""
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1], 16)
        return 0

    def wait_until(self, condition, what):
        """Spins (yielding) until condition() holds; fails past the deadline."""
        deadline = time.monotonic() + DEADLINE_SECONDS
        while True:
            try:
                if condition():
                    return
            except FileNotFoundError:  # /proc/PID: the program has ended
                pass
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError(f"never {what}")
            os.sched_yield()

    def end_with(self, signo):
        """Sends the signal; the exit status and the seconds it took to end."""
        sent = time.monotonic()
        self.process.send_signal(signo)
        _, rest = self.process.communicate(timeout=DEADLINE_SECONDS)
        self.log += rest
        return self.process.returncode, time.monotonic() - sent

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


def start_xvfb():
    """An Xvfb of its own (it chooses a free display): the server and ":N"."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number
