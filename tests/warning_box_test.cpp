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
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/monitor_app.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "testing/qt_helpers.h"
#include "winfw/alerts.h"
#include "winfw/hooks.h"
#include "winfw/qt_bridge.h"

namespace {

using kelvane::testing::MonitorSession;

// The screen CTest set up, named by its size in device pixels (which Qt's
// default one is not); its available area is in the scaled pixels.
QRect TheScreen() {
    const QScreen* display = QGuiApplication::primaryScreen();
    const QRect screen = display->availableGeometry();
    const qreal scale = display->devicePixelRatio();
    EXPECT_EQ(
        display->name(),
        QString("%1x%2").arg(qRound(screen.width() * scale)).arg(qRound(screen.height() * scale)));
    return screen;
}

// Where the readings are on the screen: the monitor's frame from its top
// down to the lower reading's field.
QRect ReadingsOf(CMonitorDlg& dlg) {
    QWidget* monitor = kelvane::winfw::WidgetOf(dlg.m_hWnd);
    QWidget* lower = kelvane::winfw::WidgetOf(dlg.GetDlgItem(IDC_CPU_TEMP)->m_hWnd);
    const QRect frame = monitor->frameGeometry();
    const int bottom = lower->mapToGlobal(QPoint(0, lower->height())).y();
    return QRect(frame.topLeft(), QPoint(frame.right(), bottom));
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) +
           " x " + std::to_string(r.height());
}

TEST(WarningBox, OpensBesideTheMonitorClearOfItsReadings) {
    const QRect screen = TheScreen();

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
    const QRect whole = monitor->frameGeometry();
    SCOPED_TRACE("monitor at " + Describe(whole) + ", box at " + Describe(box));
    EXPECT_FALSE(box.intersects(ReadingsOf(dlg)));
    // Where the screen has room for it beside, below or above, clear of
    // the whole window.
    const bool room = screen.width() - whole.width() >= 2 * (box.width() + 8) ||
                      screen.height() - whole.height() >= 2 * (box.height() + 8);
    if (room) {
        EXPECT_FALSE(box.intersects(whole));
    }
    EXPECT_TRUE(screen.contains(box));
}

// Both readings over: the system's box, then the CPU's, under it; the CPU's
// opens on screen, clear of the readings, and never on the system's place.
TEST(WarningBox, ASecondBoxCascadesFromTheFirstClearOfTheReadings) {
    const QRect screen = TheScreen();
    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    board.SetLm78Temperature(70);
    board.SetLm75Temperature(71);
    MonitorSession session(board);
    CMonitorDlg& dlg = session.Open(MonitorSession::Ticks::kOnlyTick);
    const kelvane::winfw::ScopedMessageBoxHandler realBoxes({});

    std::vector<std::pair<QString, QRect>> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible()) continue;
            const bool known = std::any_of(shown.begin(), shown.end(),
                                           [&](const auto& s) { return s.first == box->text(); });
            if (known) continue;
            shown.emplace_back(box->text(), box->frameGeometry());
            if (shown.size() == 1) {
                // The next poll comes under the system's box and opens the CPU's.
                QTimer::singleShot(0, [&] { session.Tick(); });
            } else {
                watch.stop();
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                        QTimer::singleShot(0, b, [b] { b->accept(); });
                    }
                }
            }
        }
    });
    watch.start(2);
    session.Tick();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "The system is overheating!");
    EXPECT_EQ(shown[1].first, "The CPU is overheating!");
    const QRect first = shown[0].second;
    const QRect second = shown[1].second;
    SCOPED_TRACE("system's at " + Describe(first) + ", CPU's at " + Describe(second));
    for (const QRect& box : {first, second}) {
        EXPECT_TRUE(screen.contains(box));
        EXPECT_FALSE(box.intersects(ReadingsOf(dlg)));
    }
    // Apart, or cascaded: the first's title bar stays in view.
    EXPECT_TRUE(!second.intersects(first) || second.top() >= first.top() + 20)
        << "on top of the first";
}

// The About box, and the box kelvane shows when its road reached neither
// chip (its text a long one): each opens on screen, clear of the readings,
// and clear of the whole window where the screen has room.
TEST(WarningBox, TheAboutAndTheNoChipBoxesOpenBesideTheMonitorToo) {
    const QRect screen = TheScreen();
    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    MonitorSession session(board);
    CMonitorDlg& dlg = session.Open(MonitorSession::Ticks::kOnlyTick);
    const QRect whole = kelvane::winfw::WidgetOf(dlg.m_hWnd)->frameGeometry();

    QRect about;
    kelvane::testing::CloseWhenShown("About KELVANE", [&](QWidget* box) {
        about = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
    QApplication::processEvents();
    kelvane::testing::StopWatching();

    const kelvane::winfw::ScopedMessageBoxHandler realBoxes({});
    QRect info;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMessageBox* shown = kelvane::testing::VisibleMessageBox();
        if (!shown) return;
        watch.stop();
        info = shown->frameGeometry();
        QTest::mouseClick(kelvane::testing::FindButton(shown, "OK"), Qt::LeftButton);
    });
    watch.start(2);
    AfxMessageBox(
        "kelvane: no kernel SMBus adapter drives the host, and no PIIX4-family SMBus function is "
        "on the PCI bus, so neither chip can be reached on this computer. Run KELVANE Simulator "
        "to try it on a simulated board.",
        MB_OK | MB_ICONINFORMATION, 0);

    for (const auto& [name, box] : {std::pair{"About", about}, std::pair{"no chip", info}}) {
        SCOPED_TRACE(std::string(name) + " at " + Describe(box) + ", monitor at " +
                     Describe(whole));
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(screen.contains(box));
        EXPECT_FALSE(box.intersects(ReadingsOf(dlg)));
        const bool room = screen.width() - whole.width() >= 2 * (box.width() + 8) ||
                          screen.height() - whole.height() >= 2 * (box.height() + 8);
        if (room) {
            EXPECT_FALSE(box.intersects(whole));
        }
    }
}

}  // namespace
