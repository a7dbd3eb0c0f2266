#pragma once
// Seams for tests: stand-ins for the message box and the bell, and an
// observer of timer ticks. Empty handlers restore the real ones.

#include <functional>
#include <memory>

#include "winfw/desktop_bell.h"
#include "winfw/win_types.h"

namespace kelvane::winfw {

struct MessageBoxRequest {
    const char* text;
    const char* caption;
    UINT type;
    HWND owner;
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Takes every MessageBeep in place of the desktop bell.
using BeepHandler = std::function<void(UINT type)>;
void SetBeepHandler(BeepHandler handler);

// The desktop bell MessageBeep rings when no beep handler is set; nullptr
// puts the real one (libcanberra, the X bell) back.
void SetDesktopBell(std::unique_ptr<DesktopBell> bell);

// Told of each WM_TIMER just before its window gets it, whether a timer
// or a sender delivers it (the simulator counts the monitor's polls with
// it). One observer at a time.
using TickObserver = std::function<void(HWND window, UINT_PTR id)>;
void SetTickObserver(TickObserver observer);

}  // namespace kelvane::winfw
