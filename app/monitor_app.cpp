// SPDX-License-Identifier: MIT
#include "app/monitor_app.h"

#include <iostream>
#include <optional>

#include "desktop/history_window.h"
#include "history/csv_log.h"
#include "history/textfile.h"
#include "monitor/monitor_dlg.h"
#include "winfw/history_window.h"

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

    // Made before the window and gone after it: no poll of the window's
    // can reach them once they are gone.
    namespace history = kelvane::history;
    std::optional<history::CsvLog> log;
    std::optional<history::Textfile> textfile;

    CMonitorDlg dlg;
    dlg.m_bQuiet = m_bQuiet;
    dlg.m_pSettings = m_pSettings;
    dlg.m_pAutostart = m_pAutostart;
    dlg.m_pTray = m_pTray;
    // Each poll that comes back goes on to the log and the textfile, on the
    // window's thread as it comes: no thread and no timer of their own.
    if (!m_strLogFile.empty()) {
        log.emplace(m_strLogFile, m_strProgramName, std::cerr);
        dlg.m_history.AddObserver(
            [&log](const history::Sample& sample, const history::Sources& sources) {
                log->Write(sample, sources);
            });
    }
    if (!m_strTextfileDir.empty()) {
        textfile.emplace(m_strTextfileDir, m_strProgramName, std::cerr);
        dlg.m_history.AddObserver(
            [&textfile](const history::Sample& sample, const history::Sources& sources) {
                textfile->Write(sample, sources);
            });
    }
    kelvane::desktop::HistoryWindow historyWindow(dlg.m_history);
    const kelvane::winfw::ScopedHistoryWindowOpener opener(
        [&historyWindow](HWND owner) { historyWindow.Show(owner); });
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // Destroying the window cleared this already, unless it was never
    // created; either way nothing may reach `dlg` once it goes.
    m_pMainWnd = nullptr;

    // Returning false ends the program without a message loop of the
    // application's own.
    return FALSE;
}
