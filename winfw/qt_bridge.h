// SPDX-License-Identifier: MIT
#pragma once
// For Qt-side code only (the simulator's panel and tests): the widgets
// behind the program's windows.

#include "winfw/win_types.h"

class QWidget;

namespace kelvane::winfw {

QWidget* WidgetOf(HWND window);
// The window whose widget this is (or contains it), or nullptr.
HWND WindowOf(const QWidget* widget);

}  // namespace kelvane::winfw
