// SPDX-License-Identifier: MIT
#pragma once
// Starting with the desktop: whether the desktop starts the program when
// the user logs in, and the switch the system menu's item turns. The
// program chooses how (the XDG autostart entry); the monitor only asks
// and switches.

#include "winfw/cstring.h"

class CAutostart {
public:
    virtual ~CAutostart() = default;
    virtual bool IsOn() const = 0;
    // Empty when done, else what went wrong and what to do, for the user.
    virtual CString Switch(bool on) = 0;
};
