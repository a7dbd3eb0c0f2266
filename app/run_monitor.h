// SPDX-License-Identifier: MIT
#pragma once
// What both programs end with: the monitor's bus, started as soon as the
// road is chosen so that the start-up detection runs while the toolkit
// starts; then the monitor window on the ports they chose, with the
// program's resources, until the user closes it.

#include <memory>
#include <string>

#include "io/ports.h"

class CMonitorBus;     // monitor/monitor_bus.h
class CSettingsStore;  // monitor/settings_store.h
class CAutostart;      // monitor/autostart.h
class CTray;           // monitor/tray.h
struct MonitorBusDeleter {
    void operator()(CMonitorBus* bus) const;
};
using MonitorBus = std::unique_ptr<CMonitorBus, MonitorBusDeleter>;

// Starts the bus thread, and on it the start-up detection on `ports`
// (which must outlive the bus). Call it once the process's rights are
// dropped, since a thread made before would keep them.
MonitorBus StartMonitorBus(kelvane::io::PortBackend& ports);

// How the window runs.
struct MonitorOptions {
    // No box after the window shows when the road reached neither chip.
    bool quiet = false;
    // Where the window's settings are kept between runs; none: the
    // defaults, and nothing written.
    CSettingsStore* settings = nullptr;
    // Whether the desktop starts the program at login, switched from the
    // system menu; none: no such item.
    CAutostart* autostart = nullptr;
    // The icon in the desktop's tray; none: no icon (--no-tray).
    CTray* tray = nullptr;
    // Where each poll goes besides the window; empty: nowhere.
    std::string logFile = {};      // --log=FILE, CSV
    std::string textfileDir = {};  // --textfile=DIR, DIR/kelvane.prom
    // Names the program in the lines those write on stderr.
    std::string programName = "kelvane";
};

// Runs the application (its monitor window, which takes `bus` and its
// detection) with `ports` behind the monitor's polls; the bus is stopped and
// the ports are left before this returns, so nothing reaches them
// afterwards. Returns the exit status.
int RunMonitor(MonitorBus bus, kelvane::io::PortBackend& ports, int argc, char** argv,
               const MonitorOptions& options = {});
