// SPDX-License-Identifier: MIT
#pragma once
// The application object, the entry point and the program-wide services.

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

// A modal box owned by the main window (or its newest popup), captioned
// with the title, OK only, with the icon `type` names: MB_ICONINFORMATION,
// else an exclamation (MB_ICONEXCLAMATION). Ticks keep arriving
// while it is up. It opens beside the main window, not over it, on the
// side where it covers none of the program's other windows if it can. IDOK
// once dismissed, however.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The desktop's bell: the sound theme's "bell" through a sound server
// when one answers, else the X bell (desktop_bell.h).
BOOL MessageBeep(UINT type);
// A notification in the desktop's notification area, for what a box is
// about to say: `summary` and `body`, the icon by its installed name, and
// critical urgency. It goes to org.freedesktop.Notifications on the
// session bus without waiting for an answer; where no service answers,
// nothing happens. Another with the same summary takes the place of the
// last one the service showed.
void NotifyDesktop(const char* summary, const char* body, HICON icon);
