// SPDX-License-Identifier: MIT
// kelvane-sim end to end: the monitor window on its real (compressed) timer
// as the program's main window, the board panel beside it, and a real
// warning box. The panel heats the CPU, the monitor beeps and warns, the
// panel keeps taking input while the box is up, and cooling the CPU from
// the panel stops the beeps. A chip the panel silences after start shows
// "N.A." at the next tick, with its reason and without a warning, and its
// reading is back at the next tick once it answers again. With
// --bus=thread the polls run on the bus thread, as in the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "monitor/monitoring_state.h"
#include "sim/board/simulated_board.h"
#include "sim/panel/board_panel.h"
#include "sim/panel/default_board.h"
#include "testing/fake_host_sensors.h"
#include "testing/monitor_session.h"
#include "testing/qt_helpers.h"
#include "winfw/hooks.h"
#include "winfw/qt_bridge.h"

namespace {

using kelvane::sim::panel::BoardPanel;
using kelvane::sim::panel::SimChip;
using kelvane::testing::ClickThroughWindowSystem;
using kelvane::testing::MonitorSession;
using kelvane::testing::TypeInto;
using kelvane::testing::VisibleMessageBox;

constexpr const char* kCpuHot = "The CPU is overheating!";
constexpr int kWait = 30000;  // ms; an upper bound for a slow (sanitised) build

// A temperature as the panel's spin box spells it.
QString Celsius(double value) { return QLocale().toString(value, 'f', 1); }

class SimEndToEnd : public ::testing::Test {
protected:
    SimEndToEnd() {
        kelvane::sim::panel::SetUpDefaultBoard(board);
        // Every tick reads the LM78 once, so the reads of the sensor it
        // follows count the monitor's ticks.
        systin = sensors.Add("nct6775-isa-0290", "SYSTIN", 30.0);
    }
    ~SimEndToEnd() override {
        panel.reset();
        app.m_pMainWnd = nullptr;
    }

    int Ticks() const { return sensors.Reads(systin); }
    // Waits for this many more ticks of the monitor.
    bool WaitTicks(int count) {
        const int until = Ticks() + count;
        return QTest::qWaitFor([&] { return Ticks() >= until; }, kWait);
    }
    bool WaitCpuShows(const char* text) {
        return QTest::qWaitFor([&] { return harness.ControlText(IDC_CPU_TEMP) == text; }, kWait);
    }
    QWidget* MonitorWidget() { return kelvane::winfw::WidgetOf(harness.dlg().GetSafeHwnd()); }

    kelvane::base::ScopedTimeCompression clock{1000};  // a 3 s tick every 3 ms
    CWinApp app{"KELVANE"};  // so that the monitor is the main window, as in kelvane-sim
    kelvane::sim::board::SimulatedBoard board;
    kelvane::testing::FakeHostSensors sensors;
    std::size_t systin = 0;
    MonitorSession harness{board};
    // The real box, not the session's record of it; beeps stay counted.
    kelvane::winfw::ScopedMessageBoxHandler realBoxes{nullptr};
    std::unique_ptr<BoardPanel> panel;
};

TEST_F(SimEndToEnd, PanelHeatsTheCpuTheMonitorWarnsAndCoolingItStopsTheBeeps) {
    panel = std::make_unique<BoardPanel>(board, sensors);  // finds the monitor itself
    panel->SetSource(SimChip::kLm78, systin);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));

    app.m_pMainWnd = &harness.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->PlacedBesideMonitor(); }, kWait));
    EXPECT_TRUE(panel->screen()->availableGeometry().contains(panel->frameGeometry().topLeft()));

    // Quiet at the default board's 47.5 C.
    ASSERT_TRUE(WaitCpuShows("     47"));
    ASSERT_TRUE(WaitTicks(3));
    EXPECT_EQ(harness.beeps, 0);
    EXPECT_EQ(VisibleMessageBox(), nullptr);

    // The user's side while the box is up runs from a timer: the box's own
    // loop is where events are served then.
    struct WhileUp {
        bool done = false;
        std::string text;
        Qt::WindowModality modality = Qt::NonModal;
        bool ownedByMonitor = false;
        bool panelIsOwned = true;
        int beepsWhenSeen = 0;
        bool kept = false;  // ticks kept beeping with the box up
        bool panelClickTook = false;
        bool panelClickUndone = false;
        bool monitorClickBlocked = false;
        bool cooledShown = false;
        int beepsAfterCooling = -1;
        int beepsLater = -1;
    } up;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QMessageBox* box = VisibleMessageBox();
        if (!box) return;
        user.stop();  // the waits below serve events; no second visit
        up.text = box->text().toStdString();
        up.modality = box->windowModality();
        up.ownedByMonitor = box->parentWidget() && box->parentWidget()->window() == MonitorWidget();
        up.panelIsOwned = panel->parentWidget() != nullptr;
        up.beepsWhenSeen = harness.beeps;
        up.kept = QTest::qWaitFor([&] { return harness.beeps >= up.beepsWhenSeen + 2; }, kWait);

        // The panel takes a real click; the monitor, behind its box, does not.
        QCheckBox* smbus = panel->controls().lm78.present[BoardPanel::kLm78OnSmbus];
        ClickThroughWindowSystem(*smbus);
        up.panelClickTook = !board.Lm78SmbusPresent();
        ClickThroughWindowSystem(*smbus);
        up.panelClickUndone = board.Lm78SmbusPresent();
        auto* alarm = qobject_cast<QCheckBox*>(
            kelvane::winfw::WidgetOf(harness.dlg().m_btnAlarm.GetSafeHwnd()));
        if (alarm) {
            const bool before = alarm->isChecked();
            ClickThroughWindowSystem(*alarm);
            up.monitorClickBlocked = alarm->isChecked() == before;
        }

        // Cool the CPU from the panel, box still up.
        TypeInto(*panel->controls().lm75.spin, Celsius(40));
        up.cooledShown = WaitCpuShows("     40");
        up.beepsAfterCooling = harness.beeps;
        WaitTicks(4);
        up.beepsLater = harness.beeps;

        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        up.done = true;
    });
    user.start();

    TypeInto(*panel->controls().lm75.spin, Celsius(70.5));
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), 70.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return up.done; }, kWait)) << "no warning box came up";

    EXPECT_EQ(up.text, kCpuHot);
    EXPECT_EQ(up.modality, Qt::WindowModal);
    EXPECT_TRUE(up.ownedByMonitor);
    EXPECT_FALSE(up.panelIsOwned);
    EXPECT_GE(up.beepsWhenSeen, 1);
    EXPECT_TRUE(up.kept);
    EXPECT_TRUE(up.panelClickTook) << "the panel did not take input while the box was up";
    EXPECT_TRUE(up.panelClickUndone);
    EXPECT_TRUE(up.monitorClickBlocked) << "the box is not modal to the monitor";
    EXPECT_TRUE(up.cooledShown);
    EXPECT_EQ(up.beepsLater, up.beepsAfterCooling) << "still beeping at 40 C";

    // Acknowledged and cool: it stays quiet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleMessageBox() == nullptr; }, kWait));
    const int beeps = harness.beeps;
    ASSERT_TRUE(WaitTicks(4));
    EXPECT_EQ(harness.beeps, beeps);
    EXPECT_EQ(VisibleMessageBox(), nullptr);
    EXPECT_EQ(g_state.bCpuBoxUp, 0);
}

TEST_F(SimEndToEnd, AChipThatStopsAnsweringShowsNotAvailableWithoutAWarningUntilItAnswers) {
    panel = std::make_unique<BoardPanel>(board, sensors);
    panel->SetSource(SimChip::kLm78, systin);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // Warning boxes recorded and acknowledged at once; the beeps counted.
    std::vector<std::string> boxes;
    const kelvane::winfw::ScopedMessageBoxHandler recorded(
        [&](const kelvane::winfw::MessageBoxRequest& box) {
            boxes.emplace_back(box.text);
            return IDOK;
        });

    app.m_pMainWnd = &harness.Open();
    TypeInto(*panel->controls().lm75.spin, Celsius(70.5));
    ASSERT_TRUE(WaitCpuShows("     70"));
    ASSERT_TRUE(WaitTicks(2));
    ASSERT_EQ(boxes, std::vector<std::string>{kCpuHot});
    ASSERT_GT(harness.beeps, 0) << "a CPU above its limit beeps at every tick";

    // The poll on the bus as the box is ticked may have read the LM75
    // before; the next one reads none.
    QCheckBox* stops = panel->controls().lm75.stopsAnswering;
    ClickThroughWindowSystem(*stops);
    ASSERT_TRUE(board.GetFaults().lm75StopsAnswering);
    const int silencedAt = Ticks();
    ASSERT_TRUE(WaitCpuShows("N.A."));
    EXPECT_LE(Ticks() - silencedAt, 2) << "N.A. came later than the next tick";
    EXPECT_NE(harness.TipText(kelvane::testing::Sensor::kCpu).find("stopped answering"),
              std::string::npos);
    const int beeps = harness.beeps;
    ASSERT_TRUE(WaitTicks(4));
    EXPECT_EQ(harness.beeps, beeps) << "a chip without an answer beeped";
    EXPECT_EQ(boxes.size(), 1u) << "a chip without an answer warned";
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "N.A.");

    ClickThroughWindowSystem(*stops);
    ASSERT_FALSE(board.GetFaults().lm75StopsAnswering);
    const int answersAt = Ticks();
    ASSERT_TRUE(WaitCpuShows("     70"));
    EXPECT_LE(Ticks() - answersAt, 2) << "the reading came back later than the next tick";
    EXPECT_EQ(harness.TipText(kelvane::testing::Sensor::kCpu), "");
    ASSERT_TRUE(WaitTicks(2));
    EXPECT_GT(harness.beeps, beeps) << "hot and answering again, it beeps again";
}

}  // namespace
