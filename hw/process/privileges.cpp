// SPDX-License-Identifier: MIT
#include "hw/process/privileges.h"

#include <cap-ng.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <linux/capability.h>
#include <cerrno>

namespace kelvane::hw::process {
namespace {

Status ErrnoResult(int result) {
    if (result != 0) return Error(errno);
    return {};
}

Status CapngResult(int result) {
    if (result != 0) return Error(-result);
    return {};
}

class SystemCalls final : public PrivilegeCalls {
public:
    bool MayDropBoundingSet() override {
        return capng_get_caps_process() == 0 &&
               capng_have_capability(CAPNG_EFFECTIVE, CAP_SETPCAP) != 0;
    }
    Status DropBoundingSet() override {
        capng_clear(CAPNG_SELECT_BOUNDS);
        return CapngResult(capng_apply(CAPNG_SELECT_BOUNDS));
    }
    Status DropCapabilitySets() override {
        capng_clear(CAPNG_SELECT_CAPS);
        return CapngResult(capng_apply(CAPNG_SELECT_CAPS));
    }
    Status ClearAmbientSet() override {
        Status cleared = ErrnoResult(prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0));
        // Kernels before 4.3 have no ambient set to clear.
        if (!cleared && cleared.error().code == EINVAL) return {};
        return cleared;
    }
    Status SetNoNewPrivileges() override {
        return ErrnoResult(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0));
    }
    bool AnyCapabilityLeft() override {
        return capng_get_caps_process() != 0 ||
               capng_have_capabilities(CAPNG_SELECT_CAPS) != CAPNG_NONE ||
               capng_have_capabilities(CAPNG_SELECT_AMBIENT) != CAPNG_NONE;
    }
    bool NoNewPrivilegesSet() override { return prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1; }
};

// The code as the calls give it: negative.
Error Failed(const char* step, const Error& error) {
    return Error(error.code, std::string(step) + " failed with " + std::to_string(-error.code));
}

}  // namespace

PrivilegeCalls& SystemPrivileges() {
    static SystemCalls calls;
    return calls;
}

Status DropAllPrivileges(PrivilegeCalls& calls) {
    // The bounding set first, while CAP_SETPCAP may still be held. Without
    // it, or if the drop fails, the set stays, which is harmless: with
    // no-new-privileges, execve grants nothing beyond what the process
    // already holds. So a failure there, unlike the others, does not stop
    // the program.
    if (calls.MayDropBoundingSet()) static_cast<void>(calls.DropBoundingSet());
    if (const Status dropped = calls.DropCapabilitySets(); !dropped) {
        return Failed("dropping the capability sets", dropped.error());
    }
    if (const Status cleared = calls.ClearAmbientSet(); !cleared) {
        return Failed("clearing the ambient capabilities", cleared.error());
    }
    if (const Status set = calls.SetNoNewPrivileges(); !set) {
        return Failed("setting no-new-privileges", set.error());
    }
    if (calls.AnyCapabilityLeft()) return Error(0, "capabilities were left after dropping them");
    if (!calls.NoNewPrivilegesSet()) return Error(0, "no-new-privileges did not stay set");
    return {};
}

ProcessIds CurrentProcessIds() { return {getuid(), geteuid(), getgid(), getegid()}; }

Status CheckNotSetId(const ProcessIds& ids) {
    if (ids.uid == ids.euid && ids.gid == ids.egid) return {};
    return Error(EPERM);
}

RawIoRight CurrentRawIoRight() {
    RawIoRight right;
    right.permitted =
        capng_get_caps_process() == 0 && capng_have_capability(CAPNG_PERMITTED, CAP_SYS_RAWIO) != 0;
    right.ambient = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_SYS_RAWIO, 0, 0) == 1;
    return right;
}

Status CheckRawIoNotAmbient(const RawIoRight& right) {
    if (!right.ambient) return {};
    return Error(EPERM);
}

bool RunsAsRoot(const ProcessIds& ids) { return ids.uid == 0 || ids.euid == 0; }

Status OpenStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, which is this one: the ones below are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0) return Error(errno, "/dev/null");
        if (opened != fd) {
            close(opened);
            return Error(EBADF, "/dev/null");
        }
    }
    return {};
}

}  // namespace kelvane::hw::process
