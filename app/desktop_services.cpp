// SPDX-License-Identifier: MIT
// The desktop's services behind the window library's operations, in place
// for the program's whole life, as the one application object is: each
// program, and each suite that runs the application object, has them as
// soon as it starts.

#include "desktop/desktop.h"

namespace {

const kelvane::desktop::ScopedDesktop g_desktop;

}  // namespace
