// SPDX-License-Identifier: MIT
#pragma once
// Seams: stand-ins for the message box, the bell and the desktop's
// notifications (for tests), and an observer of timer ticks (the
// simulator's poll count). Each is put in place by a guard, for the
// guard's life; then what was there before is back. An empty handler means
// the real one (services.h).

#include <functional>
#include <utility>

#include "winfw/win_types.h"

namespace kelvane::winfw {

struct MessageBoxRequest {
    const char* text;
    const char* caption;
    UINT type;
    HWND owner;
};
// Shows a box in place of the real one and gives its result.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Takes every MessageBeep in place of the desktop bell.
using BeepHandler = std::function<void(UINT type)>;

struct NotificationRequest {
    const char* summary;
    const char* body;
    const char* iconName;  // the icon's installed name, or nullptr
    // Takes the last notification of this summary off the screen; the
    // body and icon are empty then.
    bool withdraw = false;
};
// Takes every NotifyDesktop in place of the notification service.
using NotificationHandler = std::function<void(const NotificationRequest&)>;

// Told of each WM_TIMER just before its window gets it, whether a timer
// or a sender delivers it.
using TickObserver = std::function<void(HWND window, UINT_PTR id)>;

namespace detail {
// Each puts its argument in place and gives back what was there.
MessageBoxHandler ExchangeMessageBoxHandler(MessageBoxHandler handler);
BeepHandler ExchangeBeepHandler(BeepHandler handler);
NotificationHandler ExchangeNotificationHandler(NotificationHandler handler);
TickObserver ExchangeTickObserver(TickObserver observer);
}  // namespace detail

// Puts a hook in place for the life of the object, then the one before.
template <typename Hook, Hook (*Exchange)(Hook)>
class ScopedHook {
public:
    explicit ScopedHook(Hook hook) : previous_(Exchange(std::move(hook))) {}
    ~ScopedHook() { Exchange(std::move(previous_)); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Hook previous_;
};

using ScopedMessageBoxHandler = ScopedHook<MessageBoxHandler, &detail::ExchangeMessageBoxHandler>;
using ScopedBeepHandler = ScopedHook<BeepHandler, &detail::ExchangeBeepHandler>;
using ScopedNotificationHandler =
    ScopedHook<NotificationHandler, &detail::ExchangeNotificationHandler>;
using ScopedTickObserver = ScopedHook<TickObserver, &detail::ExchangeTickObserver>;

}  // namespace kelvane::winfw
