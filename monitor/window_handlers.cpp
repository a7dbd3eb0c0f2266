// SPDX-License-Identifier: MIT
// What the user's input does: the interface pair, the limit lists and the
// limits typed into them, Enter, the system menu's History and About entries and the
// minimised window's icon.

#include "monitor/about_dlg.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "winfw/history_window.h"

// The pair always ends with exactly one box checked: a click on the
// unchecked box moves the selection to it, on the checked one to the other.
void CMonitorDlg::OnLm78Isa() {
    const bool isa = m_btnIsa.GetCheck() == BST_CHECKED;
    m_btnIsa.SetCheck(isa ? BST_CHECKED : BST_UNCHECKED);
    m_btnSmb78.SetCheck(isa ? BST_UNCHECKED : BST_CHECKED);
    m_lm78Choice = isa ? Lm78Choice::kIsa : Lm78Choice::kSmb;
    SaveSettings();
}

void CMonitorDlg::OnLm78Smb() {
    const bool smb = m_btnSmb78.GetCheck() == BST_CHECKED;
    m_btnIsa.SetCheck(smb ? BST_UNCHECKED : BST_CHECKED);
    m_btnSmb78.SetCheck(smb ? BST_CHECKED : BST_UNCHECKED);
    m_lm78Choice = smb ? Lm78Choice::kSmb : Lm78Choice::kIsa;
    SaveSettings();
}

void CMonitorDlg::OnAlarm() {
    SaveSettings();
    UpdateTray();
}

namespace {

constexpr int kLowestLimit = 30;
constexpr int kHighestLimit = 95;

// A whole number from 30 to 95, blanks around it allowed; -1 for anything else.
int TypedLimit(const CString& text) {
    const char* at = text;
    while (*at == ' ') ++at;
    int value = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9'; ++at, ++digits) {
        value = value * 10 + (*at - '0');
        if (value > kHighestLimit) return -1;
    }
    while (*at == ' ') ++at;
    if (*at != '\0' || digits == 0 || value < kLowestLimit) return -1;
    return value;
}

}  // namespace

void CMonitorDlg::ApplyTypedLimit(CComboBox& box, CString& limit, BOOL& typed) {
    CString text;
    box.GetWindowText(text);
    if (const int value = TypedLimit(text); value >= 0) {
        limit.Format("%d", value);
        SaveSettings();
    } else {
        MessageBeep(MB_OK);
    }
    ShowLimitInForce(box, limit, typed);
}

void CMonitorDlg::ShowLimitInForce(CComboBox& box, const CString& limit, BOOL& typed) {
    typed = FALSE;
    // As a refresh shows it; a limit that is no entry of the list leaves
    // no entry selected.
    if (box.SelectString(-1, limit) == CB_ERR) {
        box.SetCurSel(-1);
        box.SetWindowText(limit);
    }
}

void CMonitorDlg::OnOK() {
    // Enter confirms what was typed in a limit box and never ends the
    // program there: an always-on monitor must not close on a confirmed value.
    CWnd* focus = GetFocus();
    if (focus == &m_cboSysLimit) {
        ApplyTypedLimit(m_cboSysLimit, m_strSysLimit, m_bSysLimitTyped);
    } else if (focus == &m_cboCpuLimit) {
        ApplyTypedLimit(m_cboCpuLimit, m_strCpuLimit, m_bCpuLimitTyped);
    } else {
        CDialog::OnOK();
    }
}

void CMonitorDlg::OnCancel() {
    // Escape in a limit box takes back what was typed there: the box shows
    // the limit in force again, and the watchdog keeps watching.
    CWnd* focus = GetFocus();
    if (focus == &m_cboSysLimit) {
        ShowLimitInForce(m_cboSysLimit, m_strSysLimit, m_bSysLimitTyped);
    } else if (focus == &m_cboCpuLimit) {
        ShowLimitInForce(m_cboCpuLimit, m_strCpuLimit, m_bCpuLimitTyped);
    } else {
        CDialog::OnCancel();
    }
}

void CMonitorDlg::OnEditchangeCpuLimit() { m_bCpuLimitTyped = TRUE; }
void CMonitorDlg::OnEditchangeSysLimit() { m_bSysLimitTyped = TRUE; }

// Leaving a box with text typed in it applies the text, as Enter does.
void CMonitorDlg::OnKillfocusCpuLimit() {
    if (m_bCpuLimitTyped) ApplyTypedLimit(m_cboCpuLimit, m_strCpuLimit, m_bCpuLimitTyped);
}
void CMonitorDlg::OnKillfocusSysLimit() {
    if (m_bSysLimitTyped) ApplyTypedLimit(m_cboSysLimit, m_strSysLimit, m_bSysLimitTyped);
}

// While a list is down the poll stops refreshing, so the list keeps its
// state. Once it has closed, with a choice or without, that reason is gone:
// the next tick refreshes again, so no reading stays stale on screen.
void CMonitorDlg::OnDropdownCpuLimit() { g_state.bCpuListOpen = 1; }
void CMonitorDlg::OnDropdownSysLimit() { g_state.bSysListOpen = 1; }
void CMonitorDlg::OnCloseupCpuLimit() { g_state.bCpuListOpen = 0; }
void CMonitorDlg::OnCloseupSysLimit() { g_state.bSysListOpen = 0; }

// A choice from the list takes the place of anything typed.
void CMonitorDlg::OnSelendokCpuLimit() {
    g_state.bCpuListOpen = 0;
    m_bCpuLimitTyped = FALSE;
    const int index = m_cboCpuLimit.GetCurSel();
    if (index != CB_ERR) m_cboCpuLimit.GetLBText(index, m_strCpuLimit);
    SaveSettings();
}

void CMonitorDlg::OnSelendokSysLimit() {
    g_state.bSysListOpen = 0;
    m_bSysLimitTyped = FALSE;
    const int index = m_cboSysLimit.GetCurSel();
    if (index != CB_ERR) m_cboSysLimit.GetLBText(index, m_strSysLimit);
    SaveSettings();
}

void CMonitorDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((nID & 0xFFF0) == IDM_HISTORY) {
        // Not modal: the monitor goes on, and the window follows its polls.
        AfxShowHistoryWindow(m_hWnd);
    } else if ((nID & 0xFFF0) == IDM_AUTOSTART && m_pAutostart) {
        OnStartWithTheDesktop();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

// The item's check mark follows what is on disk, also when switching failed.
void CMonitorDlg::OnStartWithTheDesktop() {
    const CString failed = m_pAutostart->Switch(!m_pAutostart->IsOn());
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        menu->CheckMenuItem(IDM_AUTOSTART, m_pAutostart->IsOn() ? MF_CHECKED : MF_UNCHECKED);
    }
    if (!failed.IsEmpty()) AfxMessageBox(failed, MB_OK, 0);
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
