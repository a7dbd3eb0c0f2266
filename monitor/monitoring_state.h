// SPDX-License-Identifier: MIT
#pragma once
// What the start-up detection, the poll and the window's handlers share:
// one object for the whole process, one run's worth, `g_state`. Its fields
// keep their type hint (b flags of 0 or 1, n numbers); a new run starts
// from `g_state = {}`, so every field's start value is the initialiser
// written here.

#include "io/port_map.h"

// The LM75's write address byte.
inline constexpr int LM75_DEFAULT_ADDR =
    kelvane::io::port_map::WriteAddressByte(kelvane::io::port_map::kLm75Address);

struct MonitoringState {
    int bInitDone = 0;                  // the start-up detection has run
    int bLM78Found = 0;                 // the LM78 answered at start
    int bLM75Found = 0;                 // the LM75 answered at start
    int nSysTemp = 0;                   // last system reading: raw byte, or CHIP_NO_ANSWER
    int nCpuTemp = 0;                   // last CPU reading, likewise
    int nLM75Addr = LM75_DEFAULT_ADDR;  // the LM75's 8-bit bus address, never changed
    int bSysListOpen = 0;               // the system limit list is down (not closed up since)
    int bCpuListOpen = 0;               // the same for the CPU list
    int bSysBoxUp = 0;                  // the system warning box is on screen
    int bCpuBoxUp = 0;                  // the CPU warning box is on screen
    int nSysSnooze = 0;                 // 1 at the system box's OK, +1 per beep since; 0: may open
    int nCpuSnooze = 0;                 // the same for the CPU box
    int bSysAbsentShown = 0;            // the one refresh for a missing LM78 is done
    int bCpuAbsentShown = 0;            // the one refresh for a missing LM75 is done
};

extern MonitoringState g_state;
