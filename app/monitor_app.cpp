// SPDX-License-Identifier: MIT
#include "app/monitor_app.h"

#include "monitor/monitor_dlg.h"

CMonitorApp theApp;

CMonitorApp::CMonitorApp() : CWinApp(nullptr) {}

CMonitorApp::~CMonitorApp() = default;

const CMonitorApp::MessageMap* CMonitorApp::GetMessageMap() const {
    using namespace kelvane::winfw;
    static constexpr MessageMapEntry entries[] = {
        MapCommand<&CWinApp::OnHelp>(0, ID_HELP),
    };
    static const MessageMap map{CWinApp::GetThisMessageMap(), entries};
    return &map;
}

BOOL CMonitorApp::InitInstance() {
    Enable3dControlsStatic();

    CMonitorDlg dlg;
    dlg.m_bQuiet = m_bQuiet;
    dlg.m_pSettings = m_pSettings;
    dlg.m_pAutostart = m_pAutostart;
    dlg.m_pTray = m_pTray;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // Destroying the window cleared this already, unless it was never
    // created; either way nothing may reach `dlg` once it goes.
    m_pMainWnd = nullptr;

    // Returning false ends the program without a message loop of the
    // application's own.
    return FALSE;
}
