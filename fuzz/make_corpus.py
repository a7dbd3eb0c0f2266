#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzer's seed corpus (fuzz/corpus/). Each seed is the bus's
bytes from the front and the user's actions read from the far end, after
the last byte that says where the bus work runs, as kelvane_monitor_fuzzer
takes them; run it again after changing a seed."""

import pathlib

# Actions: the low three bits say what; with a list down, a list action's
# upper bits pick the entry (0 is "30"); with none down, BESIDE types one of
# the fuzzer's texts (bits 4 to 6, an index into TYPED) into a limit's field
# (bit 3: the CPU's), then presses Enter (bit 7) or Tab.
TICK, ISA, SMB, ALARM, SYS_LIST, CPU_LIST, BESIDE = range(7)
ESCAPE = CPU_LIST  # with a list down


def choose(entry):
    return SYS_LIST + 8 * entry


TYPED = ["30", "95", "72", "29", "96", "70abc", "", "1e3"]  # as fuzzed_user.cpp has them


def type_into(cpu, text, enter=False):
    return BESIDE + 8 * cpu + 16 * TYPED.index(text) + 128 * enter


# Bus: the probe's status read, the LM78's ISA read, and each SMBus read as
# the wait for idle, the transfer's wait (done bit, then idle) and data 0.
def smbus_read(byte, before=(0x00,), during=(0x02, 0x00)):
    return [*before, *during, byte]


def start(lm78=40, lm75=45, probe=0x00):
    return [probe, lm78, *smbus_read(lm75)]


def ticks(pairs):
    return [b for lm78, lm75 in pairs for b in smbus_read(lm78) + smbus_read(lm75)]


SEEDS = {
    "quiet_board": (start() + ticks([(41, 46), (42, 47), (43, 48)]), [TICK] * 4),
    "hot_board": (start(70, 80) + ticks([(71, 81)] * 6),
                  [TICK, TICK, TICK, TICK, TICK, TICK]),
    "host_gone": ([0xFF] * 8, [TICK, ISA, TICK, SMB, TICK, ALARM, TICK]),
    "below_zero": (start(0xF6, 0xFB) + ticks([(0x80, 0xFE), (0xFF, 0x81), (0x7F, 0x01)]),
                   [TICK] * 4),
    "busy_and_errors": ([0x01, 30]
                        + smbus_read(52, before=(0x01, 0x01, 0x00), during=(0x03, 0x04, 0x00))
                        + smbus_read(40, before=(0x08, 0x00), during=(0x01, 0x01, 0x02, 0x00))
                        + smbus_read(45, during=(0x10, 0x00)),
                        [TICK, TICK, TICK]),
    "lists_and_clicks": (start() + ticks([(60, 70)] * 8),
                         [SYS_LIST, TICK, choose(8), TICK, CPU_LIST, ESCAPE, TICK,
                          SYS_LIST, BESIDE, TICK, ISA, TICK, SMB, TICK, ALARM, TICK,
                          type_into(0, "72"), TICK, type_into(1, "70abc", enter=True), TICK,
                          type_into(1, "30", enter=True), TICK]),
    "isa_path": (start() + [50] + smbus_read(55) + [51] + smbus_read(56),
                 [ISA, TICK, TICK, SMB, TICK]),
}

# The input's last byte, read before the actions: odd runs the bus work on
# the bus thread, even inline. Each seed is written for both.
INLINE, THREAD = 0, 1

corpus = pathlib.Path(__file__).resolve().parent / "corpus"
corpus.mkdir(exist_ok=True)
for name, (bus, actions) in SEEDS.items():
    for suffix, where in (("", INLINE), ("_thread", THREAD)):
        (corpus / (name + suffix)).write_bytes(bytes(bus + actions[::-1] + [where]))
