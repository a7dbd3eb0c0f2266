#pragma once
// A monitor window on a fresh run: program-start state, the program's
// resources, a port backend, and the bell and warning boxes recorded
// instead of shown. Ticks are delivered directly as WM_TIMER.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/ports.h"
#include "monitor/monitor_dlg.h"
#include "winfw/hooks.h"
#include "winfw/resources.h"

namespace kelvane::testing {

class MonitorHarness {
public:
    explicit MonitorHarness(io::PortBackend& ports);
    ~MonitorHarness();
    MonitorHarness(const MonitorHarness&) = delete;
    MonitorHarness& operator=(const MonitorHarness&) = delete;

    // Builds and initialises the window (the first exchange finds the chips).
    CMonitorDlg& Open();
    CMonitorDlg& dlg() { return *dlg_; }

    void Tick(UINT id = IDT_POLL);
    // What the controls show now.
    CString ControlText(int id);
    int Check(int id);

    // Each warning box shown, in order; `onBox` runs while it is "up" (it
    // may deliver nested ticks) and its result is the box's result.
    std::vector<std::string> boxes;
    std::function<int(const char* text)> onBox;
    int beeps = 0;

private:
    io::ScopedPorts ports_;
    winfw::ScopedResourceModule resources_;
    std::unique_ptr<CMonitorDlg> dlg_;
};

}  // namespace kelvane::testing
