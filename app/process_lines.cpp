// SPDX-License-Identifier: MIT
#include "app/process_lines.h"

#include <cstdlib>

#include "hw/process/program_name.h"

namespace kelvane::app {

using hw::process::ProgramName;

std::string SetIdRefusal(const std::string& programPath) {
    return ProgramName(programPath) +
           ": refusing to run setuid or setgid; only file capabilities are supported: " +
           "sudo chmod u-s,g-s " + programPath + " && sudo setcap cap_sys_rawio+ep " + programPath;
}

std::string AmbientRawIoRefusal(const std::string& programPath) {
    return ProgramName(programPath) +
           ": refusing to run with cap_sys_rawio as an ambient capability, which "
           "every program started from here would inherit; start it without, and "
           "grant the I/O ports to the program file alone: sudo setcap "
           "cap_sys_rawio+ep " +
           programPath;
}

std::string RootAdvice(const std::string& programPath) {
    return ProgramName(programPath) +
           ": running as root, which it needs not and should not; run it as your own user, "
           "with the I/O ports granted to the program file if it needs them: sudo setcap "
           "cap_sys_rawio+ep " +
           programPath;
}

std::string PrivilegesKept(const std::string& programName, const hw::Error& error) {
    return programName + ": could not give up its privileges (" + error.detail +
           "); stopping rather than running with them. Report this as a bug.";
}

void DropAllPrivilegesOrExit(hw::process::PrivilegeCalls& calls, const std::string& programName,
                             std::ostream& diagnostics) {
    const hw::Status dropped = hw::process::DropAllPrivileges(calls);
    if (dropped) return;
    diagnostics << PrivilegesKept(programName, dropped.error()) << "\n";
    diagnostics.flush();
    std::exit(1);
}

}  // namespace kelvane::app
