#pragma once
// What the keeper does to itself once it holds the ports: die with the
// window process, close every descriptor it does not need, and allow no
// system call but reading its socket and writing it (or stderr).

#include <initializer_list>

namespace kelvane::hw::keeper {

// PR_SET_PDEATHSIG; false when the parent `parent` is already gone.
bool DieWithParent(int parent);

// Closes every descriptor but these.
void CloseAllBut(std::initializer_list<int> keep);

// The seccomp filter: read on `socket`, write on `socket` and stderr, exit.
// Needs no-new-privileges. 0, or the negative errno of the failure.
int AllowOnlySocketTraffic(int socket);

}  // namespace kelvane::hw::keeper
