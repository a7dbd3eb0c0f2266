/*
 * Strips the running process of its capabilities through libcap-ng and prctl, then reads the
 * result back from the kernel. DropAllPrivileges runs the steps in a fixed order over the
 * PrivilegeCalls interface and returns text: empty for success, otherwise what stopped it.
 * DropAllPrivilegesOrExit turns such text into a diagnostic and an exit. SetIdRefusal stands
 * apart: it compares the ids it is given and leaves acting on the message to the caller.
 */
#include "hw/keeper/privileges.h"

#include <cap-ng.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <linux/capability.h>
#include <cerrno>
#include <cstdlib>

namespace kelvane::hw::keeper {
namespace {

// errno is meaningful only after a failed call, so it is read only then: a prctl refused with
// EPERM gives -EPERM.
int ErrnoResult(int result) { return result == 0 ? 0 : -errno; }

class SystemCalls final : public PrivilegeCalls {
public:
    // Also loads the process's capabilities into libcap-ng's state, which the clears below edit
    // and capng_apply writes to the kernel. A failed load counts as not holding CAP_SETPCAP.
    bool MayDropBoundingSet() override {
        return capng_get_caps_process() == 0 &&
               capng_have_capability(CAPNG_EFFECTIVE, CAP_SETPCAP) != 0;
    }
    int DropBoundingSet() override {
        capng_clear(CAPNG_SELECT_BOUNDS);
        return capng_apply(CAPNG_SELECT_BOUNDS);
    }
    int DropCapabilitySets() override {
        capng_clear(CAPNG_SELECT_CAPS);
        return capng_apply(CAPNG_SELECT_CAPS);
    }
    int ClearAmbientSet() override {
        const int result = ErrnoResult(prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0));
        // Kernels before 4.3 have no ambient set to clear.
        return result == -EINVAL ? 0 : result;
    }
    int SetNoNewPrivileges() override {
        return ErrnoResult(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0));
    }
    // Loads the state afresh, as the clears emptied libcap-ng's copy whatever the kernel did. A
    // failed load counts as something left. The bounding set is not examined, since
    // DropAllPrivileges tolerates it staying.
    bool AnyCapabilityLeft() override {
        return capng_get_caps_process() != 0 ||
               capng_have_capabilities(CAPNG_SELECT_CAPS) != CAPNG_NONE ||
               capng_have_capabilities(CAPNG_SELECT_AMBIENT) != CAPNG_NONE;
    }
    bool NoNewPrivilegesSet() override { return prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1; }
};

std::string Failed(const char* step, int result) {
    return std::string(step) + " failed with " + std::to_string(result);
}

}  // namespace

PrivilegeCalls& SystemPrivileges() {
    static SystemCalls calls;
    return calls;
}

std::string DropAllPrivileges(PrivilegeCalls& calls) {
    // The bounding set first, while CAP_SETPCAP may still be held. Without
    // it, or if the drop fails, the set stays, which is harmless: with
    // no-new-privileges, execve grants nothing beyond what the process
    // already holds. So a failure there, unlike the others, does not stop
    // the program.
    if (calls.MayDropBoundingSet()) calls.DropBoundingSet();
    if (const int result = calls.DropCapabilitySets(); result != 0) {
        return Failed("dropping the capability sets", result);
    }
    if (const int result = calls.ClearAmbientSet(); result != 0) {
        return Failed("clearing the ambient capabilities", result);
    }
    if (const int result = calls.SetNoNewPrivileges(); result != 0) {
        return Failed("setting no-new-privileges", result);
    }
    if (calls.AnyCapabilityLeft()) return "capabilities were left after dropping them";
    if (!calls.NoNewPrivilegesSet()) return "no-new-privileges did not stay set";
    return {};
}

void DropAllPrivilegesOrExit(PrivilegeCalls& calls, const std::string& programName,
                             std::ostream& diagnostics) {
    const std::string failure = DropAllPrivileges(calls);
    if (failure.empty()) return;
    diagnostics << programName << ": could not give up its privileges (" << failure
                << "); stopping rather than running with them. Report this as a bug.\n";
    // std::exit does not destroy the callers' local objects, so a buffered stream among them could
    // lose the line without this.
    diagnostics.flush();
    std::exit(1);
}

ProcessIds CurrentProcessIds() { return {getuid(), geteuid(), getgid(), getegid()}; }

std::string SetIdRefusal(const ProcessIds& ids, const std::string& programPath) {
    // A program started through sudo passes, with real and effective ids both 0; uid 1000 with
    // euid 0 is refused.
    if (ids.uid == ids.euid && ids.gid == ids.egid) return {};
    const std::size_t slash = programPath.rfind('/');
    const std::string name =
        slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    return name + ": refusing to run setuid or setgid; only file capabilities are supported: " +
           "sudo chmod u-s,g-s " + programPath + " && sudo setcap cap_sys_rawio+ep " + programPath +
           "\n";
}

}  // namespace kelvane::hw::keeper
