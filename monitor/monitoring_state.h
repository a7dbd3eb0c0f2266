#pragma once
// What the start-up detection, the poll and the window's handlers share:
// process-wide, one per run, 0 at start except the LM75's address.

extern int g_bInitDone;        // the start-up detection has run
extern int g_bLM78Found;       // the LM78 answered at start
extern int g_bLM75Found;       // the LM75 answered at start
extern int g_nSysTemp;         // last system reading (raw byte, 255 taken as 0)
extern int g_nCpuTemp;         // last CPU reading
extern int g_nLM75Addr;        // the LM75's 8-bit bus address (0x98)
extern int g_bSysListOpen;     // the system limit list dropped down, no choice since
extern int g_bCpuListOpen;     // the same for the CPU list
extern int g_bSysBoxUp;        // the system warning box is on screen
extern int g_bCpuBoxUp;        // the CPU warning box is on screen
extern int g_nSysSnooze;       // ticks since the system box was acknowledged (0: may open)
extern int g_nCpuSnooze;       // the same for the CPU box
extern int g_bSysAbsentShown;  // the one refresh for a missing LM78 is done
extern int g_bCpuAbsentShown;  // the one refresh for a missing LM75 is done

inline constexpr int LM75_DEFAULT_ADDR = 0x98;  // slave 0x4C, write

// Puts every field back as the program starts; a new run in tests.
void ResetMonitoringState();
