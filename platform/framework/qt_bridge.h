#pragma once
// For Qt-side code only (the simulator's panel and tests): the widgets
// behind the program's windows.

#include "platform/framework/win_types.h"

class QWidget;

namespace platform::framework {

QWidget* WidgetOf(HWND window);
// The window whose widget this is (or contains it), or nullptr.
HWND WindowOf(const QWidget* widget);

}  // namespace platform::framework
