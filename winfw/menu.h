// SPDX-License-Identifier: MIT
#pragma once
// A window's system menu. The window manager owns the real one, so the
// framework shows these items in a context menu of the window.

#include <vector>

#include "winfw/cstring.h"

class CMenu {
public:
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    int GetMenuItemCount() const { return int(items_.size()); }
    UINT GetMenuItemID(int position) const;  // 0 for a separator
    UINT GetMenuState(int position) const;   // the flags it was appended with
    CString GetMenuString(int position) const;

private:
    struct Item {
        UINT flags;
        UINT_PTR id;
        CString text;
    };
    std::vector<Item> items_;
};
