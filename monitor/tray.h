// SPDX-License-Identifier: MIT
#pragma once
// The monitor in the desktop's tray: what it shows after each poll, and
// the commands its menu sends back to the window. The program chooses the
// tray (Qt's system tray icon) or none (--no-tray).

#include "winfw/win_types.h"

// One reading as the tray shows it.
struct TrayReading {
    bool bRead = false;  // a reading this poll (else "N.A.")
    int nCelsius = 0;
    int nLimit = 0;
    bool bOver = false;  // above its limit
    bool bSeen = false;  // any reading since start, for the next two
    int nLowest = 0;
    int nHighest = 0;
};

struct TrayState {
    TrayReading sys;
    TrayReading cpu;
    bool bAlarm = true;
    bool bWindowShown = true;
};

class CTray {
public:
    virtual ~CTray() = default;
    virtual void Show(const TrayState& state) = 0;
};

// Posted to the monitor window by the tray, wParam one of the commands below.
inline constexpr UINT WM_TRAY_COMMAND = WM_APP + 3;
enum TrayCommand : unsigned {
    kTrayShowOrHide = 1,  // also a click on the icon
    kTraySwitchAlarm = 2,
    kTrayQuit = 3,
    kTrayRefresh = 4,  // shows the state anew, nothing more
};
