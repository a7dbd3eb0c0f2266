// What the user's input does: the interface pair, the limit lists, the
// system menu's About entry and the minimised window's icon.

#include "monitor/about_dlg.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"

// The pair always ends with exactly one box checked: a click on the
// unchecked box moves the selection to it, on the checked one to the other.
void CMonitorDlg::OnLm78Isa() {
    const bool isa = m_btnIsa.GetCheck() == BST_CHECKED;
    m_btnIsa.SetCheck(isa ? BST_CHECKED : BST_UNCHECKED);
    m_btnSmb78.SetCheck(isa ? BST_UNCHECKED : BST_CHECKED);
}

void CMonitorDlg::OnLm78Smb() {
    const bool smb = m_btnSmb78.GetCheck() == BST_CHECKED;
    m_btnIsa.SetCheck(smb ? BST_UNCHECKED : BST_CHECKED);
    m_btnSmb78.SetCheck(smb ? BST_CHECKED : BST_UNCHECKED);
}

// Typed text never becomes a limit; the next refresh puts the limit back.
void CMonitorDlg::OnEditchangeCpuLimit() {}
void CMonitorDlg::OnEditchangeSysLimit() {}
void CMonitorDlg::OnKillfocusCpuLimit() {}
void CMonitorDlg::OnKillfocusSysLimit() {}

// While a list is down the poll stops refreshing, so the list keeps its
// state. Once it has closed, with a choice or without, that reason is gone:
// the next tick refreshes again, so no reading stays stale on screen.
void CMonitorDlg::OnDropdownCpuLimit() { g_state.bCpuListOpen = 1; }
void CMonitorDlg::OnDropdownSysLimit() { g_state.bSysListOpen = 1; }
void CMonitorDlg::OnCloseupCpuLimit() { g_state.bCpuListOpen = 0; }
void CMonitorDlg::OnCloseupSysLimit() { g_state.bSysListOpen = 0; }

void CMonitorDlg::OnSelendokCpuLimit() {
    g_state.bCpuListOpen = 0;
    const int index = m_cboCpuLimit.GetCurSel();
    if (index != CB_ERR) m_cboCpuLimit.GetLBText(index, m_strCpuLimit);
}

void CMonitorDlg::OnSelendokSysLimit() {
    g_state.bSysListOpen = 0;
    const int index = m_cboSysLimit.GetCurSel();
    if (index != CB_ERR) m_cboSysLimit.GetLBText(index, m_strSysLimit);
}

void CMonitorDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CMonitorDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CMonitorDlg::OnQueryDragIcon() { return m_hIcon; }
