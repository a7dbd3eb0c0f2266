// SPDX-License-Identifier: MIT
#include "winfw/cwnd.h"

#include <QApplication>

#include "winfw/main_window.h"
#include "winfw/qt_bridge.h"
#include "winfw/window_handle.h"

namespace fw = kelvane::winfw;

CWnd::~CWnd() {
    // A member control dies before its dialog's window; its window must not
    // keep calling into it.
    if (fw::IsWindow(m_hWnd) && m_hWnd->attached == this) m_hWnd->attached = nullptr;
    m_hWnd = nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return fw::Send(m_hWnd, message, wParam, lParam);
}

int CWnd::GetDlgCtrlID() const { return fw::IsWindow(m_hWnd) ? m_hWnd->id : 0; }

namespace {
// The object that takes the window's messages: the one attached to it, else
// a stand-in whose messages go to the window's own processing.
CWnd* ObjectFor(HWND window) {
    if (!window) return nullptr;
    if (window->attached) return window->attached;
    if (!window->standIn) {
        window->standIn = std::make_unique<CWnd>();
        window->standIn->m_hWnd = window;
    }
    return window->standIn.get();
}
}  // namespace

CWnd* CWnd::GetDlgItem(int id) const { return ObjectFor(fw::FindChild(m_hWnd, id)); }

CWnd* CWnd::GetFocus() {
    // The widget with the focus may be a control's own part (a combo box's
    // field): its window is the nearest one it belongs to.
    return ObjectFor(fw::WindowOf(QApplication::focusWidget()));
}

void CWnd::SetWindowText(const char* text) { SendMessage(WM_SETTEXT, 0, LPARAM(text)); }

void CWnd::GetWindowText(CString& text) const { SendMessage(WM_GETTEXT, 0, LPARAM(&text)); }

BOOL CWnd::IsWindowEnabled() const {
    // The window's own state, as set from its style or by the program.
    QWidget* widget = fw::IsWindow(m_hWnd) ? m_hWnd->widget.data() : nullptr;
    return widget && !widget->testAttribute(Qt::WA_ForceDisabled);
}

BOOL CWnd::IsIconic() const {
    QWidget* widget = fw::IsWindow(m_hWnd) ? m_hWnd->widget.data() : nullptr;
    return widget && widget->window()->isMinimized();
}

BOOL CWnd::ShowWindow(int command) {
    QWidget* widget = fw::IsWindow(m_hWnd) ? m_hWnd->widget.data() : nullptr;
    if (!widget) return FALSE;
    QWidget* window = widget->window();
    if (command == SW_HIDE) {
        window->hide();
    } else {
        if (window->isMinimized()) window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }
    return TRUE;
}

BOOL CWnd::IsWindowVisible() const {
    QWidget* widget = fw::IsWindow(m_hWnd) ? m_hWnd->widget.data() : nullptr;
    return widget && widget->window()->isVisible() && !widget->window()->isMinimized();
}

void CWnd::GetClientRect(RECT* rect) const {
    if (!rect) return;
    QWidget* widget = fw::IsWindow(m_hWnd) ? m_hWnd->widget.data() : nullptr;
    *rect = widget ? RECT{0, 0, widget->width(), widget->height()} : RECT{};
}

void CWnd::Attach(HWND handle) {
    m_hWnd = handle;
    if (fw::IsWindow(handle)) handle->attached = this;
}

HWND CWnd::Detach() {
    HWND handle = m_hWnd;
    if (fw::IsWindow(handle) && handle->attached == this) handle->attached = nullptr;
    m_hWnd = nullptr;
    return handle;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages nest (a tick inside a message box opened by a tick), so the
    // one Default() refers to is kept per call.
    const CurrentMessage outer = current_;
    current_ = {message, wParam, lParam};
    const UINT code = message == WM_COMMAND ? HIWORD(wParam) : 0;
    const UINT id = message == WM_COMMAND ? LOWORD(wParam) : 0;

    LRESULT result = 0;
    if (const MessageMapEntry* entry = FindEntry(message, code, id)) {
        result = entry->invoke(*this, wParam, lParam);
    } else if (message == WM_COMMAND) {
        // A command (not a control's notification) nobody here takes goes
        // on to the application, which is how ID_HELP reaches it.
        CCmdTarget* app = fw::CommandTarget();
        if (!OnCommand(wParam, lParam) && !(lParam == 0 && app && app->OnCmdMsg(id, code))) {
            result = DefWindowProc(message, wParam, lParam);
        }
    } else {
        result = DefWindowProc(message, wParam, lParam);
    }
    current_ = outer;
    return result;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!fw::IsWindow(m_hWnd)) return 0;
    return fw::DefaultProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    return DefWindowProc(current_.message, current_.wParam, current_.lParam);
}
