// SPDX-License-Identifier: MIT
#pragma once
// What the keeper does to itself once it holds the ports: die with the
// window process, close every descriptor it does not need, and allow no
// system call but reading its socket and writing it (or stderr).

#include <initializer_list>

#include "hw/result.h"

namespace kelvane::hw::keeper {

// PR_SET_PDEATHSIG; fails with ESRCH when the parent `parent` is already gone.
Status DieWithParent(int parent);

// Closes every descriptor but these.
void CloseAllBut(std::initializer_list<int> keep);

// The seccomp filter: read on `socket`, write on `socket` and stderr, exit.
// Needs no-new-privileges.
Status AllowOnlySocketTraffic(int socket);

}  // namespace kelvane::hw::keeper
