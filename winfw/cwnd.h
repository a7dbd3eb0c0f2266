// SPDX-License-Identifier: MIT
#pragma once
// A window as the program sees it: a handle, messages sent to it, and the
// message map that takes them. Controls and dialogs derive from it.

#include "winfw/cstring.h"
#include "winfw/message_map.h"
#include "winfw/win_types.h"

class CDataExchange;
class CMenu;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Delivers a message now, on this thread: to the attached object's
    // WindowProc, or to the default processing of the window's kind.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    int GetDlgCtrlID() const;
    CWnd* GetDlgItem(int id) const;  // the child with this id, or nullptr
    // The window that has the keyboard focus, or nullptr when none of the
    // program's has it. The field of a combo box counts as the combo box.
    static CWnd* GetFocus();
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    // SW_HIDE hides the window; SW_SHOW shows it again, restored from a
    // minimised state and brought to the front. FALSE without a window.
    BOOL ShowWindow(int command);
    // Shown, and not minimised.
    BOOL IsWindowVisible() const;
    void GetClientRect(RECT* rect) const;

    // A timer that sends WM_TIMER with `id` every `elapse` ms; no procedure
    // of its own is supported. Returns the id, or 0 on failure.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* timerProc);
    BOOL KillTimer(UINT_PTR id);

    // The window's system menu (the program's items plus Minimise and Close).
    CMenu* GetSystemMenu(BOOL revert);

    // Runs DoDataExchange: FALSE loads the controls from the members, TRUE
    // saves them back. Notifications the exchange causes are dropped.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Binds an existing window to this object, so its messages reach this
    // object's WindowProc and map.
    void Attach(HWND handle);
    HWND Detach();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // WM_COMMAND that no map entry took; true when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled now.
    LRESULT Default();

    // Base handlers a derived class passes on to.
    void OnPaint() { Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    void OnTimer(UINT) { Default(); }

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage current_{};
};

// Queues a message for `window` and returns at once; the window's thread
// delivers it from its event loop (a nested one too), in the order posted.
// Safe from any thread: how another thread hands the window its results.
// A message for a window that is gone by then is dropped. FALSE when
// `window` is null or no window of the framework has been made yet.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
