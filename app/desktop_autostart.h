// SPDX-License-Identifier: MIT
#pragma once
// Starting with the desktop as the XDG autostart convention has it: the
// system menu's item writes or removes the program's entry in the user's
// autostart folder.

#include <string>

#include "desktop/autostart.h"
#include "monitor/autostart.h"

class CDesktopAutostart : public CAutostart {
public:
    // `entry`: the entry's path; `exec`: the program the desktop starts.
    CDesktopAutostart(std::string entry, std::string exec);

    bool IsOn() const override;
    CString Switch(bool on) override;

private:
    kelvane::desktop::AutostartEntry entry_;
};

// The program now running, as the desktop should start it: its own path
// where the system says it, else its name.
std::string RunningProgram(const char* name);
