// SPDX-License-Identifier: MIT
// The settings kept between runs: put in force once the chips are found,
// and kept whenever the user changes one. Without a store the window
// starts from the defaults, as it always did, and keeps nothing.

#include <cstdlib>

#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"

void CMonitorDlg::ApplySavedSettings() {
    if (!m_pSettings) return;
    m_settings = m_pSettings->Load();
    m_lm78Choice = m_settings.lm78;
    m_strSysLimit.Format("%d", m_settings.nSysLimit);
    m_strCpuLimit.Format("%d", m_settings.nCpuLimit);
    m_btnAlarm.SetCheck(m_settings.bAlarm ? BST_CHECKED : BST_UNCHECKED);
    // The user's way to the LM78, once it was found; a chip that did not
    // answer keeps both boxes clear.
    if (g_state.bLM78Found && m_settings.lm78 != Lm78Choice::kAsFound) {
        const bool isa = m_settings.lm78 == Lm78Choice::kIsa;
        m_btnIsa.SetCheck(isa ? BST_CHECKED : BST_UNCHECKED);
        m_btnSmb78.SetCheck(isa ? BST_UNCHECKED : BST_CHECKED);
    }
}

void CMonitorDlg::SaveSettings() {
    if (!m_pSettings) return;
    MonitorSettings now = m_settings;
    now.nSysLimit = std::atoi(m_strSysLimit);
    now.nCpuLimit = std::atoi(m_strCpuLimit);
    now.bAlarm = m_btnAlarm.GetCheck() == BST_CHECKED;
    now.lm78 = m_lm78Choice;
    if (now == m_settings) return;
    m_settings = now;
    m_pSettings->Save(now);
}
