// SPDX-License-Identifier: MIT
// The program's tail (RunMonitor, as both mains end) closed while a poll is
// on the bus: its sleep there ends because of the close, not because its
// time passed, and no port is touched once the window is gone.

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>

#include "app/monitor_app.h"
#include "app/run_monitor.h"
#include "base/clock.h"
#include "monitor/monitoring_state.h"
#include "testing/held_ports.h"
#include "testing/qt_helpers.h"
#include "winfw/qt_bridge.h"

namespace {

using kelvane::testing::HeldPorts;
using SleepEnd = HeldPorts::SleepEnd;

struct CloseWay {
    const char* name;
    std::function<void(QWidget* monitor)> close;
    friend void PrintTo(const CloseWay& w, std::ostream* out) { *out << w.name; }
};

class ClosedMidTransfer : public ::testing::TestWithParam<CloseWay> {
protected:
    ClosedMidTransfer() {
        for (const int signo : {SIGTERM, SIGINT, SIGHUP}) std::signal(signo, SIG_DFL);
    }
    ~ClosedMidTransfer() override {
        for (const int signo : {SIGTERM, SIGINT, SIGHUP}) std::signal(signo, SIG_DFL);
    }
};

TEST_P(ClosedMidTransfer, EndsTheSleepOnTheBusAndTouchesNoPortOnceTheWindowIsGone) {
    g_state = {};
    HeldPorts ports;  // both chips answer
    ports.Script(0x5F00, {0x00});
    ports.Script(0x296, {40});
    ports.Script(0x5F05, {45});
    const kelvane::base::ScopedTimeCompression clock(1000);  // the first poll 3 ms in

    // The user: once the window is up, holds the bus's sleeps; once the
    // first poll is held in one, closes the program. The window's widget
    // going marks every later port access.
    QWidget* monitor = nullptr;
    bool closed = false;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (closed) return;
        if (!monitor) {
            CWnd* main = AfxGetMainWnd();
            if (!g_state.bInitDone || !main) return;
            monitor = kelvane::winfw::WidgetOf(main->GetSafeHwnd());
            QObject::connect(monitor, &QObject::destroyed, [&] { ports.MarkWindowGone(); });
            ports.HoldSleeps(true);
            return;
        }
        if (!ports.Holding()) return;
        closed = true;
        GetParam().close(monitor);
    });
    user.start();
    QTimer::singleShot(20000, [] {  // never hang the suite
        if (CWnd* main = AfxGetMainWnd()) static_cast<CDialog*>(main)->EndDialog(IDCANCEL);
    });

    char name[] = "kelvane";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunMonitor(StartMonitorBus(ports), ports, 1, argv), 0);

    ASSERT_TRUE(closed) << "no poll was held on the bus";
    const std::vector<HeldPorts::Access> accesses = ports.Accesses();
    std::size_t held = accesses.size();
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        EXPECT_FALSE(accesses[i].afterWindowGone) << "access " << i << " after the window went";
        if (accesses[i].sleepEnd != SleepEnd::kNotHeld) held = i;
    }
    ASSERT_LT(held, accesses.size());
    EXPECT_EQ(accesses[held].sleepEnd, SleepEnd::kInterrupted);
    // The rest of the read went nowhere.
    EXPECT_EQ(held, accesses.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosedMidTransfer,
    ::testing::Values(
        CloseWay{"Escape", [](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }},
        CloseWay{"Close", [](QWidget* w) { w->close(); }},
        CloseWay{"Sigterm", [](QWidget*) { std::raise(SIGTERM); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
