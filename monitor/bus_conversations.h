// SPDX-License-Identifier: MIT
#pragma once
// What the window's conversations on the bus take and give back: the start-up
// detection's readings, and a tick's request and readings.

// The LM78's interface boxes ("ISA", "SMB bus") as they stood, each
// BST_CHECKED or not: which path a read of the chip takes.
struct Lm78Boxes {
    int nIsa;
    int nSmb;
};

// What the start-up detection read on the bus (startup.cpp), raw: whether
// a host answered the probe, and then each chip's byte or CHIP_NO_ANSWER.
struct DetectionReadings {
    int bHostAnswered = 0;
    int nSysTemp = 0;  // the LM78 over the ISA pair
    int nCpuTemp = 0;  // the LM75 over the SMBus
};

// What a tick asks of the bus (poll.cpp): the chips found at start, the
// LM78's path as the boxes stood at the tick, and the LM75's address.
struct PollRequest {
    int bReadLM78;
    int bReadLM75;
    Lm78Boxes lm78Boxes;
    int nLM75Addr;
};

// A tick's readings, raw bytes or CHIP_NO_ANSWER; 0 for a chip not read.
struct PollReadings {
    int nSysTemp = 0;
    int nCpuTemp = 0;
    int bSysOverIsa = 0;  // the LM78 was read over the ISA pair, not the SMBus
};
