// SPDX-License-Identifier: MIT
// Built only by the probe test, which expects it not to build: the window
// library's suite cannot see the monitor.
#include "monitor/monitor_dlg.h"
#include "winfw/framework.h"

int main() { return sizeof(CMonitorDlg) > 0 ? 0 : 1; }
