// SPDX-License-Identifier: MIT
#include "app/run_monitor.h"

#include "app/monitor_app.h"
#include "monitor/monitor_bus.h"
#include "monitor/monitor_dlg.h"
#include "res/resources.h"
#include "winfw/framework.h"

// Starts the monitor's bus and runs the application on the chosen ports. RunMonitor must fill
// theApp before it calls AfxWinMain, since InitInstance hands those members to the window and the
// outputs. This deleter is defined where CMonitorBus is complete, so users of run_monitor.h need
// only the forward declaration.
void MonitorBusDeleter::operator()(CMonitorBus* bus) const { delete bus; }

MonitorBus StartMonitorBus(kelvane::io::PortBackend& ports) {
    return MonitorBus(new CMonitorBus(ports, BusMode::Thread, CMonitorDlg::StartupDetection()));
}

int RunMonitor(MonitorBus bus, kelvane::io::PortBackend& ports, int argc, char** argv,
               const MonitorOptions& options) {
    theApp.m_bQuiet = options.quiet ? TRUE : FALSE;
    theApp.m_pSettings = options.settings;
    theApp.m_pAutostart = options.autostart;
    theApp.m_pTray = options.tray;
    theApp.m_strLogFile = options.logFile;
    theApp.m_strTextfileDir = options.textfileDir;
    theApp.m_strProgramName = options.programName;
    // Declared before the bus is reset, so the ports stay in place until the bus is gone.
    const kelvane::io::ScopedPorts scopedPorts(ports);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    const int status = AfxWinMain(argc, argv);
    // The window stopped it as it went, unless it never came to be.
    bus.reset();
    return status;
}
