// SPDX-License-Identifier: MIT
#pragma once
// What kelvane tells of its own rights, from the facts hw/process finds:
// the lines refusing to run, the advice to root, and the stop when the
// rights cannot be given up. Each line without its newline.

#include <ostream>
#include <string>

#include "hw/process/privileges.h"
#include "hw/result.h"

namespace kelvane::app {

// Installed setuid or setgid (CheckNotSetId failed).
std::string SetIdRefusal(const std::string& programPath);
// Started with cap_sys_rawio as an ambient capability (CheckRawIoNotAmbient failed).
std::string AmbientRawIoRefusal(const std::string& programPath);
// Started as root (RunsAsRoot).
std::string RootAdvice(const std::string& programPath);
// DropAllPrivileges failed so.
std::string PrivilegesKept(const std::string& programName, const hw::Error& error);

// Gives up every right; when that fails, says so on `diagnostics` and
// ends the program with status 1, rather than running with them.
void DropAllPrivilegesOrExit(hw::process::PrivilegeCalls& calls, const std::string& programName,
                             std::ostream& diagnostics);

}  // namespace kelvane::app
