// SPDX-License-Identifier: MIT
#pragma once
// Where the user's configuration lives, as the XDG base directories have
// it: $XDG_CONFIG_HOME, else ~/.config; empty when neither is known (only
// an absolute path counts).

#include <cstdlib>
#include <string>

namespace kelvane::desktop {

inline std::string ConfigHome() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return config;
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::string(home) + "/.config";
    }
    return {};
}

}  // namespace kelvane::desktop
