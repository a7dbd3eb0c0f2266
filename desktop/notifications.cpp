// SPDX-License-Identifier: MIT
#include "desktop/notifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QVariantMap>
#include <utility>

namespace kelvane::desktop {
namespace {

Q_LOGGING_CATEGORY(lcNotifications, "kelvane.notifications", QtWarningMsg)

// Where the session bus is, as the bus library would look for it, short of
// launching one: a program with no bus gets none started for it.
bool SessionBusKnown() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

QDBusConnection SessionBus() {
    return SessionBusKnown() ? QDBusConnection::sessionBus()
                             : QDBusConnection(QStringLiteral("kelvane-no-session-bus"));
}

}  // namespace

DesktopNotifications::DesktopNotifications() : DesktopNotifications(SessionBus()) {}

DesktopNotifications::DesktopNotifications(QDBusConnection bus) : bus_(std::move(bus)) {}

bool DesktopNotifications::Notify(const QString& summary, const QString& body,
                                  const QString& iconName) {
    if (!bus_.isConnected()) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const auto replaces = shown_.find(summary);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(kCritical));
    // Lets the service show the program's name and apply its settings for it.
    if (const QString entry = QGuiApplication::desktopFileName(); !entry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), entry);
    }
    call << QCoreApplication::applicationName()
         << uint(replaces == shown_.end() ? 0 : replaces->second) << iconName << summary << body
         << QStringList() << hints << int(-1);  // -1: the service's own timeout

    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    ++pending_;
    ++unanswered_[summary];
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary](QDBusPendingCallWatcher* done) {
                --pending_;
                if (--unanswered_[summary] == 0) unanswered_.erase(summary);
                const QDBusPendingReply<uint> reply = *done;
                if (reply.isError()) {
                    qCDebug(lcNotifications) << "not shown:" << reply.error().message();
                } else if (auto early = withdrawnEarly_.find(summary);
                           early != withdrawnEarly_.end()) {
                    // Withdrawn before it was known by its id: closed now.
                    if (--early->second == 0) withdrawnEarly_.erase(early);
                    Close(reply.value());
                } else {
                    shown_[summary] = reply.value();
                }
                done->deleteLater();
            });
    return true;
}

bool DesktopNotifications::Withdraw(const QString& summary) {
    if (!bus_.isConnected()) return false;
    if (const auto unanswered = unanswered_.find(summary); unanswered != unanswered_.end()) {
        // Each answer still to come is for a notification now withdrawn.
        withdrawnEarly_[summary] = unanswered->second;
    }
    if (const auto shown = shown_.find(summary); shown != shown_.end()) {
        Close(shown->second);
        shown_.erase(shown);
    }
    return true;
}

void DesktopNotifications::Close(unsigned id) {
    // Fire and forget: one the user closed already is no error worth a word.
    bus_.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                  QStringLiteral("CloseNotification"))
                   << uint(id));
}

DesktopNotifications& TheDesktopNotifications() {
    // Never destroyed: a reply may still come in while the program ends.
    static auto* notifications = new DesktopNotifications;
    return *notifications;
}

}  // namespace kelvane::desktop
