// SPDX-License-Identifier: MIT
#include "winfw/menu.h"

#include <QMenu>
#include <QPointer>

#include "winfw/window_handle.h"

// Keeps a window's system menu as a plain list of items and builds a Qt popup from it for each
// showing. The list is made on first request and stays in the window's handle, so items appended
// or checked through GetSystemMenu appear the next time it pops up. The chosen item's id goes back
// to the window as WM_SYSCOMMAND.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    if (flags & MF_SEPARATOR) {
        items_.push_back({flags, 0, CString()});
    } else {
        items_.push_back({flags, id, CString(text), (flags & MF_CHECKED) != 0});
    }
    return TRUE;
}

UINT CMenu::GetMenuItemID(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return UINT(-1);
    return UINT(items_[std::size_t(position)].id);
}

UINT CMenu::GetMenuState(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return UINT(-1);
    return items_[std::size_t(position)].flags;
}

UINT CMenu::CheckMenuItem(UINT id, UINT check) {
    for (Item& item : items_) {
        // Separators are stored with id 0, so without this test a check of id 0 could land on one.
        if (item.id != id || (item.flags & MF_SEPARATOR)) continue;
        const UINT was = item.flags & MF_CHECKED;
        item.flags = (item.flags & ~MF_CHECKED) | (check & MF_CHECKED);
        item.checkable = true;
        return was;
    }
    return UINT(-1);
}

bool CMenu::IsCheckable(int position) const {
    return position >= 0 && position < GetMenuItemCount() &&
           items_[std::size_t(position)].checkable;
}

CString CMenu::GetMenuString(int position) const {
    if (position < 0 || position >= GetMenuItemCount()) return CString();
    return items_[std::size_t(position)].text;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    if (!kelvane::winfw::IsWindow(m_hWnd)) return nullptr;
    // The reset destroys the CMenu, so pointers from earlier calls dangle after it.
    if (revert) {
        // Back to the default items, made afresh on the next request.
        m_hWnd->systemMenu.reset();
        return nullptr;
    }
    return kelvane::winfw::SystemMenuOf(m_hWnd);
}

namespace kelvane::winfw {

CMenu* SystemMenuOf(HWND window) {
    if (!IsWindow(window)) return nullptr;
    if (!window->systemMenu) {
        window->systemMenu = std::make_unique<CMenu>();
        window->systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, "Minimize");
        window->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "Close");
    }
    return window->systemMenu.get();
}

void ShowSystemMenu(HWND window, const QPoint& globalPosition) {
    CMenu* menu = SystemMenuOf(window);
    if (!menu || !window->widget) return;
    // On the heap: the window may go while the popup runs its own loop.
    QPointer<QWidget> widget = window->widget;
    QPointer<QMenu> popup = new QMenu(widget);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (menu->GetMenuState(i) & MF_SEPARATOR) {
            popup->addSeparator();
        } else {
            QAction* action = popup->addAction(FromText(menu->GetMenuString(i)));
            // The action carries its own copy of the id, so the choice can be read without going
            // back to the list, which may change while the popup is up.
            action->setData(menu->GetMenuItemID(i));
            if (menu->IsCheckable(i)) {
                action->setCheckable(true);
                action->setChecked(menu->GetMenuState(i) & MF_CHECKED);
            }
        }
    }
    QAction* chosen = popup->exec(globalPosition);
    // The actions belong to the popup and die with it, so `popup` is tested before `chosen` is
    // read. 0 stands for no choice, and an item with id 0 sends nothing.
    const UINT command = chosen && popup ? chosen->data().toUInt() : 0;
    delete popup.data();
    // The handle is looked up afresh, as `window` may have gone during exec.
    if (HWND now = HandleOfWidget(widget); now && command) Send(now, WM_SYSCOMMAND, command, 0);
}

}  // namespace kelvane::winfw
