// SPDX-License-Identifier: MIT
#pragma once
// The program's ways to call the user: the message box, the bell and the
// desktop's notification. Where the desktop's services are not in place
// (desktop/), the bell is Qt's and notifications go nowhere.

#include "winfw/win_types.h"

// A modal box owned by the main window (or its newest popup), captioned
// with the title, OK only, with the icon `type` names: MB_ICONINFORMATION,
// else an exclamation (MB_ICONEXCLAMATION). Ticks keep arriving
// while it is up. It opens beside the main window, not over it, on the
// side where it covers none of the program's other windows if it can. IDOK
// once dismissed, however.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The desktop's bell: the sound theme's "bell" through a sound server
// when one answers, else the X bell (desktop/bell.h).
BOOL MessageBeep(UINT type);
// A notification in the desktop's notification area, for what a box is
// about to say: `summary` and `body`, the icon by its installed name, and
// critical urgency. It goes to org.freedesktop.Notifications on the
// session bus without waiting for an answer; where no service answers,
// nothing happens. Another with the same summary takes the place of the
// last one the service showed.
void NotifyDesktop(const char* summary, const char* body, HICON icon);
// Takes the notification of this summary that the service last showed off
// the screen (a critical one never expires); nothing when none is up.
void WithdrawDesktopNotification(const char* summary);
