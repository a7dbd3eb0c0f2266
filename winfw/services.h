// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: what the framework's operations hand on to the desktop,
// whose services live beside the framework (desktop/) and put themselves
// here. Each empty one is the bare toolkit's: a plain application object,
// nothing around the run, Qt's beep, no notification.

#include <functional>
#include <memory>

#include "winfw/hooks.h"

class QApplication;

namespace kelvane::winfw {

struct DesktopServices {
    // Makes the application object where AfxWinMain finds none. `argc`
    // outlives the result.
    std::function<std::unique_ptr<QApplication>(int& argc, char** argv)> openApplication;
    // Made just before InitInstance and held until the application's run
    // is over.
    std::function<std::shared_ptr<void>()> duringRun;
    // What MessageBeep rings when no beep handler takes it.
    std::function<void()> bell;
    // Where NotifyDesktop goes when no notification handler takes it.
    NotificationHandler notify;
};

const DesktopServices& TheDesktopServices();

namespace detail {
DesktopServices ExchangeDesktopServices(DesktopServices services);
}  // namespace detail

using ScopedDesktopServices = ScopedHook<DesktopServices, &detail::ExchangeDesktopServices>;

}  // namespace kelvane::winfw
