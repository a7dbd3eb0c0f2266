// SPDX-License-Identifier: MIT
#pragma once
// Giving up every right before anything else runs: all capabilities
// (effective, permitted, inheritable, ambient, and the bounding set where
// that is allowed) and, with no-new-privileges, the chance of regaining any
// through execve. Each step's result is checked; a step that fails and
// would leave a right behind is a failure, which the caller must not run
// past. And what the process checks of its own rights at start. Facts
// only: the mains word the lines they print.

#include <sys/types.h>

#include <string>

#include "hw/result.h"

namespace kelvane::hw::process {

// The libcap-ng and prctl calls. A failure's code is the errno, or for
// libcap-ng's capng_apply, which gives none, minus what it returned.
class PrivilegeCalls {
public:
    virtual ~PrivilegeCalls() = default;
    virtual bool MayDropBoundingSet() = 0;  // holds CAP_SETPCAP
    virtual Status DropBoundingSet() = 0;
    virtual Status DropCapabilitySets() = 0;  // effective, permitted, inheritable
    virtual Status ClearAmbientSet() = 0;
    virtual Status SetNoNewPrivileges() = 0;
    // Read back from the kernel after the drops.
    virtual bool AnyCapabilityLeft() = 0;
    virtual bool NoNewPrivilegesSet() = 0;
};

PrivilegeCalls& SystemPrivileges();

// Done when every right is gone; else the error's detail says which step
// failed, and how.
Status DropAllPrivileges(PrivilegeCalls& calls);

struct ProcessIds {
    uid_t uid, euid;
    gid_t gid, egid;
};
ProcessIds CurrentProcessIds();

// Installed setuid or setgid, the program would run with another's rights
// that no capability drop takes away: then fails (EPERM).
Status CheckNotSetId(const ProcessIds& ids);

// What the process holds of the right to raw I/O ports. Granted to the
// program file by an administrator (setcap), it is in the permitted set:
// that grant is the consent to the raw ports. Root holds it too.
struct RawIoRight {
    bool permitted = false;  // CAP_SYS_RAWIO in the permitted set
    bool ambient = false;    // and in the ambient set
};
RawIoRight CurrentRawIoRight();

// cap_sys_rawio as an ambient capability passes on to every program the
// granting process starts, so it is no consent to this one: then fails
// (EPERM).
Status CheckRawIoNotAmbient(const RawIoRight& right);

// Root by its real or effective user id (the root group alone is not).
bool RunsAsRoot(const ProcessIds& ids);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// none the program opens later (the port keeper's socket, the lock) can
// land there and take stdout's or stderr's writes. Call it first of all.
Status OpenStandardDescriptors();

}  // namespace kelvane::hw::process
