// SPDX-License-Identifier: MIT
#pragma once
// The desktop's services behind the window library's operations: the
// application made with the display check, end signals that close the
// windows, the sound theme's bell behind MessageBeep, the notification
// service behind NotifyDesktop. Each program puts them in place once, from
// app/; code written against the window library never sees them.

#include <memory>

namespace kelvane::desktop {

// Puts the services in place for its life, then what was there before.
class ScopedDesktop {
public:
    ScopedDesktop();
    ~ScopedDesktop();
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;

private:
    struct Services;
    std::unique_ptr<Services> services_;
};

}  // namespace kelvane::desktop
