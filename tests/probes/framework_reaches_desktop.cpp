// SPDX-License-Identifier: MIT
// Built only by the probe test, which expects it not to build: the window
// library and its suite cannot see the desktop's services, which build on
// the library and are put in place from above it.
#include "desktop/bell.h"
#include "winfw/framework.h"

int main() { return sizeof(kelvane::desktop::DesktopBell) > 0 ? 0 : 1; }
