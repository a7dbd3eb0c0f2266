// SPDX-License-Identifier: MIT
#pragma once
// The application object and the entry point; with them, the program-wide
// services (alerts.h).

#include "winfw/alerts.h"
#include "winfw/cwnd.h"
#include "winfw/resources.h"

class CWinApp : public CCmdTarget {
public:
    // No name: the title is the executable's file name without extension.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Opens the help file beside the executable (same name, ".HLP"), for the
    // active dialog's context; "Failed to launch help." when it cannot.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName = nullptr;  // the title

protected:
    BOOL Enable3dControlsStatic();
    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The entry point: makes the application, then runs InitInstance. When it
// returns false no loop of the framework's own runs; the exit processing
// follows and the program ends. Returns the exit status.
int AfxWinMain(int argc, char** argv);
