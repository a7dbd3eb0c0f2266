// SPDX-License-Identifier: MIT
// The desktop notifications on a private session bus (each test runs under
// dbus-run-session), against a stand-in for the desktop's notification
// service: what goes out for a warning, that nothing waits for the
// service, and that without one the monitor warns as it always has.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QTest>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/notifications.h"
#include "monitor/monitoring_state.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "winfw/hooks.h"

namespace {

using kelvane::desktop::DesktopNotifications;

struct Received {
    QString appName;
    uint replacesId;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout;
};

// org.freedesktop.Notifications as the desktop's service offers it, on a
// connection of its own: it records each Notify and answers with a new id.
class StandInService : public QDBusVirtualObject {
public:
    StandInService()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in")) {}
    ~StandInService() override {
        bus_.unregisterObject(DesktopNotifications::kPath);
        bus_.unregisterService(DesktopNotifications::kService);
        QDBusConnection::disconnectFromBus("stand-in");
    }

    bool Start() {
        return bus_.isConnected() &&
               bus_.registerVirtualObject(DesktopNotifications::kPath, this) &&
               bus_.registerService(DesktopNotifications::kService);
    }

    std::vector<Received> received;
    std::vector<uint> closed;  // each CloseNotification's id, in order
    uint nextId = 41;
    // Holds the answers to Notify back until told, as a slow service would.
    bool holdAnswers = false;
    std::vector<QDBusMessage> held;
    void Answer() {
        for (const QDBusMessage& message : held) {
            bus_.send(message.createReply(QVariant::fromValue(++nextId)));
        }
        held.clear();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == DesktopNotifications::kInterface &&
            message.member() == "CloseNotification" && message.signature() == "u") {
            closed.push_back(message.arguments()[0].toUInt());
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != DesktopNotifications::kInterface ||
            message.member() != "Notify" || message.signature() != "susssasa{sv}i") {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "not here"));
            return true;
        }
        const QList<QVariant> a = message.arguments();
        received.push_back({a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(),
                            a[4].toString(), a[5].toStringList(),
                            qdbus_cast<QVariantMap>(a[6].value<QDBusArgument>()), a[7].toInt()});
        if (holdAnswers) {
            held.push_back(message);
        } else {
            connection.send(message.createReply(QVariant::fromValue(++nextId)));
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    QDBusConnection bus_;
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: run under dbus-run-session";
    }
};

TEST_F(DesktopNotificationsTest, ACriticalNotificationWithSummaryBodyAndIcon) {
    StandInService service;
    ASSERT_TRUE(service.Start());
    DesktopNotifications notifications(QDBusConnection::sessionBus());

    ASSERT_TRUE(notifications.Notify("The CPU is overheating!", "CPU 71 °C, above the 65 °C limit",
                                     "kelvane"));
    // Sent, not waited for: the service has seen nothing yet.
    EXPECT_TRUE(service.received.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.received.empty(); }));

    ASSERT_EQ(service.received.size(), 1u);
    const Received& got = service.received[0];
    EXPECT_EQ(got.summary, "The CPU is overheating!");
    EXPECT_EQ(got.body, "CPU 71 °C, above the 65 °C limit");
    EXPECT_EQ(got.icon, "kelvane");
    EXPECT_EQ(got.appName, QCoreApplication::applicationName());
    EXPECT_EQ(got.replacesId, 0u);
    EXPECT_TRUE(got.actions.isEmpty());
    EXPECT_EQ(got.expireTimeout, -1);
    const QVariant urgency = got.hints.value("urgency");
    EXPECT_EQ(urgency.metaType(), QMetaType::fromType<uchar>())
        << "a byte, as freedesktop.org's Desktop Notifications protocol has it";
    EXPECT_EQ(urgency.value<uchar>(), 2) << "critical";
}

// One notification per summary stays in the notification area: the next
// of the same summary replaces the one the service last showed.
TEST_F(DesktopNotificationsTest, TheNextOfTheSameSummaryReplacesTheLast) {
    StandInService service;
    ASSERT_TRUE(service.Start());
    DesktopNotifications notifications(QDBusConnection::sessionBus());

    notifications.Notify("The CPU is overheating!", "CPU 71 °C, above the 65 °C limit", "kelvane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.Pending() == 0; }));
    notifications.Notify("The system is overheating!", "System 60 °C, above the 55 °C limit",
                         "kelvane");
    notifications.Notify("The CPU is overheating!", "CPU 72 °C, above the 65 °C limit", "kelvane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.received.size() == 3; }));

    EXPECT_EQ(service.received[1].replacesId, 0u);
    EXPECT_EQ(service.received[1].body, "System 60 °C, above the 55 °C limit");
    EXPECT_EQ(service.received[2].replacesId, 42u) << "the id the first one got";
}

// Without a service the bus answers with an error, which is dropped; a
// service that comes later gets the next one.
TEST_F(DesktopNotificationsTest, WithoutAServiceTheAnswerIsDroppedAndALaterServiceIsFound) {
    DesktopNotifications notifications(QDBusConnection::sessionBus());
    ASSERT_TRUE(notifications.Notify("The CPU is overheating!", "CPU 71 °C", "kelvane"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.Pending() == 0; }));

    StandInService service;
    ASSERT_TRUE(service.Start());
    notifications.Notify("The CPU is overheating!", "CPU 72 °C", "kelvane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.received.empty(); }));
    EXPECT_EQ(service.received[0].body, "CPU 72 °C");
    EXPECT_EQ(service.received[0].replacesId, 0u) << "the failed one was never shown";
}

// A withdrawn notification is closed by the id the service gave it; one of
// another summary stays; a second withdrawal, or one of a summary never
// shown, sends nothing.
TEST_F(DesktopNotificationsTest, AWithdrawnNotificationIsClosedByItsId) {
    StandInService service;
    ASSERT_TRUE(service.Start());
    DesktopNotifications notifications(QDBusConnection::sessionBus());
    notifications.Notify("The CPU is overheating!", "CPU 80 °C, above the 65 °C limit", "kelvane");
    notifications.Notify("The system is overheating!", "System 60 °C", "kelvane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.Pending() == 0; }));

    EXPECT_TRUE(notifications.Withdraw("The CPU is overheating!"));
    notifications.Withdraw("The CPU is overheating!");
    notifications.Withdraw("Never shown");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.closed.empty(); }));
    QTest::qWait(50);  // room for a wrong second close to arrive
    EXPECT_EQ(service.closed, std::vector<uint>{42u});

    // The next warning is a new notification, not a replacement of the closed one.
    notifications.Notify("The CPU is overheating!", "CPU 81 °C", "kelvane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.received.size() == 3; }));
    EXPECT_EQ(service.received[2].replacesId, 0u);
}

// Withdrawn before the service has said which id it gave: closed as the id comes.
TEST_F(DesktopNotificationsTest, OneWithdrawnBeforeItsIdCameIsClosedWhenItComes) {
    StandInService service;
    ASSERT_TRUE(service.Start());
    service.holdAnswers = true;
    DesktopNotifications notifications(QDBusConnection::sessionBus());
    notifications.Notify("The CPU is overheating!", "CPU 80 °C", "kelvane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.held.size() == 1; }));
    notifications.Withdraw("The CPU is overheating!");
    service.Answer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.closed.empty(); }));
    EXPECT_EQ(service.closed, std::vector<uint>{42u});
    EXPECT_EQ(notifications.Pending(), 0);
}

TEST_F(DesktopNotificationsTest, WithoutABusNothingIsSent) {
    DesktopNotifications notifications(QDBusConnection("no such connection"));
    EXPECT_FALSE(notifications.Notify("The CPU is overheating!", "CPU 71 °C", "kelvane"));
    EXPECT_EQ(notifications.Pending(), 0);
}

// The whole monitor on the simulated board, its notifications going out
// on the bus (not to the session's record).
class MonitorNotifications : public DesktopNotificationsTest {
protected:
    struct Run {
        std::vector<std::string> boxes;
        int beeps;
        std::string shown;
    };

    // Three ticks at `cpu` degrees: the first opens the CPU's box.
    Run Warn(double cpu) {
        kelvane::sim::board::SimulatedBoard board;
        board.SetSleeps(false);
        board.SetLm78Temperature(40);
        board.SetLm75Temperature(cpu);
        kelvane::testing::MonitorSession session(board);
        const kelvane::desktop::ScopedDesktop desktop;
        const kelvane::winfw::ScopedNotificationHandler onTheBus({});
        session.Open(kelvane::testing::MonitorSession::Ticks::kOnlyTick);
        for (int i = 0; i < 3; ++i) session.Tick();
        return {session.boxes, session.beeps, session.ShownText(kelvane::testing::Sensor::kCpu)};
    }
};

TEST_F(MonitorNotifications, AWarningBoxIsAnnouncedWithTheReadingAndTheLimit) {
    StandInService service;
    ASSERT_TRUE(service.Start());
    const Run run = Warn(71);
    EXPECT_EQ(run.boxes, std::vector<std::string>{"The CPU is overheating!"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.received.empty(); }));
    ASSERT_EQ(service.received.size(), 1u) << "one box, one notification";
    EXPECT_EQ(service.received[0].summary, "The CPU is overheating!");
    EXPECT_EQ(service.received[0].body, "CPU 71 °C, above the 65 °C limit");
    EXPECT_EQ(service.received[0].icon, "kelvane");
    EXPECT_EQ(service.received[0].hints.value("urgency").value<uchar>(), 2);
}

// The LM75 goes from 80 to 50 °C, or stops answering: its notification
// leaves the screen at that poll, while the box stays until acknowledged.
TEST_F(MonitorNotifications, TheNotificationIsClosedOnCoolingAndOnALostSensor) {
    struct Case {
        const char* name;
        std::function<void(kelvane::sim::board::SimulatedBoard&)> after;
    };
    for (const Case& c : {Case{"cooled", [](auto& board) { board.SetLm75Temperature(50); }},
                          Case{"lost", [](auto& board) { board.SetLm75Present(false); }}}) {
        SCOPED_TRACE(c.name);
        StandInService service;
        ASSERT_TRUE(service.Start());
        kelvane::sim::board::SimulatedBoard board;
        board.SetSleeps(false);
        board.SetLm78Temperature(40);
        board.SetLm75Temperature(80);
        kelvane::testing::MonitorSession session(board);
        const kelvane::desktop::ScopedDesktop desktop;
        const kelvane::winfw::ScopedNotificationHandler onTheBus({});
        session.onBox = [&](const char*) {
            // Under the box: two more polls hot, then the change.
            session.Tick();
            session.Tick();
            EXPECT_TRUE(QTest::qWaitFor([&] { return service.received.size() == 1; }));
            EXPECT_TRUE(service.closed.empty()) << "still above its limit";
            c.after(board);
            session.Tick();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !service.closed.empty(); }));
            return IDOK;
        };
        session.Open(kelvane::testing::MonitorSession::Ticks::kOnlyTick);
        session.Tick();
        ASSERT_EQ(service.received.size(), 1u);
        EXPECT_EQ(service.closed, std::vector<uint>{service.nextId});
        session.Tick();
        QTest::qWait(50);
        EXPECT_EQ(service.closed.size(), 1u) << "closed once";
    }
}

TEST_F(MonitorNotifications, WithoutAServiceTheMonitorWarnsAsItDoesWithOne) {
    const Run without = Warn(71);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return kelvane::desktop::TheDesktopNotifications().Pending() == 0; }));
    StandInService service;
    ASSERT_TRUE(service.Start());
    const Run with = Warn(71);
    EXPECT_EQ(without.boxes, with.boxes);
    EXPECT_EQ(without.boxes, std::vector<std::string>{"The CPU is overheating!"});
    EXPECT_EQ(without.beeps, with.beeps);
    EXPECT_EQ(without.beeps, 3);
    EXPECT_EQ(without.shown, with.shown);
}

}  // namespace
