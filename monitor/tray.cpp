// SPDX-License-Identifier: MIT
// The monitor in the desktop's tray: each poll's readings go to the icon,
// and the icon's menu (show or hide the window, Alarm, quit) comes back
// as commands posted to the window.

#include <cstdlib>

#include "monitor/monitor_dlg.h"

void CMonitorDlg::UpdateTray() {
    if (!m_pTray) return;
    TrayState state;
    state.sys = m_traySys;
    state.cpu = m_trayCpu;
    // A limit changed since the last poll shows at once.
    state.sys.nLimit = std::atoi(m_strSysLimit);
    state.cpu.nLimit = std::atoi(m_strCpuLimit);
    state.bAlarm = m_btnAlarm.GetCheck() == BST_CHECKED;
    state.bWindowShown = IsWindowVisible();
    m_pTray->Show(state);
}

void CMonitorDlg::OnTrayCommand(UINT nCommand) {
    switch (nCommand) {
        case kTrayShowOrHide:
            ShowWindow(IsWindowVisible() ? SW_HIDE : SW_SHOW);
            break;
        case kTraySwitchAlarm:
            m_btnAlarm.SetCheck(m_btnAlarm.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            SaveSettings();
            break;
        case kTrayRefresh:
            break;
        case kTrayQuit:
            // As Close on the window: the program ends.
            SendMessage(WM_SYSCOMMAND, SC_CLOSE);
            return;
        default:
            return;
    }
    UpdateTray();
}
