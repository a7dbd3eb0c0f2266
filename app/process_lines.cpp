// SPDX-License-Identifier: MIT
#include "app/process_lines.h"

#include <cstdlib>
#include <cstring>

#include "hw/process/program_name.h"

namespace kelvane::app {

using hw::process::ProgramName;

namespace {
// Words the messages about the program's rights and, in DropAllPrivilegesOrExit, ends the process
// when they cannot be given up. The other functions return their text without printing it, so the
// caller chooses the stream and whether to go on. The suggested commands get their file name here:
// a given programFile goes in unchanged and so must be quoted for the shell already, while an
// empty one is replaced by programPath, quoted by ShellWord.
std::string File(const std::string& programPath, const std::string& programFile) {
    return programFile.empty() ? hw::process::ShellWord(programPath) : programFile;
}
}  // namespace

std::string SetIdRefusal(const std::string& programPath, const std::string& programFile) {
    const std::string file = File(programPath, programFile);
    // The commands are joined with &&, so the capability is granted only once the setuid and
    // setgid bits are cleared.
    return ProgramName(programPath) +
           ": refusing to run setuid or setgid; only file capabilities are supported: " +
           "sudo chmod u-s,g-s " + file + " && sudo setcap cap_sys_rawio+ep " + file;
}

std::string AmbientRawIoRefusal(const std::string& programPath, const std::string& programFile) {
    // The +ep in the command puts the capability in the file's permitted and effective sets, not
    // the inheritable one, so programs started from this one do not get it that way.
    return ProgramName(programPath) +
           ": refusing to run with cap_sys_rawio as an ambient capability, which "
           "every program started from here would inherit; start it without, and "
           "grant the I/O ports to the program file alone: sudo setcap "
           "cap_sys_rawio+ep " +
           File(programPath, programFile);
}

std::string RootAdvice(const std::string& programPath, const std::string& programFile) {
    return ProgramName(programPath) +
           ": running as root, which it needs not and should not; run it as your own user, "
           "with the I/O ports granted to the program file if it needs them: sudo setcap "
           "cap_sys_rawio+ep " +
           File(programPath, programFile);
}

namespace {
// A user named "guest" with uid 1000 reads "guest, uid 1000"; one without a name reads "uid 1000".
std::string Named(const hw::process::User& user) {
    const std::string uid = "uid " + std::to_string(user.uid);
    return user.name.empty() ? uid : user.name + ", " + uid;
}
}  // namespace

std::string RootRefusal(const std::string& programPath, const std::string& programFile) {
    return ProgramName(programPath) +
           ": refusing to run its window as root, where whatever it loads could do what root "
           "can; run it as your own user (started with sudo or pkexec, it gives up root for "
           "the user who asked once its port keeper holds the I/O ports), and to let it use "
           "the ports grant them to the program file: sudo setcap cap_sys_rawio+ep " +
           File(programPath, programFile);
}

std::string ForeignDesktopRefusal(const std::string& programPath, const hw::process::User& user,
                                  const hw::process::ForeignDesktop& foreign) {
    // Names both the user asked for and the owner of foreign.path, so that the reader sees which
    // two users do not match.
    return ProgramName(programPath) + ": started as root for " + Named(user) + " (" + user.from +
           "), but " + foreign.what + ", " + foreign.path + ", belongs to uid " +
           std::to_string(foreign.owner) +
           ", so its window cannot run as that user; run it as the user whose display and "
           "session bus these are.";
}

std::string UserNotBecome(const std::string& programPath, const hw::process::User& user,
                          const hw::Error& error) {
    // A code of 0 stands for no system error, so the detail is shown alone; any other code is
    // taken as an errno value, and its strerror text follows after a colon.
    return ProgramName(programPath) + ": could not give up root for " + Named(user) + " (" +
           error.detail + (error.code ? std::string(": ") + std::strerror(error.code) : "") +
           "); stopping rather than running its window as root.";
}

// Takes the name ready to print, where the functions above take argv[0] and cut the name from it
// with ProgramName.
std::string PrivilegesKept(const std::string& programName, const hw::Error& error) {
    return programName + ": could not give up its privileges (" + error.detail +
           "); stopping rather than running with them. Report this as a bug.";
}

void DropAllPrivilegesOrExit(hw::process::PrivilegeCalls& calls, const std::string& programName,
                             std::ostream& diagnostics) {
    const hw::Status dropped = hw::process::DropAllPrivileges(calls);
    if (dropped) return;
    diagnostics << PrivilegesKept(programName, dropped.error()) << "\n";
    // std::exit does not unwind the stack, so a stream that is a local of some caller would never
    // be destroyed and could lose the line; hence the flush first.
    diagnostics.flush();
    std::exit(1);
}

}  // namespace kelvane::app
