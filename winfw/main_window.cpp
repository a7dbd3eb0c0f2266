// SPDX-License-Identifier: MIT
#include "winfw/main_window.h"

namespace kelvane::winfw {
namespace {

// Holds one process-wide set of pointers into the application object and follows them on each
// call, so a changed main window or title shows without setting the slot again.
MainWindowSlot& Slot() {
    static MainWindowSlot slot;
    return slot;
}

}  // namespace

void SetMainWindowSlot(const MainWindowSlot& slot) { Slot() = slot; }

CWnd* MainWindow() { return Slot().mainWindow ? *Slot().mainWindow : nullptr; }

void ForgetMainWindow(const CWnd* window) {
    // Another window's end leaves the main window alone.
    if (Slot().mainWindow && window && *Slot().mainWindow == window) *Slot().mainWindow = nullptr;
}

const char* ApplicationTitle() { return Slot().title ? *Slot().title : nullptr; }

CCmdTarget* CommandTarget() { return Slot().commands; }

}  // namespace kelvane::winfw
