// SPDX-License-Identifier: MIT
#include "desktop/desktop.h"

#include <QApplication>

#include "desktop/bell.h"
#include "desktop/close_on_signals.h"
#include "desktop/notifications.h"
#include "desktop/open_application.h"
#include "winfw/services.h"
#include "winfw/window_handle.h"

namespace kelvane::desktop {
namespace {

winfw::DesktopServices Ours() {
    winfw::DesktopServices services;
    services.openApplication = &OpenApplication;
    // Each call makes a new watcher, whose constructor installs the signal handlers and whose
    // destructor restores them, so they last as long as the returned pointer is held. The shared
    // pointer to void still runs the right destructor.
    services.duringRun = [] { return std::shared_ptr<void>(std::make_shared<CloseOnSignals>()); };
    services.bell = &RingTheDesktopBell;
    services.notify = [](const winfw::NotificationRequest& request) {
        // A withdrawal is matched by its summary alone; body and icon are not read.
        if (request.withdraw) {
            TheDesktopNotifications().Withdraw(winfw::FromText(request.summary));
            return;
        }
        TheDesktopNotifications().Notify(winfw::FromText(request.summary),
                                         winfw::FromText(request.body),
                                         winfw::FromText(request.iconName));
    };
    return services;
}

}  // namespace

struct ScopedDesktop::Services {
    winfw::ScopedDesktopServices inPlace{Ours()};
};

ScopedDesktop::ScopedDesktop() : services_(std::make_unique<Services>()) {}

// Defaulted here, where Services is complete, as the unique_ptr needs that to delete it.
ScopedDesktop::~ScopedDesktop() = default;

}  // namespace kelvane::desktop
