// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: the desktop's notification service, as freedesktop.org's
// Desktop Notifications protocol defines it: org.freedesktop.Notifications
// on the session bus.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>

namespace kelvane::desktop {

class DesktopNotifications : public QObject {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // The freedesktop urgency levels: 0 low, 1 normal, 2 critical.
    static constexpr unsigned char kCritical = 2;

    // On the session bus, where one is to be found without starting one.
    DesktopNotifications();
    explicit DesktopNotifications(QDBusConnection bus);

    // Sends one critical notification and returns at once: the answer
    // (the id the service gives it) comes back later, or an error where no
    // service answers, which is dropped. False when there is no bus.
    bool Notify(const QString& summary, const QString& body, const QString& iconName);

    // Closes the last notification of this summary (CloseNotification),
    // also one whose id is still to come: it is closed as the id arrives.
    // Nothing when none was shown. False when there is no bus.
    bool Withdraw(const QString& summary);

    // Answers still to come.
    int Pending() const { return pending_; }

private:
    QDBusConnection bus_;
    // The id the service gave the last notification of each summary, which
    // the next one of that summary replaces.
    std::map<QString, unsigned> shown_;
    // Summaries withdrawn while their Notify was still unanswered.
    std::map<QString, int> withdrawnEarly_;
    // Notify calls not yet answered, by summary.
    std::map<QString, int> unanswered_;
    void Close(unsigned id);
    int pending_ = 0;
};

// The program's one, made at the first notification.
DesktopNotifications& TheDesktopNotifications();

}  // namespace kelvane::desktop
