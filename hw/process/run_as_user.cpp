// SPDX-License-Identifier: MIT
#include "hw/process/run_as_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace kelvane::hw::process {
namespace {

// from_chars takes no leading space and, for an unsigned type, no sign, and the whole text must be
// used up. So "1000" gives 1000, while "1000x", "-1" and a number too large for unsigned long give
// nothing, just as an unset variable does.
std::optional<unsigned long> Number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// stat follows symbolic links, so this is the owner of what the path leads to. A path that cannot
// be looked up gives nothing, and DesktopNotOf passes over it.
std::optional<uid_t> Owner(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) return std::nullopt;
    return file.st_uid;
}

// The socket a D-Bus address names first, where it is a path.
std::optional<std::string> BusPath(const std::string& address) {
    const std::size_t at = address.find("unix:path=");
    if (at == std::string::npos) return std::nullopt;
    // 10 is the length of "unix:path=". The path ends at a comma (the address's next key) or a
    // semicolon (the next address): in "unix:path=/run/user/1000/bus,guid=ab" the comma is at 28,
    // so 18 characters are taken. With neither, npos - from is still large enough for substr to
    // take the rest.
    const std::size_t from = at + 10;
    return address.substr(from, address.find_first_of(",;", from) - from);
}

}  // namespace

Environment ProcessEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::optional<User> RequestingUser(const Environment& environment) {
    std::optional<unsigned long> uid = Number(environment("SUDO_UID"));
    unsigned long gid = 0;  // 0: none named
    if (uid) gid = Number(environment("SUDO_GID")).value_or(0);
    const char* from = "SUDO_UID";
    // PKEXEC_UID is read only when SUDO_UID is missing or not a number. A SUDO_UID of 0 counts as
    // an answer and ends in nothing below.
    if (!uid) {
        uid = Number(environment("PKEXEC_UID"));
        from = "PKEXEC_UID";
    }
    if (!uid || *uid == 0) return std::nullopt;
    User user{static_cast<uid_t>(*uid), 0, {}, {}, from};
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    // A user without a database entry still passes if SUDO_GID named a group; name and home then
    // stay empty, which BecomeUser allows for. SUDO_GID=0 gives way to the entry's group, and if
    // that is 0 too, no user is returned.
    if (getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        user.name = found->pw_name;
        user.home = found->pw_dir;
        if (gid == 0) gid = found->pw_gid;
    }
    if (gid == 0) return std::nullopt;
    user.gid = static_cast<gid_t>(gid);
    return user;
}

std::optional<ForeignDesktop> DesktopNotOf(const User& user, const Environment& environment) {
    std::vector<std::pair<std::string, std::string>> parts;
    if (const auto xauthority = environment("XAUTHORITY")) {
        parts.emplace_back("the X authority file (XAUTHORITY)", *xauthority);
    }
    const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
    if (runtime) parts.emplace_back("the runtime directory (XDG_RUNTIME_DIR)", *runtime);
    if (const auto wayland = environment("WAYLAND_DISPLAY"); wayland && runtime) {
        parts.emplace_back("the Wayland display",
                           wayland->starts_with('/') ? *wayland : *runtime + "/" + *wayland);
    }
    if (const auto address = environment("DBUS_SESSION_BUS_ADDRESS")) {
        if (const auto path = BusPath(*address)) parts.emplace_back("the session bus", *path);
    } else if (runtime) {
        parts.emplace_back("the session bus", *runtime + "/bus");
    }
    for (const auto& [what, path] : parts) {
        const std::optional<uid_t> owner = Owner(path);
        if (owner && *owner != user.uid) return ForeignDesktop{what, path, *owner};
    }
    return std::nullopt;
}

Status BecomeUser(const User& user) {
    // The groups go first and the user ids last, because changing groups needs the right that
    // leaving uid 0 takes away. Without a name there are no memberships to look up, so the one
    // group replaces root's whole list.
    const int groups =
        user.name.empty() ? setgroups(1, &user.gid) : initgroups(user.name.c_str(), user.gid);
    if (groups != 0) return Error(errno, "setting the groups");
    if (setresgid(user.gid, user.gid, user.gid) != 0) return Error(errno, "setresgid");
    if (setresuid(user.uid, user.uid, user.uid) != 0) return Error(errno, "setresuid");
    uid_t r, e, s;
    gid_t rg, eg, sg;
    // The saved ids count as much as the others: a saved uid of 0 would let seteuid(0) bring root
    // back.
    if (getresuid(&r, &e, &s) != 0 || getresgid(&rg, &eg, &sg) != 0 || r != user.uid ||
        e != user.uid || s != user.uid || rg != user.gid || eg != user.gid || sg != user.gid) {
        return Error(0, "the user and group ids did not stay set");
    }
    // Root must be out of reach for good.
    if (setuid(0) == 0 || seteuid(0) == 0) return Error(0, "root could be taken back");
    if (!user.home.empty()) setenv("HOME", user.home.c_str(), 1);
    if (!user.name.empty()) {
        setenv("USER", user.name.c_str(), 1);
        setenv("LOGNAME", user.name.c_str(), 1);
    }
    return {};
}

}  // namespace kelvane::hw::process
