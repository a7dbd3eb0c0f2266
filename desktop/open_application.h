// SPDX-License-Identifier: MIT
#pragma once
// Qt side: the making of the application object, with the display check
// (display.h). AfxWinMain makes it this way once the desktop is in place
// (desktop.h); a program that needs it before (kelvane-sim's panel) calls
// it itself.

#include <memory>

class QApplication;

namespace kelvane::desktop {

// Under a Wayland session with XWayland, chooses Qt's xcb platform unless
// QT_QPA_PLATFORM says otherwise. Call before making the QApplication.
void PreferXcbUnderWayland();

// Makes the application object, after PreferXcbUnderWayland. Where no
// display can be opened it says so in one line on stderr and ends the
// program with status 1 (see display.h). `argc` must outlive the result.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv);

}  // namespace kelvane::desktop
