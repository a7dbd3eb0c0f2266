// SPDX-License-Identifier: MIT
#include "desktop/autostart.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "desktop/config_home.h"

namespace kelvane::desktop {
namespace {

namespace fs = std::filesystem;

// Quoted as a desktop entry file quotes an Exec argument.
std::string Quoted(const std::string& argument) {
    // An argument with none of these characters is returned bare: /usr/bin/app stays as it is,
    // while /opt/my app/run comes back between double quotes.
    if (argument.find_first_of(" \t\"'\\$`") == std::string::npos) return argument;
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string AutostartPath(std::string_view entryName) {
    const std::string base = ConfigHome();
    // The empty path is passed on: Exists then says false, Write reports the missing setting and
    // Remove has nothing to do. Without this check the path would start at /autostart in the root
    // directory.
    if (base.empty()) return {};
    return base + "/autostart/" + std::string(entryName);
}

AutostartEntry::AutostartEntry(std::string path, std::string exec)
    : path_(std::move(path)), exec_(std::move(exec)) {}

bool AutostartEntry::Exists() const {
    std::error_code error;
    // The overload with an error code does not throw when the lookup fails; such a failure reads
    // as false.
    return !path_.empty() && fs::exists(path_, error);
}

std::string AutostartEntry::Write() const {
    if (path_.empty()) return "neither XDG_CONFIG_HOME nor HOME says where your settings go";
    std::error_code error;
    const fs::path path(path_);
    // A directory that is already there is no error.
    fs::create_directories(path.parent_path(), error);
    if (error) return "cannot make " + path.parent_path().string() + ": " + error.message();
    // Beside the target, so that the rename stays within one directory; the process id keeps two
    // running programs from sharing a temporary file.
    const fs::path temporary = path.string() + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=KELVANE\n"
               "Comment=Watch the motherboard's system and CPU temperatures and be warned "
               "above a limit\n"
               "Icon=kelvane\n"
               "Exec="
            << Quoted(exec_)
            << "\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n";
        // Closed before the test because buffered text may reach the disk only now; a failed open
        // shows up here too.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return "cannot write " + temporary.string();
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        // A separate code, so that the cleanup cannot overwrite the rename's error, which the
        // message below still needs.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "cannot write " + path.string() + ": " + error.message();
    }
    return {};
}

std::string AutostartEntry::Remove() const {
    std::error_code error;
    // A file that is already gone sets no error, so removing twice succeeds.
    if (!path_.empty()) fs::remove(path_, error);
    if (error) return "cannot remove " + path_ + ": " + error.message();
    return {};
}

}  // namespace kelvane::desktop
