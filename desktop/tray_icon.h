// SPDX-License-Identifier: MIT
#pragma once
// The program's icon in the desktop's tray, through Qt's system tray icon:
// a StatusNotifierItem where the desktop has a watcher for one, else the
// X11 system tray; where there is neither, no icon, and nothing else
// changes. It shows a short text (the hotter reading) drawn as the icon,
// in the warning colour while a reading is over its limit; a tooltip; and
// a menu: show or hide the window, Alarm, Quit. A click on it shows or
// hides the window. Made once the application object exists, at the first
// Show; it goes with the application.

#include <functional>
#include <memory>
#include <string>

class QSystemTrayIcon;

namespace kelvane::desktop {

struct TrayView {
    std::string iconText;  // a few characters: "71", "-3", "–"
    bool warning = false;
    std::string tooltip;  // lines apart by '\n'
    bool alarm = true;
    bool windowShown = true;
};

class TrayIcon {
public:
    struct Actions {
        std::function<void()> showOrHide;  // the menu's first item, and a click
        std::function<void()> switchAlarm;
        std::function<void()> quit;
    };
    explicit TrayIcon(Actions actions);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void Show(const TrayView& view);

    // Qt side, for tests: the icon, once the first Show made it; nullptr before.
    QSystemTrayIcon* QtIcon() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvane::desktop
