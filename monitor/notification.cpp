// SPDX-License-Identifier: MIT
// What the desktop's notification area shows when a warning box opens: the
// box's own text, and what the box does not say, the reading and the
// limit, so that a glance at the notification tells how hot it is.

#include "monitor/monitor_dlg.h"

void CMonitorDlg::NotifyOverheating(BOOL bSystem, const CString& limitText, int celsius,
                                    const char* warning) {
    const char* sensor = bSystem ? "System" : "CPU";
    CString body;
    body.Format("%s %d °C, above the %s °C limit", sensor, celsius, limitText.c_str());
    NotifyDesktop(warning, body, m_hIcon);
    (bSystem ? m_bSysNotified : m_bCpuNotified) = TRUE;
}

void CMonitorDlg::WithdrawOverheating(BOOL& notified, const char* warning) {
    if (!notified) return;
    notified = FALSE;
    WithdrawDesktopNotification(warning);
}
