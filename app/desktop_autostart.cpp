// SPDX-License-Identifier: MIT
#include "app/desktop_autostart.h"

#include <filesystem>
#include <system_error>
#include <utility>

// Switches starting with the desktop by writing or removing one entry, whose path and program are
// fixed at construction. The class keeps no flag of its own: IsOn asks the entry.
CDesktopAutostart::CDesktopAutostart(std::string entry, std::string exec)
    : entry_(std::move(entry), std::move(exec)) {}

bool CDesktopAutostart::IsOn() const { return entry_.Exists(); }

CString CDesktopAutostart::Switch(bool on) {
    // Both calls return the reason for a failure, empty on success, and the caller likewise gets
    // an empty text then.
    const std::string failed = on ? entry_.Write() : entry_.Remove();
    if (failed.empty()) return CString();
    CString text;
    text.Format(on ? "KELVANE cannot start with the desktop: %s. Check that the folder is yours "
                     "and can be written to, then choose the item again."
                   : "KELVANE still starts with the desktop: %s. Check that the folder is yours "
                     "and can be written to, then choose the item again.",
                failed.c_str());
    return text;
}

std::string RunningProgram(const char* name) {
    std::error_code error;
    // Passing the error code keeps a failed read from throwing; the name is used instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error || self.empty() ? std::string(name) : self.string();
}
