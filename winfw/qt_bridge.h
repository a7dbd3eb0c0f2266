// SPDX-License-Identifier: MIT
#pragma once
// For Qt-side code only (the simulator's panel and tests): the widgets
// behind the program's windows.

#include <memory>

#include "winfw/win_types.h"

class QApplication;
class QWidget;

namespace kelvane::winfw {

QWidget* WidgetOf(HWND window);
// The window whose widget this is (or contains it), or nullptr.
HWND WindowOf(const QWidget* widget);

// Under a Wayland session with XWayland, chooses Qt's xcb platform unless
// QT_QPA_PLATFORM says otherwise. Call before making the QApplication;
// AfxWinMain does, for the application it makes itself.
void PreferXcbUnderWayland();

// Makes the application object, after PreferXcbUnderWayland. Where no
// display can be opened it says so in one line on stderr and ends the
// program with status 1 (see display.h). `argc` must outlive the result.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv);

}  // namespace kelvane::winfw
