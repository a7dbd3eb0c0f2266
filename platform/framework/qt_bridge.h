#pragma once
// For Qt-side code only (the simulator's panel and tests): the widgets
// behind the program's windows.

#include "platform/framework/win_types.h"

class QWidget;

namespace platform::framework {

QWidget* WidgetOf(HWND window);
// The window whose widget this is (or contains it), or nullptr.
HWND WindowOf(const QWidget* widget);

// Under a Wayland session with XWayland, chooses Qt's xcb platform unless
// QT_QPA_PLATFORM says otherwise. Call before making the QApplication;
// AfxWinMain does, for the application it makes itself.
void PreferXcbUnderWayland();

}  // namespace platform::framework
