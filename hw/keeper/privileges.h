#pragma once
// Giving up every right before anything else runs: all capabilities
// (effective, permitted, inheritable, ambient, and the bounding set where
// that is allowed) and, with no-new-privileges, the chance of regaining any
// through execve. Each step's result is checked; a step that fails and
// would leave a right behind stops the program.

#include <sys/types.h>

#include <ostream>
#include <string>

namespace kelvane::hw::keeper {

// The libcap-ng and prctl calls, each giving 0 or a negative error.
class PrivilegeCalls {
public:
    virtual ~PrivilegeCalls() = default;
    virtual bool MayDropBoundingSet() = 0;  // holds CAP_SETPCAP
    virtual int DropBoundingSet() = 0;
    virtual int DropCapabilitySets() = 0;  // effective, permitted, inheritable
    virtual int ClearAmbientSet() = 0;
    virtual int SetNoNewPrivileges() = 0;
    // Read back from the kernel after the drops.
    virtual bool AnyCapabilityLeft() = 0;
    virtual bool NoNewPrivilegesSet() = 0;
};

PrivilegeCalls& SystemPrivileges();

// Empty when every right is gone; else which step failed, and how.
std::string DropAllPrivileges(PrivilegeCalls& calls);

// The same; on failure one line on `diagnostics`, then exit status 1.
void DropAllPrivilegesOrExit(PrivilegeCalls& calls, const std::string& programName,
                             std::ostream& diagnostics);

struct ProcessIds {
    uid_t uid, euid;
    gid_t gid, egid;
};
ProcessIds CurrentProcessIds();

// Installed setuid or setgid, the program would run with another's rights
// that no capability drop takes away: the line refusing it, else empty.
std::string SetIdRefusal(const ProcessIds& ids, const std::string& programPath);

}  // namespace kelvane::hw::keeper
