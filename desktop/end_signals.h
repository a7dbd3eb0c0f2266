// SPDX-License-Identifier: MIT
#pragma once
// SIGTERM, SIGINT and SIGHUP end the program with status 0, as closing
// its window does, from the program's first line on. Until the window
// exists a signal is only recorded; then the window closes at once (see
// close_on_signals.h), and a program that ends before it has any window
// ends with status 0 instead of its own.

namespace kelvane::desktop {

// First thing in main. Installs the handler, which records the signal and
// nothing else: it opens no descriptor and allocates nothing, so whatever
// runs next (opening fds 0-2, forking the port keeper) runs as before. A
// signal the program was started with ignored (nohup) stays ignored.
void RecordEndSignals() noexcept;

// The signal recorded since, or 0.
int RecordedEndSignal() noexcept;

}  // namespace kelvane::desktop
