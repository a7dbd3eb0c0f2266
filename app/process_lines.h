// SPDX-License-Identifier: MIT
#pragma once
// What kelvane tells of its own rights, from the facts hw/process finds:
// the lines refusing to run, the advice to root, and the stop when the
// rights cannot be given up. Each line without its newline.

#include <ostream>
#include <string>

#include "hw/process/privileges.h"
#include "hw/process/run_as_user.h"
#include "hw/result.h"

namespace kelvane::app {

// `programPath` is argv[0], whose file name begins each line; `programFile`
// the program's file as a shell word (ShellWord(ProgramFile(...))), which
// the suggested commands name; empty: `programPath`, quoted.

// Installed setuid or setgid (CheckNotSetId failed).
std::string SetIdRefusal(const std::string& programPath, const std::string& programFile = {});
// Started with cap_sys_rawio as an ambient capability (CheckRawIoNotAmbient failed).
std::string AmbientRawIoRefusal(const std::string& programPath,
                                const std::string& programFile = {});
// Started as root (RunsAsRoot).
std::string RootAdvice(const std::string& programPath, const std::string& programFile = {});
// Started as root with no user who asked for it (RequestingUser): refused.
std::string RootRefusal(const std::string& programPath, const std::string& programFile = {});
// Started as root for `user`, whose desktop `foreign` is not (DesktopNotOf).
std::string ForeignDesktopRefusal(const std::string& programPath, const hw::process::User& user,
                                  const hw::process::ForeignDesktop& foreign);
// BecomeUser failed so.
std::string UserNotBecome(const std::string& programPath, const hw::process::User& user,
                          const hw::Error& error);
// DropAllPrivileges failed so.
std::string PrivilegesKept(const std::string& programName, const hw::Error& error);

// Gives up every right; when that fails, says so on `diagnostics` and
// ends the program with status 1, rather than running with them.
void DropAllPrivilegesOrExit(hw::process::PrivilegeCalls& calls, const std::string& programName,
                             std::ostream& diagnostics);

}  // namespace kelvane::app
