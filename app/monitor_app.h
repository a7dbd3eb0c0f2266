// SPDX-License-Identifier: MIT
#pragma once
// The application: runs the monitor window as its main window until the
// user closes it, then lets the program end.

#include <string>

#include "winfw/framework.h"

class CMonitorApp : public CWinApp {
public:
    CMonitorApp();
    ~CMonitorApp() override;

    BOOL InitInstance() override;

    // The monitor window's --quiet: no box at start about chips out of reach.
    BOOL m_bQuiet = FALSE;
    // --log and --textfile (empty: none), and the name their lines on
    // stderr start with.
    std::string m_strLogFile;
    std::string m_strTextfileDir;
    std::string m_strProgramName = "kelvane";

protected:
    const MessageMap* GetMessageMap() const override;
};

extern CMonitorApp theApp;
