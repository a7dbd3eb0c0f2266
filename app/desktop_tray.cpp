// SPDX-License-Identifier: MIT
#include "app/desktop_tray.h"

#include <algorithm>

#include "winfw/framework.h"

namespace {

// Carries the tray menu's choices to the main window and the monitor's state to the icon. The
// callbacks given to icon_ post messages, so a command is handled later from the window's queue,
// and is dropped while there is no main window. Show goes the other way, through ViewOf, which
// depends on nothing but the state passed in.
void PostToMainWindow(TrayCommand command) {
    if (CWnd* main = AfxGetMainWnd()) PostMessage(main->m_hWnd, WM_TRAY_COMMAND, command, 0);
}

// "SYS 45 °C, limit 55 °C; 40 to 47 °C since start"
std::string Line(const char* name, const TrayReading& reading) {
    std::string line = name;
    if (reading.bRead) {
        line += " " + std::to_string(reading.nCelsius) + " °C, ";
        // Over the limit this reads "SYS 60 °C, above its 55 °C limit".
        line += reading.bOver ? "above its " : "limit ";
        line += std::to_string(reading.nLimit) + " °C" + (reading.bOver ? " limit" : "");
    } else {
        line += " N.A., limit " + std::to_string(reading.nLimit) + " °C";
    }
    // Does not depend on bRead, so a sensor that is N.A. now can still show its range.
    if (reading.bSeen) {
        line += "; " + std::to_string(reading.nLowest) + " to " + std::to_string(reading.nHighest) +
                " °C since start";
    }
    return line;
}

}  // namespace

CDesktopTray::CDesktopTray()
    : icon_({.showOrHide = [] { PostToMainWindow(kTrayShowOrHide); },
             .switchAlarm = [] { PostToMainWindow(kTraySwitchAlarm); },
             .quit = [] { PostToMainWindow(kTrayQuit); }}) {}

kelvane::desktop::TrayView CDesktopTray::ViewOf(const TrayState& state) {
    kelvane::desktop::TrayView view;
    // The hotter of the readings there are; a dash for none.
    if (state.sys.bRead || state.cpu.bRead) {
        // Starts from a reading that exists, so the nCelsius of a sensor that was not read never
        // enters the maximum.
        int hotter = state.sys.bRead ? state.sys.nCelsius : state.cpu.nCelsius;
        if (state.cpu.bRead) hotter = std::max(hotter, state.cpu.nCelsius);
        view.iconText = std::to_string(hotter);
    } else {
        view.iconText = "–";
    }
    // One sensor over its limit is enough, even when the icon's number is the other's.
    view.warning = state.sys.bOver || state.cpu.bOver;
    view.tooltip = "KELVANE\n" + Line("SYS", state.sys) + "\n" + Line("CPU", state.cpu);
    if (!state.bAlarm) view.tooltip += "\nAlarm off";
    view.alarm = state.bAlarm;
    view.windowShown = state.bWindowShown;
    return view;
}

void CDesktopTray::Show(const TrayState& state) { icon_.Show(ViewOf(state)); }
