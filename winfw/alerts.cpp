// SPDX-License-Identifier: MIT
// The bell and the desktop's notifications as the program calls them: the
// seams tests put in their place, else the desktop's services.

#include <QApplication>
#include <utility>

#include "winfw/alerts.h"
#include "winfw/hooks.h"
#include "winfw/icon.h"
#include "winfw/services.h"

namespace kelvane::winfw {
namespace {

// Created on first use, so it can be reached even during static initialisation. While it is empty,
// MessageBeep turns to the desktop.
BeepHandler& BellHandler() {
    static BeepHandler handler;
    return handler;
}

NotificationHandler& Handler() {
    static NotificationHandler handler;
    return handler;
}

}  // namespace

// Hands back the previous handler so that the caller can restore it later; exchanging in an empty
// one brings the desktop's bell back.
BeepHandler detail::ExchangeBeepHandler(BeepHandler handler) {
    return std::exchange(BellHandler(), std::move(handler));
}

NotificationHandler detail::ExchangeNotificationHandler(NotificationHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

}  // namespace kelvane::winfw

namespace fw = kelvane::winfw;

BOOL MessageBeep(UINT type) {
    // A handler takes the call whole and works without an application object. Otherwise the
    // desktop's bell comes first and Qt's beep second; with no application nothing sounds, and the
    // result is still TRUE.
    if (fw::BellHandler()) {
        fw::BellHandler()(type);
    } else if (QApplication::instance()) {
        const auto& bell = fw::TheDesktopServices().bell;
        if (bell) {
            bell();
        } else {
            QApplication::beep();
        }
    }
    return TRUE;
}

void NotifyDesktop(const char* summary, const char* body, HICON icon) {
    // Null texts become empty strings, and no icon leaves a null icon name.
    const fw::NotificationRequest request{summary ? summary : "", body ? body : "",
                                          icon ? icon->themeName : nullptr};
    if (fw::Handler()) {
        fw::Handler()(request);
        return;
    }
    if (!QCoreApplication::instance()) return;
    if (const auto& notify = fw::TheDesktopServices().notify) notify(request);
}

void WithdrawDesktopNotification(const char* summary) {
    // Withdrawal takes the same route as showing, told apart by the flag, so the summary must be
    // the one given to NotifyDesktop.
    const fw::NotificationRequest request{
        .summary = summary ? summary : "", .body = "", .iconName = nullptr, .withdraw = true};
    if (fw::Handler()) {
        fw::Handler()(request);
        return;
    }
    if (!QCoreApplication::instance()) return;
    if (const auto& notify = fw::TheDesktopServices().notify) notify(request);
}
