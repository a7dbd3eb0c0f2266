// SPDX-License-Identifier: MIT
#include "winfw/tooltip.h"

#include <algorithm>

#include "winfw/readable_text.h"
#include "winfw/window_handle.h"

namespace fw = kelvane::winfw;

// Empties the tool list even when it fails, so a second call starts afresh; tips already set on
// widgets stay there.
BOOL CToolTipCtrl::Create(CWnd* pParentWnd) {
    parent_ = pParentWnd && fw::IsWindow(pParentWnd->m_hWnd) ? pParentWnd->m_hWnd : nullptr;
    tools_.clear();
    return parent_ ? TRUE : FALSE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, const char* text) {
    HWND window = pWnd ? pWnd->m_hWnd : nullptr;
    // Only a direct child of the parent qualifies; a control nested inside another child is
    // refused.
    if (!fw::IsWindow(parent_) || !fw::IsWindow(window) || window->parent != parent_) return FALSE;
    // Adding a control twice keeps one entry, and the second call only updates its text.
    if (!IsTool(window)) tools_.push_back(window);
    UpdateTipText(text, pWnd);
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* pWnd) {
    HWND window = pWnd ? pWnd->m_hWnd : nullptr;
    if (!IsTool(window) || !window->widget) return;
    QWidget* widget = window->widget;
    const QString tip = fw::FromText(text);
    // Set only when it changes: each change is an event on the
    // accessibility bus. The pointer's tip wraps; a screen reader gets the
    // plain text.
    if (const QString shown = fw::ReadableTip(tip); widget->toolTip() != shown) {
        widget->setToolTip(shown);
    }
    // Kept as plain text, without the tip's markup and word joiners, because GetText reads the
    // text back from here.
    if (widget->accessibleDescription() != tip) widget->setAccessibleDescription(tip);
}

void CToolTipCtrl::GetText(CString& text, CWnd* pWnd) const {
    HWND window = pWnd ? pWnd->m_hWnd : nullptr;
    text = IsTool(window) && window->widget ? fw::ToCString(window->widget->accessibleDescription())
                                            : CString();
}

bool CToolTipCtrl::IsTool(HWND window) const {
    // The handle of a destroyed window stays in the list, so IsWindow is asked before the list is
    // searched.
    return fw::IsWindow(window) && std::find(tools_.begin(), tools_.end(), window) != tools_.end();
}
