// SPDX-License-Identifier: MIT
// The simulator's board panel, driven as a user would (mouse and keys on its
// widgets, offscreen) and checked through the board it controls.

#include "sim/panel/board_panel.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "base/clock.h"
#include "monitor/about_dlg.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"
#include "sim/board/simulated_board.h"
#include "testing/fake_host_sensors.h"
#include "testing/fake_ports.h"
#include "testing/monitor_session.h"
#include "testing/qt_helpers.h"
#include "winfw/framework.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::sim::panel::BoardPanel;
using kelvane::sim::panel::SimChip;
using kelvane::testing::FakeHostSensors;
using kelvane::testing::MonitorSession;
using kelvane::testing::ScopedPorts;
using kelvane::testing::TypeInto;

// A wait that uses this returns as soon as its condition holds, so a generous value costs time
// only in a test that fails.
constexpr auto kWait = 5000;  // ms; only ever an upper bound

// What the monitor itself gets from the LM75: the MSB, whole degrees.
int MonitorReadsLm75() { return CMonitorDlg::ReadLM75(LM75_REG_TEMP, LM75_DEFAULT_ADDR); }

// Reads the chip through its index and data port pair: the write selects the register that the
// read then returns, so the order of the two matters. It goes straight to the board and makes no
// SMBus transaction.
int IsaReadsLm78(SimulatedBoard& board) {
    board.WritePortByte(LM78_INDEX_PORT, LM78_REG_TEMP);
    return board.ReadPortByte(LM78_DATA_PORT);
}

// A wide check box takes clicks on its box and label only: click the box.
void Click(QCheckBox* box) {
    // The width of the box depends on the style in use, so it is asked for rather than fixed. The
    // click lands just right of the middle of that width and halfway down the widget.
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(indicator / 2 + 2, box->height() / 2));
}

QString Celsius(const QWidget* widget, double value) {
    return widget->locale().toString(value, 'f', 1);
}

// Members are destroyed in reverse order, so the panel goes before the sensors, ports and board it
// works with. The panel is held by pointer because it must be built after the sensors are added,
// and because one test destroys it early and goes on using the rest.
class BoardPanelTest : public ::testing::Test {
protected:
    BoardPanelTest() {
        board.SetSleeps(false);
        package = sensors.Add("coretemp-isa-0000", "Package id 0", 52.5);
        // Both sensors are added before the panel is built, so its source lists have them from the
        // start. The returned ids are what the tests pass to Set, Reads and SetSource.
        acpi = sensors.Add("acpitz-acpi-0", "temp1", 41.0);
        // The last argument is how the panel finds the monitor's window. Here there is none, so
        // nothing moves the panel while a test clicks on it.
        panel = std::make_unique<BoardPanel>(board, sensors, [] { return nullptr; });
        panel->show();
        // EXPECT and not ASSERT: the fatal macros return from the function they are in, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    const BoardPanel::Controls& c() const { return panel->controls(); }

    SimulatedBoard board;
    // The monitor's own functions, such as ReadLM75 and SmbRead, are given no board; this is what
    // leads their port accesses to the one declared above, so it has to come after it.
    ScopedPorts ports{board};
    FakeHostSensors sensors;
    std::size_t package = 0;
    std::size_t acpi = 0;
    std::unique_ptr<BoardPanel> panel;
};

using Controls = BoardPanel::Controls;

// Each switch of the panel, clicked with the mouse, and what it does to the board.
struct SwitchCase {
    // Also becomes the last part of the test's name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    friend void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }
    QCheckBox* (*box)(const Controls&);
    // Reads the state from the board and not from the panel, so a box that changes its tick
    // without reaching the board fails. Lambdas that capture nothing convert to these plain
    // function pointers.
    bool (*onBoard)(const SimulatedBoard&);
};

class PanelSwitch : public BoardPanelTest, public ::testing::WithParamInterface<SwitchCase> {};

// The starting state is read and not assumed, so the same body serves switches that start on and
// those that start off. The second click covers the opposite direction.
TEST_P(PanelSwitch, ClickTogglesTheBoardAndBack) {
    QCheckBox* box = GetParam().box(c());
    const bool before = GetParam().onBoard(board);
    EXPECT_EQ(box->isChecked(), before) << "the panel starts from the board's state";

    Click(box);
    EXPECT_EQ(GetParam().onBoard(board), !before);
    EXPECT_EQ(box->isChecked(), !before);

    Click(box);
    EXPECT_EQ(GetParam().onBoard(board), before);
}

// Each case pairs a check box with the one board state it should drive, so a box wired to the
// wrong fault fails under its own name. The LM78 has two presence boxes because it can be reached
// over ISA and over SMBus separately.
INSTANTIATE_TEST_SUITE_P(
    Switches, PanelSwitch,
    ::testing::Values(
        SwitchCase{"HostPresent", [](const Controls& c) { return c.host.present; },
                   [](const SimulatedBoard& b) { return b.HostPresent(); }},
        SwitchCase{"Lm78OnIsa",
                   [](const Controls& c) { return c.lm78.present[BoardPanel::kLm78OnIsa]; },
                   [](const SimulatedBoard& b) { return b.Lm78IsaPresent(); }},
        SwitchCase{"Lm78OnSmbus",
                   [](const Controls& c) { return c.lm78.present[BoardPanel::kLm78OnSmbus]; },
                   [](const SimulatedBoard& b) { return b.Lm78SmbusPresent(); }},
        SwitchCase{"Lm75Present",
                   [](const Controls& c) { return c.lm75.present[BoardPanel::kLm75Present]; },
                   [](const SimulatedBoard& b) { return b.Lm75Present(); }},
        SwitchCase{"HostStuckBusy", [](const Controls& c) { return c.host.stuckBusy; },
                   [](const SimulatedBoard& b) { return b.GetFaults().hostStuckBusy; }},
        SwitchCase{"ErrorBitStuck", [](const Controls& c) { return c.host.errorBitStuck; },
                   [](const SimulatedBoard& b) { return b.GetFaults().errorBitStuck; }},
        SwitchCase{"GarbageInData0", [](const Controls& c) { return c.host.garbageInData0; },
                   [](const SimulatedBoard& b) { return b.GetFaults().garbageInData0; }},
        SwitchCase{"Lm78StopsAnswering", [](const Controls& c) { return c.lm78.stopsAnswering; },
                   [](const SimulatedBoard& b) { return b.GetFaults().lm78StopsAnswering; }},
        SwitchCase{"Lm75StopsAnswering", [](const Controls& c) { return c.lm75.stopsAnswering; },
                   [](const SimulatedBoard& b) { return b.GetFaults().lm75StopsAnswering; }}),
    [](const auto& info) { return info.param.name; });

// A fault timed by hand: typed into its "after N polls" box, it comes on
// for the poll after the Nth of the run (the panel counts the monitor's
// timer ticks), and the box goes back to "by hand".
struct TimedSwitch {
    // Both point to widgets that belong to the panel. The test unpacks them by position, so the
    // order of these two fields matters.
    QCheckBox* box;
    QSpinBox* after;
};
struct TimedCase {
    const char* name;
    friend void PrintTo(const TimedCase& c, std::ostream* out) { *out << c.name; }
    // Picks the fault's check box and its poll-count box together, so that the test can see the
    // one react to the other.
    TimedSwitch (*fault)(const Controls&);
    bool (*onBoard)(const SimulatedBoard&);
};

// The panel beside a monitor window that is the program's main window.
class PanelPolls : public ::testing::Test {
protected:
    PanelPolls() { board.SetSleeps(false); }
    // Runs before the members are destroyed, so the application holds no pointer to the main
    // window while the session and its windows are taken down.
    ~PanelPolls() override { app.m_pMainWnd = nullptr; }

    const BoardPanel::Controls& c() const { return panel.controls(); }

    kelvane::base::ScopedTimeCompression clock{1000};  // a stuck host's waits end in moments
    CWinApp app{"KELVANE"};                            // the monitor is the main window
    SimulatedBoard board;
    FakeHostSensors sensors;
    MonitorSession harness{board};
    // No way of finding the monitor is passed, unlike in BoardPanelTest, so the panel uses its
    // default. It is built before a test opens the monitor, and as the last member it is destroyed
    // first.
    BoardPanel panel{board, sensors};
};

class PanelTimedFault : public PanelPolls, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(PanelTimedFault, ComesOnAfterThePollsTypedIntoItsBox) {
    const auto [box, after] = GetParam().fault(c());
    EXPECT_EQ(after->text(), "by hand");
    harness.Open();
    // One poll passes before anything is typed, which tells a count from the start of the run from
    // one that starts at the typing. Typed after poll 1, a 2 has to bring the fault on at poll 3;
    // counted from the typing it would come at poll 4.
    harness.Tick();
    EXPECT_EQ(c().host.polls->text(), "Polls: 1");

    // Only the number is typed; the words around it in the next check are the box's own.
    TypeInto(*after, QStringLiteral("2"));
    EXPECT_EQ(after->text(), "after 2 polls");
    harness.Tick();
    EXPECT_FALSE(GetParam().onBoard(board)) << "on at poll 2";
    EXPECT_FALSE(box->isChecked());

    // Poll 3 is the first after the 2 asked for. Board, check box and count box must all have
    // changed by the end of this tick, as nothing here waits.
    harness.Tick();
    EXPECT_TRUE(GetParam().onBoard(board)) << "off at poll 3";
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(after->text(), "by hand");
    EXPECT_EQ(c().host.polls->text(), "Polls: 3");

    // Switched off by hand, it stays off.
    Click(box);
    // Poll 4 is past the typed 2 as well, so a count that outlived its firing would switch the
    // fault back on here.
    harness.Tick();
    EXPECT_FALSE(GetParam().onBoard(board));
}

// The board state read in each case is the one PanelSwitch reads for the same check box, so timing
// a fault and clicking it are held to the same result.
INSTANTIATE_TEST_SUITE_P(
    Faults, PanelTimedFault,
    ::testing::Values(
        TimedCase{"HostStuckBusy",
                  [](const Controls& c) {
                      return TimedSwitch{c.host.stuckBusy, c.host.stuckBusyAfter};
                  },
                  [](const SimulatedBoard& b) { return b.GetFaults().hostStuckBusy; }},
        TimedCase{"ErrorBitStuck",
                  [](const Controls& c) {
                      return TimedSwitch{c.host.errorBitStuck, c.host.errorBitStuckAfter};
                  },
                  [](const SimulatedBoard& b) { return b.GetFaults().errorBitStuck; }},
        TimedCase{"GarbageInData0",
                  [](const Controls& c) {
                      return TimedSwitch{c.host.garbageInData0, c.host.garbageInData0After};
                  },
                  [](const SimulatedBoard& b) { return b.GetFaults().garbageInData0; }},
        TimedCase{"Lm78StopsAnswering",
                  [](const Controls& c) {
                      return TimedSwitch{c.lm78.stopsAnswering, c.lm78.stopsAnsweringAfter};
                  },
                  [](const SimulatedBoard& b) { return b.GetFaults().lm78StopsAnswering; }},
        TimedCase{"Lm75StopsAnswering",
                  [](const Controls& c) {
                      return TimedSwitch{c.lm75.stopsAnswering, c.lm75.stopsAnsweringAfter};
                  },
                  [](const SimulatedBoard& b) { return b.GetFaults().lm75StopsAnswering; }}),
    [](const auto& info) { return info.param.name; });

// Ticks of any other window are no polls of the monitor's.
TEST_F(PanelPolls, CountsTheMonitorsTicksOnly) {
    harness.Open();
    CAboutDlg other;
    ASSERT_TRUE(other.Create());
    // The message and the timer id are those of a real poll, so only the window it is sent to can
    // tell the two apart.
    other.SendMessage(WM_TIMER, IDT_POLL);
    EXPECT_EQ(panel.Polls(), 0u);
    harness.Tick();
    harness.Tick();
    EXPECT_EQ(panel.Polls(), 2u);
    EXPECT_EQ(c().host.polls->text(), "Polls: 2");
}

// Host on, LM75 on, host off again. A panel that wrote back a set of faults remembered from before
// the second click would lose the LM75's fault at the third.
TEST_F(BoardPanelTest, FaultSwitchesLeaveTheOtherFaultsAlone) {
    Click(c().host.stuckBusy);
    Click(c().lm75.stopsAnswering);
    Click(c().host.stuckBusy);
    EXPECT_FALSE(board.GetFaults().hostStuckBusy);
    EXPECT_TRUE(board.GetFaults().lm75StopsAnswering);
    EXPECT_FALSE(board.GetFaults().lm78StopsAnswering);
}

TEST_F(BoardPanelTest, ChipSwitchedOffReadsAsNotAnswering) {
    TypeInto(*c().lm75.spin, Celsius(c().lm75.spin, 33));
    // Shows that the chip answers with the typed value first, so the missing answer below can only
    // come from the switch.
    ASSERT_EQ(MonitorReadsLm75(), 33);
    Click(c().lm75.present[BoardPanel::kLm75Present]);
    EXPECT_EQ(MonitorReadsLm75(), SMB_NO_ANSWER);
}

// Typed into the LM75's box: the chip holds half degrees, to the nearest.
struct TypedCase {
    const char* name;
    friend void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }
    double typed;
    // What the chip, the spin box and the slider must all agree on afterwards. For 47.3, twice the
    // value is 94.6, which rounds to 95 half degrees, or 47.5.
    double held;
};

class TypedLm75 : public BoardPanelTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedLm75, ReachesTheChipInHalfDegrees) {
    TypeInto(*c().lm75.spin, Celsius(c().lm75.spin, GetParam().typed));
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), GetParam().held);
    EXPECT_DOUBLE_EQ(c().lm75.spin->value(), GetParam().held);
    // The slider counts in half degrees. Each held value is a multiple of 0.5, so doubling it
    // gives a whole number and the cast drops nothing: -12.5 becomes -25 and 125 becomes 250.
    EXPECT_EQ(c().lm75.slider->value(), int(GetParam().held * 2));
}

INSTANTIATE_TEST_SUITE_P(Values, TypedLm75,
                         ::testing::Values(TypedCase{"HalfDegree", 70.5, 70.5},
                                           TypedCase{"WholeDegree", 66, 66},
                                           TypedCase{"BelowZero", -12.5, -12.5},
                                           TypedCase{"InBetweenRoundsToNearestHalf", 47.3, 47.5},
                                           TypedCase{"Hottest", 125, 125},
                                           TypedCase{"Coldest", -55, -55}),
                         [](const auto& info) { return info.param.name; });

TEST_F(BoardPanelTest, Lm75SliderStepsHalfADegree) {
    TypeInto(*c().lm75.spin, Celsius(c().lm75.spin, 40));
    c().lm75.slider->setFocus();
    QTest::keyClick(c().lm75.slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), 40.5);
    EXPECT_DOUBLE_EQ(c().lm75.spin->value(), 40.5);
    // A second step is needed because the monitor sees whole degrees only: 40.5 would read as 40,
    // the same as before the first key, while 41 shows the change.
    QTest::keyClick(c().lm75.slider, Qt::Key_Right);
    EXPECT_EQ(MonitorReadsLm75(), 41) << "the monitor sees it at the chip's next read";
}

TEST_F(BoardPanelTest, Lm78TakesWholeDegreesFromSpinAndSlider) {
    TypeInto(*c().lm78.spin, QStringLiteral("60"));
    EXPECT_DOUBLE_EQ(board.Lm78Temperature(), 60);
    EXPECT_EQ(c().lm78.slider->value(), 60);
    EXPECT_EQ(IsaReadsLm78(board), 60);

    c().lm78.slider->setFocus();
    QTest::keyClick(c().lm78.slider, Qt::Key_PageDown);
    // Taken from the slider's own page step, so the test holds whatever size that is.
    const int lowered = 60 - c().lm78.slider->pageStep();
    EXPECT_DOUBLE_EQ(board.Lm78Temperature(), lowered);
    EXPECT_DOUBLE_EQ(c().lm78.spin->value(), lowered);
}

TEST_F(BoardPanelTest, SourceComboListsManualThenTheHostSensorsAsSensorsNamesThem) {
    // Manual and the two sensors of the fixture. A sensor's row is its id plus one, and both
    // chips' lists are built alike, which is why the last check below looks at the LM78's.
    ASSERT_EQ(c().lm75.source->count(), 3);
    EXPECT_EQ(c().lm75.source->itemText(0), "Manual");
    EXPECT_EQ(c().lm75.source->itemText(1), "coretemp-isa-0000: Package id 0");
    EXPECT_EQ(c().lm78.source->itemText(2), "acpitz-acpi-0: temp1");
}

TEST_F(BoardPanelTest, ChosenSensorIsFollowedAtEachReadAndShownInTheDisabledControls) {
    c().lm75.source->setFocus();
    QTest::keyClick(c().lm75.source, Qt::Key_Down);  // Manual -> the package sensor
    ASSERT_EQ(panel->Source(SimChip::kLm75), package);
    EXPECT_FALSE(c().lm75.spin->isEnabled());
    EXPECT_FALSE(c().lm75.slider->isEnabled());
    EXPECT_DOUBLE_EQ(c().lm75.spin->value(), 52.5) << "shown before the chip is next read";

    // The panel is not told of the new value; it can find it only by asking the sensor again when
    // the chip is read.
    sensors.Set(package, 58.5);
    // Choosing the sensor may itself have read it, so the check below counts from here and not
    // from zero.
    const int readsBefore = sensors.Reads(package);
    // The board holds 58.5, but the monitor takes only the whole degrees, hence 58.
    EXPECT_EQ(MonitorReadsLm75(), 58);
    EXPECT_EQ(sensors.Reads(package), readsBefore + 1) << "read afresh at the conversion";
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), 58.5);
    // The widgets may catch up only when the event loop runs, so this waits, while the board's
    // temperature above is checked at once. The slider then stands at 58.5 * 2 = 117.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c().lm75.spin->value() == 58.5; }, kWait));
    EXPECT_EQ(c().lm75.slider->value(), 117);

    // A sensor that has nothing to say leaves the last temperature.
    sensors.Set(package, std::nullopt);
    EXPECT_EQ(MonitorReadsLm75(), 58);

    QTest::keyClick(c().lm75.source, Qt::Key_Up);  // back to Manual
    EXPECT_EQ(panel->Source(SimChip::kLm75), std::nullopt);
    EXPECT_TRUE(c().lm75.spin->isEnabled());
    // Taken after the return to Manual, so the equal count at the end proves that the chip's next
    // read no longer asks the sensor.
    const int readsAtManual = sensors.Reads(package);
    TypeInto(*c().lm75.spin, Celsius(c().lm75.spin, 30));
    EXPECT_EQ(MonitorReadsLm75(), 30);
    EXPECT_EQ(sensors.Reads(package), readsAtManual);
}

TEST_F(BoardPanelTest, Lm78FollowsItsSensorOverIsaToo) {
    panel->SetSource(SimChip::kLm78, acpi);
    // Row 0 is Manual, so the sensor with id 1 is on row 2.
    EXPECT_EQ(c().lm78.source->currentIndex(), int(acpi) + 1);
    EXPECT_FALSE(c().lm78.spin->isEnabled());
    sensors.Set(acpi, 44.9);
    // The LM78 holds whole degrees and a followed value is cut, not rounded: 44.9 gives 44, where
    // rounding would give 45.
    EXPECT_EQ(IsaReadsLm78(board), 44);
    // ISA reads make no SMBus transaction; the conversion still shows it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c().lm78.spin->value() == 44; }, kWait));
}

TEST_F(BoardPanelTest, BusViewShowsTheLatestTransactionsFirst) {
    TypeInto(*c().lm75.spin, Celsius(c().lm75.spin, 47.5));
    MonitorReadsLm75();
    Click(c().lm75.present[BoardPanel::kLm75Present]);
    MonitorReadsLm75();

    // One read was answered and one came after the chip was switched off. The newest is on top, so
    // the refused read is row 0 and the answered one row 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c().bus.rows->topLevelItemCount() == 2; }, kWait));
    const QTreeWidgetItem* nack = c().bus.rows->topLevelItem(0);
    const QTreeWidgetItem* ack = c().bus.rows->topLevelItem(1);
    EXPECT_EQ(ack->text(0), "0x4C read");
    EXPECT_EQ(ack->text(1), "0x00");
    EXPECT_EQ(ack->text(2), "word data");
    EXPECT_EQ(ack->text(3), "ACK");
    // 0x2F is 47 and the top bit of the second byte is the half degree. The view shows both bytes
    // although the monitor's function returns only the first.
    EXPECT_EQ(ack->text(4), "0x2F 0x80");  // 47.5 C, MSB first
    EXPECT_EQ(ack->text(5), "INTR");
    EXPECT_EQ(nack->text(0), "0x4C read");
    EXPECT_EQ(nack->text(3), "NACK");
    EXPECT_EQ(nack->text(5), "DEV_ERR");
}

TEST_F(BoardPanelTest, BusViewKeepsTheLastRowsAndCountsPortAccesses) {
    // Five transactions more than the view holds. Each reads a different temperature, 30 + i, so
    // the data column alone tells which transaction a row shows.
    for (int i = 0; i < BoardPanel::kBusRows + 5; ++i) {
        TypeInto(*c().lm78.spin, QString::number(30 + i));
        SmbRead({LM78_SMB_READ_ADDR, LM78_REG_TEMP, SMB_CTL_BYTE_DATA});
    }
    // The last pass has i = kBusRows + 4. The number comes out in lower-case hex while the view
    // writes capitals, as in 0x4C, so the comparison below ignores case.
    const QString newest = QStringLiteral("0x%1").arg(30 + BoardPanel::kBusRows + 4, 2, 16);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The count is checked first because an empty tree gives a null item for row 0.
            // Waiting for a full list would not do, as it can be full before the newest row is in.
            return c().bus.rows->topLevelItemCount() > 0 &&
                   c().bus.rows->topLevelItem(0)->text(4).compare(newest, Qt::CaseInsensitive) == 0;
        },
        kWait));
    EXPECT_EQ(c().bus.rows->topLevelItemCount(), BoardPanel::kBusRows);
    // Formatted with the locale's digit grouping, as the label shows it; plain digits would stop
    // matching once the count reaches the thousands in many locales.
    const QString count = QLocale().toString(static_cast<qulonglong>(board.PortAccessCount()));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return c().bus.portAccesses->text().endsWith(count); }, kWait))
        << c().bus.portAccesses->text().toStdString();
}

TEST_F(BoardPanelTest, CountsThePortAccessesThatMakeNoTransaction) {
    // A manual LM78 read over ISA, through the ports the panel hands the monitor.
    kelvane::io::PortBackend& ports = panel->Ports();
    // IsaReadsLm78 would go to the board directly. These accesses pass through the panel's own
    // backend instead, the way the monitor's do.
    ports.WritePortByte(LM78_INDEX_PORT, LM78_REG_TEMP);
    ports.ReadPortByte(LM78_DATA_PORT);
    // One write to the index port and one read from the data port.
    ASSERT_EQ(board.PortAccessCount(), 2u);
    const QString count = QLocale().toString(2);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return c().bus.portAccesses->text().endsWith(count); }, kWait))
        << c().bus.portAccesses->text().toStdString();
    // The label had to follow the count without the help of a new row, since ISA accesses add
    // none.
    EXPECT_EQ(c().bus.rows->topLevelItemCount(), 0);
}

TEST_F(BoardPanelTest, ClosedPanelLeavesNoListenerOrSourceOnTheBoard) {
    panel->SetSource(SimChip::kLm75, package);
    panel->SetSource(SimChip::kLm78, acpi);
    // Only the panel goes; the board and the sensors live on, so whatever it left registered with
    // them would still be called by the reads below.
    panel.reset();
    // Counted after the panel is gone, so reads it made while choosing its sources do not blur the
    // result. The two reads that follow reach one chip over SMBus and the other over ISA.
    const int reads = sensors.Reads(package) + sensors.Reads(acpi);
    MonitorReadsLm75();  // a listener left behind would run on a dead panel
    IsaReadsLm78(board);
    EXPECT_EQ(sensors.Reads(package) + sensors.Reads(acpi), reads);
}

// What a screen reader says for the panel's window and for the controls
// that show no text of their own (it names the others by their text).
TEST_F(BoardPanelTest, ScreenReaderHearsWhatEachWindowAndControlIsFor) {
    const auto name = [](QWidget* widget) {
        // Null when Qt has no accessible object for the widget; "(none)" then makes the comparison
        // fail with a readable message.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name).toStdString() : "(none)";
    };
    // A window is named by its title; a control inside one by its own name.
    EXPECT_EQ(name(panel.get()), "KELVANE simulated board") << "not a window of its own";
    // A slider and the spin box beside it share one name, since they set the same value. A new
    // control of either kind must be added here, or the search at the end of the test reports it.
    const struct {
        QWidget* control;
        const char* name;
    } named[] = {
        {c().lm78.slider, "LM78 temperature"},
        {c().lm78.spin, "LM78 temperature"},
        {c().lm75.slider, "LM75 temperature"},
        {c().lm75.spin, "LM75 temperature"},
        {c().host.stuckBusyAfter, "Stuck busy after polls"},
        {c().host.errorBitStuckAfter, "Error bit stays latched after polls"},
        {c().host.garbageInData0After, "Garbage in data 0 after polls"},
        {c().lm78.stopsAnsweringAfter, "Stops answering after polls"},
        {c().lm75.stopsAnsweringAfter, "Stops answering after polls"},
    };
    for (const auto& n : named) {
        // Names like "LM78 temperature" occur twice in the list, so a failure is traced by object
        // name instead.
        SCOPED_TRACE(n.control->objectName().toStdString());
        EXPECT_EQ(name(n.control), n.name);
    }

    // None left out: every slider and spin box the panel has is in the list.
    QList<QWidget*> unnamed;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        // The abstract class covers both the whole-number and the decimal spin boxes.
        if (!qobject_cast<QSlider*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) continue;
        const bool listed = std::any_of(std::begin(named), std::end(named),
                                        [w](const auto& n) { return n.control == w; });
        if (!listed) unnamed << w;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " slider(s) or spin box(es) not checked";
}

// Placement beside a stand-in monitor window that appears after the panel.
class PanelPlacement : public ::testing::Test {
protected:
    PanelPlacement() {
        board.SetSleeps(false);
        monitor.setWindowTitle("monitor");
        monitor.resize(240, 160);
    }
    // The panel keeps using the fixture's board, sensors and window, so the caller must let it go
    // before the fixture ends; a local variable in the test does that.
    std::unique_ptr<BoardPanel> OpenPanel() {
        auto panel = std::make_unique<BoardPanel>(
            board, sensors, [this]() -> QWidget* { return monitorExists ? &monitor : nullptr; });
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return panel;
    }
    void ShowMonitorAt(int x, int y) {
        monitor.move(x, y);
        monitor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&monitor));
        // Set last: waiting for the window runs the event loop, in which the panel may already be
        // looking for the monitor. It must not find it before it is in place and on screen.
        monitorExists = true;
    }

    SimulatedBoard board;
    FakeHostSensors sensors;
    QWidget monitor;
    bool monitorExists = false;
};

TEST_F(PanelPlacement, GoesToTheRightOfTheMonitorOnceItExists) {
    auto panel = OpenPanel();
    const QRect area = panel->screen()->availableGeometry();
    // A condition of the test and not a result: on a narrower screen the panel could not go to the
    // right at full width.
    ASSERT_GT(area.width(), monitor.width() + panel->frameGeometry().width())
        << "the screen cannot hold both side by side";
    EXPECT_FALSE(panel->PlacedBesideMonitor());

    // At the left edge the monitor leaves all the remaining width on its right.
    ShowMonitorAt(area.left(), area.top() + 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->PlacedBesideMonitor(); }, kWait));
    const QRect placed = panel->frameGeometry();
    // QRect's right() is the last column inside the rectangle, so strictly greater means that the
    // two do not overlap, even when they touch.
    EXPECT_GT(placed.left(), monitor.frameGeometry().right());
    EXPECT_TRUE(area.contains(placed)) << "kept on screen";
}

TEST_F(PanelPlacement, GoesToTheLeftWhenTheRightHasNoRoom) {
    auto panel = OpenPanel();
    const QRect area = panel->screen()->availableGeometry();
    const int width = panel->frameGeometry().width();
    ASSERT_GT(area.width(), monitor.width() + width + 20);

    // Puts the monitor flush with the right edge. On an area 800 wide starting at 0, right() is
    // 799, so a frame 240 wide goes to x = 560 and fills columns 560 to 799.
    ShowMonitorAt(area.right() + 1 - monitor.frameGeometry().width(), area.top());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->PlacedBesideMonitor(); }, kWait));
    const QRect placed = panel->frameGeometry();
    EXPECT_LT(placed.right(), monitor.frameGeometry().left());
    EXPECT_TRUE(area.contains(placed));
}

TEST_F(PanelPlacement, NarrowsToFitBesideTheMonitorWhenNeitherSideHasRoomForAllOfIt) {
    auto panel = OpenPanel();
    const QRect area = panel->screen()->availableGeometry();
    const int wanted = panel->frameGeometry().width();
    const int narrowest = panel->minimumSizeHint().width();
    ASSERT_LT(narrowest, wanted);
    // Halfway between the two on the left, less than the narrowest on the right.
    const int x = area.left() + 8 + (narrowest + wanted) / 2;
    // In the same example, on an area 800 wide with a monitor of 240, the right side has 800 -
    // (408 + 240 + 8) = 144, less than 300. On a wider screen the panel could fit there and the
    // test would prove nothing.
    ASSERT_LT(area.right() + 1 - (x + monitor.width() + 8), narrowest) << "the screen is too wide";

    ShowMonitorAt(x, area.top());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->PlacedBesideMonitor(); }, kWait));
    const QRect placed = panel->frameGeometry();
    EXPECT_LT(placed.right(), monitor.frameGeometry().left());
    // Narrower than it asked to be, yet no narrower than its layout's minimum, so its controls
    // still fit.
    EXPECT_LT(placed.width(), wanted);
    EXPECT_GE(placed.width(), narrowest);
    EXPECT_TRUE(area.contains(placed));
}

}  // namespace
