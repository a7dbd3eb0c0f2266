// SPDX-License-Identifier: MIT
#pragma once
// Private: the application object as the windows below it see it: its
// main window, its title, and the target of the commands no window takes.
// CWinApp puts itself here while it lives, so that nothing below the
// application object needs to know it.

class CCmdTarget;
class CWnd;

namespace kelvane::winfw {

struct MainWindowSlot {
    CWnd** mainWindow = nullptr;         // the application's m_pMainWnd
    const char* const* title = nullptr;  // its m_pszAppName
    CCmdTarget* commands = nullptr;      // the application itself
};

// An empty slot: no application object.
void SetMainWindowSlot(const MainWindowSlot& slot);

// The main window as the application has it (possibly stale), or nullptr.
CWnd* MainWindow();
// Clears the main window when it is `window`: a stale main-window pointer
// must not outlive its window.
void ForgetMainWindow(const CWnd* window);
// The title, or nullptr.
const char* ApplicationTitle();
// Where a command no window takes goes on to (ID_HELP), or nullptr.
CCmdTarget* CommandTarget();

}  // namespace kelvane::winfw
