// SPDX-License-Identifier: MIT
#pragma once
// The XDG autostart convention: a desktop entry in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) makes the desktop
// start the program at login; without it, it does not. Plain files, no Qt.

#include <string>
#include <string_view>

namespace kelvane::desktop {

// $XDG_CONFIG_HOME/autostart/<entryName>, else ~/.config/autostart/...;
// empty when neither is known.
std::string AutostartPath(std::string_view entryName);

class AutostartEntry {
public:
    // `exec`: the command the desktop runs (the program's path).
    AutostartEntry(std::string path, std::string exec);

    const std::string& Path() const { return path_; }
    bool Exists() const;
    // Writes the entry whole (a new file renamed into place), or removes
    // it. Empty when done, else a sentence saying what failed.
    std::string Write() const;
    std::string Remove() const;

private:
    std::string path_;
    std::string exec_;
};

}  // namespace kelvane::desktop
