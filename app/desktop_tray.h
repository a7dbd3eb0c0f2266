// SPDX-License-Identifier: MIT
#pragma once
// The monitor's tray icon on the desktop: the hotter reading as the icon,
// both readings with their limits and the lowest and highest since start
// as its tooltip, and its menu's commands posted to the main window.

#include <string>

#include "desktop/tray_icon.h"
#include "monitor/tray.h"

class CDesktopTray : public CTray {
public:
    CDesktopTray();
    void Show(const TrayState& state) override;

    // What the tray shows for `state`.
    static kelvane::desktop::TrayView ViewOf(const TrayState& state);

    kelvane::desktop::TrayIcon& Icon() { return icon_; }

private:
    kelvane::desktop::TrayIcon icon_;
};
