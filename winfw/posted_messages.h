// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: the queue behind PostMessage. Another thread adds to it
// under a lock of its own and wakes the window's thread through a pipe that
// a socket notifier there watches; nothing of Qt's is touched off that
// thread, and the lock and the pipe are what orders the two threads'
// accesses (a race checker sees both).

#include <functional>

#include "winfw/win_types.h"

namespace kelvane::winfw {

// Makes the queue's receiving end on the calling thread, once: the window
// thread does so as it makes its first window (and Qt-side code that takes
// calls from other threads, before they can post), so that no other thread
// posts before it.
void PreparePostedMessages();

// From any thread: `call` runs on the window thread, from its event loop, in
// order with the posted messages. `owner` names it for DropPosted.
void PostToWindowThread(const void* owner, std::function<void()> call);

// Drops what is still queued for `owner` (a window being destroyed, an
// object going): it will not run.
void DropPosted(const void* owner);

}  // namespace kelvane::winfw
