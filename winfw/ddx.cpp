// SPDX-License-Identifier: MIT
// Data exchange between a dialog's members and its controls.

#include "winfw/dialog.h"
#include "winfw/window_handle.h"

namespace fw = kelvane::winfw;

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    HWND window = m_hWnd;
    if (!fw::IsWindow(window)) return FALSE;
    // What the controls report while being loaded is not the user's doing.
    ++window->exchangeDepth;
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    if (fw::IsWindow(window)) --window->exchangeDepth;
    return TRUE;
}

namespace {
HWND ControlOf(CDataExchange* pDX, int id) {
    return pDX && pDX->m_pDlgWnd ? fw::FindChild(pDX->m_pDlgWnd->m_hWnd, id) : nullptr;
}
}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.m_hWnd) return;
    if (HWND child = ControlOf(pDX, id)) control.Attach(child);
}

void DDX_Text(CDataExchange* pDX, int id, CString& text) {
    HWND child = ControlOf(pDX, id);
    if (!child) return;
    if (pDX->m_bSaveAndValidate) {
        fw::Send(child, WM_GETTEXT, 0, LPARAM(&text));
        return;
    }
    CString shown;
    fw::Send(child, WM_GETTEXT, 0, LPARAM(&shown));
    if (shown != text) fw::Send(child, WM_SETTEXT, 0, LPARAM(text.c_str()));
}

void DDX_CBString(CDataExchange* pDX, int id, CString& text) {
    HWND child = ControlOf(pDX, id);
    if (!child) return;
    if (pDX->m_bSaveAndValidate) {
        fw::Send(child, WM_GETTEXT, 0, LPARAM(&text));
        return;
    }
    // An item that begins with the text, else the text as typed.
    if (fw::Send(child, CB_SELECTSTRING, WPARAM(-1), LPARAM(text.c_str())) == CB_ERR) {
        fw::Send(child, WM_SETTEXT, 0, LPARAM(text.c_str()));
    }
}
