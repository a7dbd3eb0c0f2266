// SPDX-License-Identifier: MIT
// The board panel beside a centred monitor on screens of each size the
// programs meet (CTest runs this suite once per screen, 2x scale too): it
// stays on screen and off the monitor, no taller than the screen, and
// what does not fit scrolls into view, the LM75's temperature included.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "sim/board/simulated_board.h"
#include "sim/panel/board_panel.h"
#include "testing/fake_host_sensors.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::sim::panel::BoardPanel;

constexpr int kWaitMs = 5000;

TEST(PanelOnTheScreen, FitsBesideTheMonitorOrScrolls) {
    SimulatedBoard board;
    board.SetSleeps(false);
    kelvane::testing::FakeHostSensors sensors;
    // The monitor's size on the offscreen platform, centred as it opens.
    QWidget monitor;
    monitor.setWindowTitle("monitor");
    monitor.resize(349, 218);
    const QRect area = monitor.screen()->availableGeometry();
    QRect centred(QPoint(), monitor.size());
    centred.moveCenter(area.center());
    monitor.move(centred.topLeft());
    monitor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));

    BoardPanel panel(board, sensors, [&]() -> QWidget* { return &monitor; });
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.PlacedBesideMonitor(); }, kWaitMs));
    const QRect placed = panel.frameGeometry();
    const auto describe = [](const QRect& r) {
        return std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " +
               std::to_string(r.width()) + " x " + std::to_string(r.height());
    };
    SCOPED_TRACE("screen " + describe(area) + ", panel " + describe(placed) + ", monitor " +
                 describe(monitor.frameGeometry()));
    EXPECT_TRUE(area.contains(placed));
    EXPECT_FALSE(placed.intersects(monitor.frameGeometry()));
    EXPECT_LE(placed.height(), area.height());

    // The LM75's temperature box: brought into view by scrolling where the
    // panel could not show it all.
    auto* scroll = panel.findChild<QScrollArea*>("boardPanelScroll");
    ASSERT_NE(scroll, nullptr);
    QGroupBox* lm75 = nullptr;
    for (QGroupBox* group : panel.findChildren<QGroupBox*>()) {
        if (group->title().startsWith("LM75")) lm75 = group;
    }
    ASSERT_NE(lm75, nullptr);
    QAbstractSpinBox* celsius = lm75->findChild<QAbstractSpinBox*>();
    ASSERT_NE(celsius, nullptr);
    // The scroll area lays out its content, and then takes its ranges.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !scroll->widget()->testAttribute(Qt::WA_PendingResizeEvent); }));
    QTest::qWait(20);
    // The whole box, not only its text cursor, as a user scrolls to it.
    const QRect wanted(celsius->mapTo(scroll->widget(), QPoint()), celsius->size());
    scroll->ensureVisible(wanted.center().x(), wanted.center().y(), wanted.width() / 2 + 1,
                          wanted.height() / 2 + 1);
    const QRect inView(celsius->mapTo(scroll->viewport(), QPoint()), celsius->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView))
        << "the LM75's temperature at " << describe(inView) << " in a view of "
        << describe(scroll->viewport()->rect());
}

}  // namespace
