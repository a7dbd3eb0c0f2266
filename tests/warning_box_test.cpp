// SPDX-License-Identifier: MIT
// The real warning box over the whole monitor, on screens of the sizes the
// placement handles (CTest runs this suite once per screen, on an
// offscreen screen of that size): it opens beside the monitor, clear of
// the readings, with its text as it always was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string>

#include "app/monitor_app.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "testing/qt_helpers.h"
#include "winfw/hooks.h"
#include "winfw/qt_bridge.h"

namespace {

using kelvane::testing::MonitorSession;

TEST(WarningBox, OpensBesideTheMonitorClearOfItsReadings) {
    // The screen CTest set up is named by its size, which Qt's default one is not.
    const QScreen* display = QGuiApplication::primaryScreen();
    const QRect screen = display->availableGeometry();
    ASSERT_EQ(display->name(), QString("%1x%2").arg(screen.width()).arg(screen.height()));

    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    board.SetLm75Temperature(71);
    MonitorSession session(board);
    CMonitorDlg& dlg = session.Open(MonitorSession::Ticks::kOnlyTick);
    QWidget* monitor = kelvane::winfw::WidgetOf(dlg.m_hWnd);
    const kelvane::winfw::ScopedMessageBoxHandler realBoxes({});

    QRect box;
    QString text;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMessageBox* shown = kelvane::testing::VisibleMessageBox();
        if (!shown) return;
        watch.stop();
        box = shown->frameGeometry();
        text = shown->text();
        QTest::mouseClick(kelvane::testing::FindButton(shown, "OK"), Qt::LeftButton);
    });
    watch.start(2);
    session.Tick();  // 71 C, above the CPU's 65: the box opens and is acknowledged

    ASSERT_FALSE(box.isEmpty()) << "no box opened";
    EXPECT_EQ(text, "The CPU is overheating!");
    const QRect readings = monitor->frameGeometry();
    SCOPED_TRACE("monitor at " + std::to_string(readings.x()) + ", " +
                 std::to_string(readings.y()) + ", " + std::to_string(readings.width()) + " x " +
                 std::to_string(readings.height()));
    EXPECT_FALSE(box.intersects(readings)) << "box at " << box.x() << ", " << box.y();
    EXPECT_TRUE(screen.contains(box));
}

}  // namespace
