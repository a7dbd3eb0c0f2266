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
    // Sets the check mark of the item with command `id` (MF_BYCOMMAND)
    // to MF_CHECKED or MF_UNCHECKED; the item shows as one that can be
    // checked from then on. The previous state, or (UINT)-1 for no such item.
    UINT CheckMenuItem(UINT id, UINT check);
    // Whether the item shows a check mark or room for one.
    bool IsCheckable(int position) const;

private:
    struct Item {
        UINT flags;
        UINT_PTR id;
        CString text;
        bool checkable = false;
    };
    std::vector<Item> items_;
};
