// SPDX-License-Identifier: MIT
#pragma once
// Run as root, the program keeps root only for forking its port keeper;
// then the window gives it up for the user who asked for it (sudo's
// SUDO_UID/SUDO_GID, pkexec's PKEXEC_UID), for good: a plugin or helper in
// a root window could do what root can. With no such user, or a desktop
// (display, session bus) that is not that user's, the program does not
// start at all. Facts here; the main words the lines.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "hw/result.h"

namespace kelvane::hw::process {

struct User {
    uid_t uid;
    gid_t gid;
    std::string name;  // from the user database; empty when it has none
    std::string home;
    std::string from;  // the variable that named the user: "SUDO_UID", "PKEXEC_UID"
    friend bool operator==(const User&, const User&) = default;
};

// The environment, for tests to replace.
using Environment = std::function<std::optional<std::string>(const char*)>;
Environment ProcessEnvironment();

// The user who asked for the root start: SUDO_UID (with SUDO_GID, else the
// user's own group), else PKEXEC_UID; nothing when neither names a user
// other than root.
std::optional<User> RequestingUser(const Environment& environment);

// A part of the desktop the window would use that belongs to someone else.
struct ForeignDesktop {
    std::string what;  // "XAUTHORITY", "the session bus", ...
    std::string path;
    uid_t owner;
};

// Whether the display and session bus the environment names are `user`'s:
// the X authority file, the runtime directory, the Wayland socket and the
// session bus's socket, each where it is named and exists.
std::optional<ForeignDesktop> DesktopNotOf(const User& user, const Environment& environment);

// Gives up root for `user`: the groups, then the group and user ids (real,
// effective, saved), checked afterwards, root out of reach; HOME, USER and
// LOGNAME become the user's. The error names the step that failed.
Status BecomeUser(const User& user);

}  // namespace kelvane::hw::process
