// SPDX-License-Identifier: MIT
#pragma once
// Tips over a dialog's controls, kept as a tooltip control keeps its tools:
// each tool's text shows when the pointer rests on the control, and is the
// control's accessible description too, which a screen reader reads after
// its name. Not a window of its own: the toolkit shows the tips.

#include <vector>

#include "winfw/cwnd.h"

class CToolTipCtrl {
public:
    // The dialog whose controls become tools; false without a window.
    BOOL Create(CWnd* pParentWnd);
    // Makes `pWnd`, a control of that dialog, a tool with this text (empty:
    // no tip yet); false when it is no such control.
    BOOL AddTool(CWnd* pWnd, const char* text = "");
    // The tool's new text, empty for none; a window that is no tool is left alone.
    void UpdateTipText(const char* text, CWnd* pWnd);
    // The tool's text; empty when it has none or is no tool.
    void GetText(CString& text, CWnd* pWnd) const;
    int GetToolCount() const { return static_cast<int>(tools_.size()); }

private:
    bool IsTool(HWND window) const;

    HWND parent_ = nullptr;
    std::vector<HWND> tools_;
};
