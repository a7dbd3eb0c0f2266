// SPDX-License-Identifier: MIT
#pragma once
// SIGTERM, SIGINT and SIGHUP end the program with status 0, as closing
// its window does, from the program's first line on. While a window's loop
// runs, the window closes at once (see close_on_signals.h); at any other
// time (before the window, inside the toolkit's start, on the way out) the
// handler ends the program itself, there and then, so that no start that
// hangs (a display or a session bus that never answers) outlives a signal.

#include <sys/types.h>

namespace kelvane::desktop {

// First thing in main. Installs the handler, which opens no descriptor and
// allocates nothing, so whatever runs next (opening fds 0-2, forking the
// port keeper) runs as before. A signal the program was started with
// ignored (nohup) stays ignored.
void RecordEndSignals() noexcept;

// The signal recorded since, or 0.
int RecordedEndSignal() noexcept;

// A child to kill and reap when a signal ends the program outside a
// window's loop (the port keeper); 0 for none.
void EndWithProgram(pid_t child) noexcept;

}  // namespace kelvane::desktop
