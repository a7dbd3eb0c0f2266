// SPDX-License-Identifier: MIT
#include "hw/keeper/keeper_confinement.h"

#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace kelvane::hw::keeper {

Status DieWithParent(int parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) return Error(errno);
    // The parent may have ended before the signal was asked for.
    if (getppid() != parent) return Error(ESRCH);
    return {};
}

void CloseAllBut(std::initializer_list<int> keep) {
    std::vector<int> kept(keep);
    std::sort(kept.begin(), kept.end());
    unsigned first = 0;
    for (const int fd : kept) {
        if (fd < 0) continue;
        if (static_cast<unsigned>(fd) > first) close_range(first, fd - 1, 0);
        first = fd + 1;
    }
    close_range(first, UINT_MAX, 0);
}

// libseccomp gives 0, or minus the errno.
Status AllowOnlySocketTraffic(int socket) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return Error(ENOMEM);
    const auto fd = static_cast<scmp_datum_t>(socket);
    const int results[] = {
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(read), 1, SCMP_A0(SCMP_CMP_EQ, fd, 0)),
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, fd, 0)),
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1,
                         SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(STDERR_FILENO), 0)),
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(exit_group), 0),
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(exit), 0),
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(rt_sigreturn), 0),
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer asks where the signal stack is (and changes
        // nothing) before every call that does not return.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(sigaltstack), 1,
                         SCMP_A0(SCMP_CMP_EQ, 0, 0)),
        // A free it quarantines may need a new batch of its own bookkeeping
        // (libseccomp frees the filter's program once it is loaded): memory
        // of no file, never executable. Only in that build.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 2,
                         SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0),
                         SCMP_A4(SCMP_CMP_EQ, static_cast<scmp_datum_t>(-1), 0)),
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(munmap), 0),
#endif
    };
    for (const int result : results) {
        if (result != 0) {
            seccomp_release(filter);
            return Error(-result);
        }
    }
    const int loaded = seccomp_load(filter);
    // Not released once loaded: freeing might hand memory back to the
    // kernel, a call the filter now refuses. The keeper ends with _exit.
    if (loaded != 0) {
        seccomp_release(filter);
        return Error(-loaded);
    }
    return {};
}

}  // namespace kelvane::hw::keeper
