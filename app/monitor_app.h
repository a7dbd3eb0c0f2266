// SPDX-License-Identifier: MIT
#pragma once
// The application: runs the monitor window as its main window until the
// user closes it, then lets the program end.

#include <string>

#include "winfw/framework.h"

class CSettingsStore;  // monitor/settings_store.h
class CAutostart;      // monitor/autostart.h
class CTray;           // monitor/tray.h

class CMonitorApp : public CWinApp {
public:
    CMonitorApp();
    ~CMonitorApp() override;

    BOOL InitInstance() override;

    // The monitor window's --quiet: no box at start about chips out of reach.
    BOOL m_bQuiet = FALSE;
    // Where the monitor window keeps its settings; none with --no-settings.
    CSettingsStore* m_pSettings = nullptr;
    // The system menu's "Start with the desktop"; none, no such item.
    CAutostart* m_pAutostart = nullptr;
    // The icon in the desktop's tray; none with --no-tray.
    CTray* m_pTray = nullptr;
    // --log and --textfile (empty: none), and the name their lines on
    // stderr start with.
    std::string m_strLogFile;
    std::string m_strTextfileDir;
    std::string m_strProgramName = "kelvane";

protected:
    const MessageMap* GetMessageMap() const override;
};

extern CMonitorApp theApp;
