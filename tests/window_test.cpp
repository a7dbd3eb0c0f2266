// SPDX-License-Identifier: MIT
// The monitor window as a user meets it: real Qt input on the real widgets
// (offscreen), the system menu, painting when minimised.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWheelEvent>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/version.h"
#include "monitor/monitoring_state.h"
#include "res/resources.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "testing/qt_helpers.h"
#include "winfw/history_window.h"
#include "winfw/icon.h"
#include "winfw/qt_bridge.h"
#include "winfw/readable_text.h"
#include "winfw/window_handle.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::MonitorSession;
using namespace kelvane::testing;

class WindowTest : public ::testing::Test {
protected:
    WindowTest() { board.SetSleeps(false); }
    template <typename W = QWidget>
    W* Widget(int id) {
        return qobject_cast<W*>(kelvane::winfw::WidgetOf(harness.dlg().GetDlgItem(id)->m_hWnd));
    }
    QWidget* Window() { return kelvane::winfw::WidgetOf(harness.dlg().m_hWnd); }

    SimulatedBoard board;
    MonitorSession harness{board};
};

struct PairCase {
    const char* name;
    bool isa, smb;  // before the click
    int clicked;
    bool isaAfter, smbAfter;
    friend void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }
};

class InterfacePair : public WindowTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(InterfacePair, AClickLeavesExactlyOneBoxChecked) {
    const PairCase& c = GetParam();
    CMonitorDlg& dlg = harness.Open();
    dlg.m_btnIsa.SetCheck(c.isa);
    dlg.m_btnSmb78.SetCheck(c.smb);

    QTest::mouseClick(Widget(c.clicked), Qt::LeftButton);

    EXPECT_EQ(harness.Check(IDC_LM78_ISA), int(c.isaAfter));
    EXPECT_EQ(harness.Check(IDC_LM78_SMB), int(c.smbAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, InterfacePair,
    ::testing::Values(PairCase{"OnUncheckedSmb", true, false, IDC_LM78_SMB, false, true},
                      PairCase{"OnCheckedSmb", false, true, IDC_LM78_SMB, true, false},
                      PairCase{"OnCheckedIsa", true, false, IDC_LM78_ISA, false, true},
                      PairCase{"OnUncheckedIsa", false, true, IDC_LM78_ISA, true, false},
                      PairCase{"IsaFromNeither", false, false, IDC_LM78_ISA, true, false},
                      PairCase{"SmbFromNeither", false, false, IDC_LM78_SMB, false, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(WindowTest, SwitchedPairTakesEffectAtTheNextRead) {
    harness.Open();  // the LM78 was found over ISA: "SMB bus" is checked
    const std::uint64_t before = board.RecentTransactions().size();
    QTest::mouseClick(Widget(IDC_LM78_ISA), Qt::LeftButton);
    harness.Tick();
    // Only the LM75 went over the SMBus on that tick.
    ASSERT_EQ(board.RecentTransactions().size(), before + 1);
    EXPECT_EQ(board.RecentTransactions().back().address, 0x99);
}

TEST_F(WindowTest, ChoosingFromAListSetsTheLimitAndResumesRefreshes) {
    CMonitorDlg& dlg = harness.Open();
    auto* list = Widget<QComboBox>(IDC_SYS_LIMIT);

    list->showPopup();
    EXPECT_EQ(g_state.bSysListOpen, 1);
    ChoosePopupItem(*list, "70");

    EXPECT_EQ(dlg.m_strSysLimit, "70");
    EXPECT_EQ(g_state.bSysListOpen, 0);
}

// Each way a list closes without a choice: the limit stays, the list's
// flag clears with the close-up, and the next tick refreshes the readings.
struct CloseCase {
    const char* name;
    int list;
    void (*close)(QComboBox& list);
    friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

class ListClosedWithoutAChoice : public WindowTest,
                                 public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ListClosedWithoutAChoice, KeepsTheLimitAndTheNextTickRefreshes) {
    board.SetLm78Temperature(36);
    board.SetLm75Temperature(47);
    CMonitorDlg& dlg = harness.Open();
    harness.Tick();
    auto* list = Widget<QComboBox>(GetParam().list);

    list->showPopup();
    ASSERT_EQ(g_state.bSysListOpen + g_state.bCpuListOpen, 1);
    board.SetLm78Temperature(44);
    board.SetLm75Temperature(51);
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "     36") << "refreshed under an open list";

    GetParam().close(*list);
    QCoreApplication::processEvents();  // the close-up is told once the loop is back
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(g_state.bSysListOpen, 0);
    EXPECT_EQ(g_state.bCpuListOpen, 0);
    EXPECT_EQ(dlg.m_strSysLimit, "55");
    EXPECT_EQ(dlg.m_strCpuLimit, "65");

    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "     44");
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "     51");
}

void PressEscape(QComboBox& list) { QTest::keyClick(list.view(), Qt::Key_Escape); }
// A press outside an open list closes it, as a click elsewhere does.
void ClickElsewhere(QComboBox& list) {
    QWidget* popup = list.view()->window();
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ListClosedWithoutAChoice,
    ::testing::Values(CloseCase{"SysByEscape", IDC_SYS_LIMIT, PressEscape},
                      CloseCase{"SysByAClickElsewhere", IDC_SYS_LIMIT, ClickElsewhere},
                      CloseCase{"CpuByEscape", IDC_CPU_LIMIT, PressEscape},
                      CloseCase{"CpuByAClickElsewhere", IDC_CPU_LIMIT, ClickElsewhere}),
    [](const auto& info) { return info.param.name; });

// A typed entry of the list becomes the limit when the box is left; the
// list keeps its fourteen entries, and the next refresh keeps the limit.
TEST_F(WindowTest, TypedLimitBecomesTheLimitAndNeverJoinsTheList) {
    board.SetLm78Temperature(36);
    CMonitorDlg& dlg = harness.Open();
    harness.Tick();
    auto* list = Widget<QComboBox>(IDC_CPU_LIMIT);

    list->lineEdit()->setFocus();
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "70");  // a list entry, typed
    QTest::keyClick(list->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(dlg.m_strCpuLimit, "70");
    EXPECT_EQ(list->count(), 14);

    harness.Tick();
    EXPECT_EQ(list->currentText(), "70");
    EXPECT_EQ(list->currentIndex(), 8);
}

// Each typed text, confirmed with Enter or left with Tab: the limit in
// force afterwards, the beep that refuses it, and the program still
// running (Enter in a limit box never ends it).
struct TypedCase {
    const char* name;
    const char* typed;
    const char* limit;  // the CPU limit afterwards; it was 65
    friend void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }
};
using Then = MonitorSession::Then;

class TypedLimit : public WindowTest,
                   public ::testing::WithParamInterface<std::tuple<TypedCase, Then>> {};

TEST_P(TypedLimit, AppliesAWholeNumberFrom30To95AndPutsTheLimitBackOtherwise) {
    const auto& [c, then] = GetParam();
    board.SetLm75Temperature(25);
    CMonitorDlg& dlg = harness.Open();
    harness.Tick();
    const int beepsBefore = harness.beeps;

    harness.TypeIntoLimitField(Sensor::kCpu, c.typed, then);

    EXPECT_EQ(dlg.m_strCpuLimit, c.limit);
    EXPECT_EQ(harness.LimitFieldText(Sensor::kCpu), c.limit);
    const bool refused = std::string(c.limit) != c.typed;
    EXPECT_EQ(harness.beeps - beepsBefore, refused ? 1 : 0);
    EXPECT_TRUE(harness.WindowOpen());
    EXPECT_EQ(dlg.m_strSysLimit, "55");
    EXPECT_EQ(Widget<QComboBox>(IDC_CPU_LIMIT)->count(), 14);

    harness.Tick();
    EXPECT_EQ(harness.LimitFieldText(Sensor::kCpu), c.limit);
    EXPECT_EQ(harness.beeps - beepsBefore, refused ? 1 : 0) << "25 C is below every limit";
    EXPECT_TRUE(harness.WindowOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedLimit,
    ::testing::Combine(
        ::testing::Values(TypedCase{"Lowest", "30", "30"}, TypedCase{"Highest", "95", "95"},
                          TypedCase{"BelowTheRange", "29", "65"},
                          TypedCase{"AboveTheRange", "96", "65"},
                          TypedCase{"TrailingLetters", "70abc", "65"}, TypedCase{"Empty", "", "65"},
                          TypedCase{"Negative", "-5", "65"}, TypedCase{"Exponent", "1e3", "65"}),
        ::testing::Values(Then::kEnter, Then::kTab)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Then::kEnter ? "_Enter" : "_Tab");
    });

// A limit between the list's entries is the number typed; the list then
// selects no entry, and the refreshes keep it.
TEST_F(WindowTest, TypedLimitBetweenTheEntriesSelectsNone) {
    CMonitorDlg& dlg = harness.Open();
    harness.TypeIntoLimitField(Sensor::kSystem, " 072 ", Then::kEnter);
    EXPECT_EQ(dlg.m_strSysLimit, "72");
    auto* list = Widget<QComboBox>(IDC_SYS_LIMIT);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->currentText(), "72");
    harness.Tick();
    EXPECT_EQ(list->currentText(), "72");
    EXPECT_EQ(dlg.m_strSysLimit, "72");
}

// The typed limit is the one the alarm holds the reading to.
TEST_F(WindowTest, AWarningFollowsATypedLimitBelowTheReading) {
    board.SetLm75Temperature(60);
    harness.Open();
    harness.Tick();
    ASSERT_TRUE(harness.boxes.empty());

    harness.TypeIntoLimitField(Sensor::kCpu, "58", Then::kEnter);
    harness.Tick();
    EXPECT_EQ(harness.boxes, std::vector<std::string>{"The CPU is overheating!"});
    ASSERT_EQ(harness.notifications.size(), 1u);
    EXPECT_EQ(harness.notifications[0].body, "CPU 60 °C, above the 58 °C limit");
}

// Each box that opens is announced just before it, with the reading and
// the limit it is above, for either sensor; the box's text is as ever.
TEST_F(WindowTest, EachWarningBoxComesWithItsNotification) {
    board.SetLm78Temperature(60);
    board.SetLm75Temperature(71);
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    harness.Tick();
    EXPECT_EQ(harness.boxes,
              (std::vector<std::string>{"The system is overheating!", "The CPU is overheating!"}));
    ASSERT_EQ(harness.notifications.size(), 2u);
    EXPECT_EQ(harness.notifications[0].summary, "The system is overheating!");
    EXPECT_EQ(harness.notifications[0].body, "System 60 °C, above the 55 °C limit");
    EXPECT_EQ(harness.notifications[1].summary, "The CPU is overheating!");
    EXPECT_EQ(harness.notifications[1].body, "CPU 71 °C, above the 65 °C limit");
    for (const auto& notification : harness.notifications) EXPECT_EQ(notification.icon, "kelvane");

    // Beeps without boxes until the 19th tick after the acknowledgement,
    // when both come back, each with a notification of its own.
    board.SetLm75Temperature(72);
    for (int tick = 1; tick < 19; ++tick) harness.Tick();
    EXPECT_EQ(harness.notifications.size(), 2u);
    harness.Tick();
    ASSERT_EQ(harness.notifications.size(), 4u);
    EXPECT_EQ(harness.notifications[3].body, "CPU 72 °C, above the 65 °C limit");
    EXPECT_EQ(harness.boxes.size(), 4u);
    EXPECT_EQ(harness.UnannouncedBoxes(), 0);
}

// A warning's notification leaves the screen at the first poll on which it
// no longer holds (at or below the limit, or no reading), once; while the
// reading stays above, nothing is withdrawn. A sensor never warned of has
// nothing to withdraw.
TEST_F(WindowTest, AWarningsNotificationIsWithdrawnOnceItNoLongerHolds) {
    board.SetLm78Temperature(40);
    board.SetLm75Temperature(70);
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    harness.Tick();
    ASSERT_EQ(harness.notifications.size(), 1u);
    board.SetLm75Temperature(72);
    harness.Tick();
    EXPECT_TRUE(harness.withdrawn.empty());
    board.SetLm75Temperature(65);  // at the limit: no longer above it
    harness.Tick();
    EXPECT_EQ(harness.withdrawn, std::vector<std::string>{"The CPU is overheating!"});
    harness.Tick();
    EXPECT_EQ(harness.withdrawn.size(), 1u);

    board.SetLm75Temperature(70);
    harness.Tick();
    ASSERT_EQ(harness.notifications.size(), 2u);
    board.SetLm75Present(false);
    harness.Tick();
    ASSERT_EQ(harness.ShownText(Sensor::kCpu), "N.A.");
    EXPECT_EQ(harness.withdrawn,
              (std::vector<std::string>{"The CPU is overheating!", "The CPU is overheating!"}));
}

// Ticks come while the user types: the text being typed stays until the
// box is left or Enter pressed, and the readings go on refreshing.
TEST_F(WindowTest, ARefreshLeavesTextBeingTypedAlone) {
    board.SetLm78Temperature(30);
    CMonitorDlg& dlg = harness.Open();
    harness.Tick();
    harness.TypeIntoLimitField(Sensor::kSystem, "4", Then::kStay);
    board.SetLm78Temperature(31);
    harness.Tick();
    EXPECT_EQ(harness.LimitFieldText(Sensor::kSystem), "4");
    EXPECT_EQ(harness.ShownText(Sensor::kSystem), "     31");
    EXPECT_EQ(dlg.m_strSysLimit, "55");

    QTest::keyClicks(Widget<QComboBox>(IDC_SYS_LIMIT)->lineEdit(), "5");
    QTest::keyClick(Widget<QComboBox>(IDC_SYS_LIMIT)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.m_strSysLimit, "45");
    EXPECT_TRUE(harness.WindowOpen());
}

// A choice from the list replaces what was typed; Enter or Escape anywhere
// but in a limit box ends the window, as OK or as Cancel.
TEST_F(WindowTest, AListChoiceTakesThePlaceOfTypedText) {
    CMonitorDlg& dlg = harness.Open();
    harness.TypeIntoLimitField(Sensor::kCpu, "3", Then::kStay);
    harness.DropList(Sensor::kCpu);
    harness.ChooseFromList(Sensor::kCpu, 9);  // "75"
    EXPECT_EQ(dlg.m_strCpuLimit, "75");
    const int beeps = harness.beeps;
    QTest::keyClick(Widget<QComboBox>(IDC_CPU_LIMIT)->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(dlg.m_strCpuLimit, "75");
    EXPECT_EQ(harness.beeps, beeps) << "nothing typed is left to refuse";
}

// Escape in a limit box takes back what was typed: the box shows the limit
// in force again (one the list has no entry for too), nothing beeps, leaving
// the box applies nothing, and the window stays.
TEST_F(WindowTest, EscapeInALimitBoxPutsBackTheLimitInForce) {
    CMonitorDlg& dlg = harness.Open();
    harness.TypeIntoLimitField(Sensor::kSystem, "72", Then::kEnter);
    ASSERT_EQ(dlg.m_strSysLimit, "72");
    struct Case {
        Sensor sensor;
        const char* typed;
        const char* inForce;
    };
    for (const Case& c : {Case{Sensor::kSystem, "4", "72"}, Case{Sensor::kCpu, "90", "65"},
                          Case{Sensor::kCpu, "", "65"}}) {
        harness.TypeIntoLimitField(c.sensor, c.typed, Then::kStay);
        const int beeps = harness.beeps;
        QLineEdit* field =
            Widget<QComboBox>(c.sensor == Sensor::kSystem ? IDC_SYS_LIMIT : IDC_CPU_LIMIT)
                ->lineEdit();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_TRUE(harness.WindowOpen()) << c.typed;
        EXPECT_EQ(harness.LimitFieldText(c.sensor), c.inForce) << c.typed;
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(harness.beeps, beeps) << c.typed << ": nothing typed is left to refuse";
    }
    EXPECT_EQ(dlg.m_strSysLimit, "72");
    EXPECT_EQ(dlg.m_strCpuLimit, "65");
}

struct EndCase {
    const char* name;
    int focus;  // where the key is pressed
    int key;
    int result;  // 0: the window stays
    friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

class KeysThatEndTheWindow : public WindowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(KeysThatEndTheWindow, EndItWithTheirCommand) {
    const EndCase& c = GetParam();
    CMonitorDlg& dlg = harness.Open();
    QWidget* target = Widget(c.focus);
    if (auto* list = qobject_cast<QComboBox*>(target)) target = list->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key(c.key));
    EXPECT_EQ(harness.WindowOpen(), c.result == 0);
    if (c.result != 0) {
        EXPECT_EQ(dlg.m_hWnd->result, c.result);
    }
}

// Escape in a limit box cancels the edit, not the watchdog.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysThatEndTheWindow,
    ::testing::Values(EndCase{"EnterOnIsa", IDC_LM78_ISA, Qt::Key_Return, IDOK},
                      EndCase{"EnterOnAlarm", IDC_ALARM, Qt::Key_Enter, IDOK},
                      EndCase{"EscapeInTheSysLimit", IDC_SYS_LIMIT, Qt::Key_Escape, 0},
                      EndCase{"EscapeInTheCpuLimit", IDC_CPU_LIMIT, Qt::Key_Escape, 0},
                      EndCase{"EscapeOnIsa", IDC_LM78_ISA, Qt::Key_Escape, IDCANCEL},
                      EndCase{"EscapeOnAlarm", IDC_ALARM, Qt::Key_Escape, IDCANCEL}),
    [](const auto& info) { return info.param.name; });

// A settings store that keeps what it is given, in memory.
class MemoryStore : public CSettingsStore {
public:
    MonitorSettings Load() override {
        ++loads;
        return kept;
    }
    void Save(const MonitorSettings& settings) override {
        kept = settings;
        saves.push_back(settings);
    }
    MonitorSettings kept;
    int loads = 0;
    std::vector<MonitorSettings> saves;
};

// What was kept is in force from the start: the limits (72 too, which the
// list has no entry for), Alarm off, and the LM78 on the path chosen.
TEST_F(WindowTest, KeptSettingsAreInForceFromTheStart) {
    MemoryStore store;
    store.kept = {.nSysLimit = 72, .nCpuLimit = 80, .bAlarm = false, .lm78 = Lm78Choice::kIsa};
    harness.UseSettings(&store);
    board.SetLm78Temperature(75);
    CMonitorDlg& dlg = harness.Open();
    EXPECT_EQ(store.loads, 1);
    EXPECT_EQ(dlg.m_strSysLimit, "72");
    EXPECT_EQ(dlg.m_strCpuLimit, "80");
    EXPECT_FALSE(harness.Checked(IDC_ALARM));
    EXPECT_TRUE(harness.Checked(IDC_LM78_ISA));
    EXPECT_FALSE(harness.Checked(IDC_LM78_SMB));
    harness.Tick();
    EXPECT_EQ(harness.LimitFieldText(Sensor::kSystem), "72");
    EXPECT_EQ(harness.LimitFieldText(Sensor::kCpu), "80");
    EXPECT_EQ(harness.beeps, 0) << "75 is above 72, but Alarm is off";
    EXPECT_TRUE(store.saves.empty()) << "nothing changed, nothing written";
}

// A chip that did not answer keeps both interface boxes clear, whatever
// was kept.
TEST_F(WindowTest, AKeptInterfaceLeavesAMissingLm78Alone) {
    MemoryStore store;
    store.kept.lm78 = Lm78Choice::kSmb;
    harness.UseSettings(&store);
    board.SetLm78IsaPresent(false);
    harness.Open();
    EXPECT_FALSE(harness.Checked(IDC_LM78_ISA));
    EXPECT_FALSE(harness.Checked(IDC_LM78_SMB));
}

// Each change the user makes is kept at once; a refused typed limit, or a
// choice of the limit already in force, writes nothing.
TEST_F(WindowTest, EachChangeIsKeptAtOnce) {
    MemoryStore store;
    harness.UseSettings(&store);
    harness.Open();
    harness.ClickAlarm();
    ASSERT_EQ(store.saves.size(), 1u);
    EXPECT_FALSE(store.saves.back().bAlarm);
    harness.DropList(Sensor::kCpu);
    harness.ChooseFromList(Sensor::kCpu, 9);  // "75"
    ASSERT_EQ(store.saves.size(), 2u);
    EXPECT_EQ(store.saves.back().nCpuLimit, 75);
    harness.TypeIntoLimitField(Sensor::kSystem, "72", Then::kEnter);
    ASSERT_EQ(store.saves.size(), 3u);
    EXPECT_EQ(store.saves.back().nSysLimit, 72);
    harness.TypeIntoLimitField(Sensor::kSystem, "abc", Then::kTab);
    harness.TypeIntoLimitField(Sensor::kSystem, "72", Then::kTab);
    EXPECT_EQ(store.saves.size(), 3u);
    harness.ClickSmb();  // found over ISA, read over the SMBus: back to ISA
    ASSERT_EQ(store.saves.size(), 4u);
    EXPECT_EQ(store.saves.back().lm78, Lm78Choice::kIsa);
    harness.ClickAlarm();
    ASSERT_EQ(store.saves.size(), 5u);
    EXPECT_EQ(store.saves.back(),
              (MonitorSettings{
                  .nSysLimit = 72, .nCpuLimit = 75, .bAlarm = true, .lm78 = Lm78Choice::kIsa}));
}

TEST_F(WindowTest, FocusStartsOnIsa) {
    harness.Open();
    EXPECT_EQ(Window()->focusWidget(), Widget(IDC_LM78_ISA));
}

// What a screen reader is told of every control, in template order: the
// role, the name and the label it is labelled by, read through Qt's
// accessibility interface, which is what the accessibility bus carries.
// Asked after refreshes have put readings and limits in (one typed, one
// the list has no entry for), since Qt's own interface would then name a
// limit box by its text; the readings are read-only text, not fields.
TEST_F(WindowTest, EveryControlHasTheRoleNameAndLabelAScreenReaderSays) {
    board.SetLm78Temperature(36);
    harness.Open();
    harness.Tick();
    harness.TypeIntoLimitField(Sensor::kCpu, "72", Then::kEnter);
    harness.Tick();
    ASSERT_EQ(harness.LimitFieldText(Sensor::kSystem), "55");
    ASSERT_EQ(harness.LimitFieldText(Sensor::kCpu), "72");
    struct Row {
        QAccessible::Role role;
        const char* name;
        const char* labelledBy;  // "" for none
    };
    const Row expected[] = {
        {QAccessible::StaticText, "LM78 status :", ""},
        {QAccessible::StaticText, "SYS Temp. (c) :", ""},
        {QAccessible::StaticText, "LM75 status :", ""},
        {QAccessible::StaticText, "CPU Temp. (c) :", ""},
        {QAccessible::StaticText, "SYS Temp. (c) :", "SYS Temp. (c) :"},
        {QAccessible::StaticText, "CPU Temp. (c) :", "CPU Temp. (c) :"},
        {QAccessible::CheckBox, "LM78 on ISA", ""},
        {QAccessible::CheckBox, "LM78 on SMB bus", ""},
        {QAccessible::CheckBox, "LM75 on SMB bus", ""},
        {QAccessible::ProgressBar, "Activity", ""},
        {QAccessible::Grouping, "Menu", ""},
        {QAccessible::CheckBox, "Alarm", ""},
        {QAccessible::ComboBox, "SYS limit", "SYS:"},
        {QAccessible::StaticText, "SYS:", ""},
        {QAccessible::StaticText, "CPU:", ""},
        {QAccessible::ComboBox, "CPU limit", "CPU:"},
    };
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->childCount(), int(std::size(expected)));
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* control = window->child(i);
        SCOPED_TRACE("control " + std::to_string(i + 1) + ", " +
                     control->text(QAccessible::Name).toStdString());
        EXPECT_EQ(control->role(), expected[i].role);
        EXPECT_EQ(control->text(QAccessible::Name), expected[i].name);
        QStringList labels;
        for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
            labels << label->text(QAccessible::Name);
        }
        EXPECT_EQ(labels.join(" | "), expected[i].labelledBy);
    }
    // What a limit box takes: its tip, read after its name.
    for (const int id : {IDC_SYS_LIMIT, IDC_CPU_LIMIT}) {
        QWidget* limit = Widget(id);
        EXPECT_EQ(kelvane::winfw::PlainOfTip(limit->toolTip()),
                  "30 to 95 °C: choose one, or type it and press Enter");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(limit)->text(QAccessible::Description),
                  "30 to 95 °C: choose one, or type it and press Enter");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(limit)->text(QAccessible::Value),
                  id == IDC_SYS_LIMIT ? "55" : "72");
    }
}

// The limit boxes' labels carry their access keys, as does Alarm.
TEST_F(WindowTest, AccessKeysReachTheLimitBoxesAndToggleTheAlarm) {
    harness.Open();
    const auto focused = [] { return kelvane::winfw::WindowOf(QApplication::focusWidget()); };

    QTest::keyClick(Window(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(focused(), harness.dlg().GetDlgItem(IDC_SYS_LIMIT)->m_hWnd);
    QTest::keyClick(Window(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(focused(), harness.dlg().GetDlgItem(IDC_CPU_LIMIT)->m_hWnd);

    ASSERT_TRUE(harness.Checked(IDC_ALARM));
    QTest::keyClick(Window(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !harness.Checked(IDC_ALARM); }));
    QTest::keyClick(Window(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return harness.Checked(IDC_ALARM); }));
    // The labels show their keys; the check box's text stays as it reads.
    EXPECT_EQ(harness.ControlText(IDC_ALARM), "&Alarm");
}

// Tab goes round the controls a user sets, then the two readings (for a
// screen reader's user), passing the activity indicator by.
TEST_F(WindowTest, TabGoesRoundThePairTheAlarmAndTheLimits) {
    harness.Open();
    const int order[] = {IDC_LM78_SMB, IDC_ALARM,    IDC_SYS_LIMIT, IDC_CPU_LIMIT,
                         IDC_SYS_TEMP, IDC_CPU_TEMP, IDC_LM78_ISA};
    for (const int id : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(kelvane::winfw::WindowOf(QApplication::focusWidget()),
                  harness.dlg().GetDlgItem(id)->m_hWnd)
            << id;
    }
}

// The readings are read-only fields, not disabled ones: drawn at full
// contrast (WCAG's 4.5:1 at least), in the window's own font.
TEST_F(WindowTest, ReadingsAreReadOnlyAtFullContrast) {
    board.SetLm78Temperature(36);
    board.SetLm75Temperature(47);
    harness.Open();
    harness.Tick();
    for (const int id : {IDC_SYS_TEMP, IDC_CPU_TEMP}) {
        SCOPED_TRACE(id);
        auto* reading = Widget<QLineEdit>(id);
        EXPECT_TRUE(reading->isEnabled());
        EXPECT_TRUE(reading->isReadOnly());
        EXPECT_EQ(reading->font(), Window()->font());
        EXPECT_TRUE(reading->focusPolicy() & Qt::TabFocus) << "a screen reader reaches it";
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(reading);
        EXPECT_TRUE(told->state().readOnly);
        EXPECT_FALSE(told->state().editable);
        EXPECT_EQ(told->editableTextInterface(), nullptr);
        EXPECT_EQ(told->text(QAccessible::Value), reading->text().trimmed());

        const QString before = reading->text();
        reading->setFocus();
        QTest::keyClicks(reading, "99");
        EXPECT_EQ(reading->text(), before);

        const Contrast contrast = GlyphContrast(reading->grab().toImage());
        EXPECT_GE(contrast.ratio, 4.5) << contrast.glyph.name().toStdString() << " on "
                                       << contrast.background.name().toStdString();
    }
}

// The activity indicator steps with the poll alone: a click, a drag, the
// wheel or a key leaves it where it is.
TEST_F(WindowTest, ActivityIndicatorMovesOnlyWithThePoll) {
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    auto* activity = Widget<QSlider>(IDC_ACTIVITY);
    EXPECT_TRUE(activity->isEnabled());
    EXPECT_EQ(activity->focusPolicy(), Qt::NoFocus);
    harness.Tick();
    ASSERT_EQ(activity->value(), 1);

    const QPoint end(activity->width() - 2, activity->height() / 2);
    QTest::mouseClick(activity, Qt::LeftButton, {}, end);
    QTest::mousePress(activity, Qt::LeftButton, {}, QPoint(2, activity->height() / 2));
    QTest::mouseMove(activity, end);
    QTest::mouseRelease(activity, Qt::LeftButton, {}, end);
    QWheelEvent wheel(QPointF(end), activity->mapToGlobal(QPointF(end)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(activity, &wheel);
    activity->setFocus();
    QTest::keyClick(activity, Qt::Key_End);
    QTest::keyClick(activity, Qt::Key_Right);
    EXPECT_EQ(activity->value(), 1);

    QAccessibleInterface* indicator = QAccessible::queryAccessibleInterface(activity);
    ASSERT_NE(indicator->valueInterface(), nullptr);
    indicator->valueInterface()->setCurrentValue(15);
    EXPECT_EQ(activity->value(), 1);
    EXPECT_EQ(indicator->valueInterface()->currentValue().toInt(), 1);

    harness.Tick();
    EXPECT_EQ(activity->value(), 2);
}

// About last, the history just before it, one separator ahead of both.
TEST_F(WindowTest, SystemMenuGainsTheAboutItem) {
    CMonitorDlg& dlg = harness.Open();
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    const int last = menu->GetMenuItemCount() - 1;
    EXPECT_EQ(menu->GetMenuItemID(last), UINT(IDM_ABOUTBOX));
    EXPECT_EQ(menu->GetMenuString(last), "&About KELVANE...");
    EXPECT_EQ(menu->GetMenuItemID(last - 1), UINT(IDM_HISTORY));
    EXPECT_EQ(menu->GetMenuString(last - 1), "&History...");
    EXPECT_EQ(menu->GetMenuState(last - 2) & MF_SEPARATOR, MF_SEPARATOR);
}

// A switch that remembers, and fails when told to.
class FakeAutostart : public CAutostart {
public:
    bool IsOn() const override { return on; }
    CString Switch(bool to) override {
        ++switches;
        if (fails) return "KELVANE cannot start with the desktop: no room.";
        on = to;
        return CString();
    }
    bool on = false;
    bool fails = false;
    int switches = 0;
};

int PositionOf(CMenu& menu, UINT id) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuItemID(i) == id) return i;
    }
    return -1;
}

// "Start with the desktop" shows whether the entry is there, and each
// choice of it switches; a failure leaves the mark as things are and says
// why in a box. Without a switch (--no-settings, kelvane-sim) no item.
TEST_F(WindowTest, StartWithTheDesktopIsACheckedItemThatSwitches) {
    FakeAutostart autostart;
    autostart.on = true;
    harness.UseAutostart(&autostart);
    CMonitorDlg& dlg = harness.Open();
    CMenu& menu = *dlg.GetSystemMenu(FALSE);
    const int item = PositionOf(menu, IDM_AUTOSTART);
    ASSERT_GE(item, 0);
    EXPECT_EQ(menu.GetMenuString(item), "Start with the desktop");
    EXPECT_TRUE(menu.IsCheckable(item));
    EXPECT_EQ(menu.GetMenuState(item) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(menu.GetMenuItemID(menu.GetMenuItemCount() - 1), UINT(IDM_ABOUTBOX));

    dlg.SendMessage(WM_SYSCOMMAND, IDM_AUTOSTART);
    EXPECT_FALSE(autostart.on);
    EXPECT_EQ(menu.GetMenuState(item) & MF_CHECKED, 0u);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_AUTOSTART);
    EXPECT_TRUE(autostart.on);
    EXPECT_EQ(menu.GetMenuState(item) & MF_CHECKED, MF_CHECKED);

    autostart.fails = true;
    const size_t boxes = harness.boxes.size();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_AUTOSTART);
    EXPECT_TRUE(autostart.on);
    EXPECT_EQ(menu.GetMenuState(item) & MF_CHECKED, MF_CHECKED);
    ASSERT_EQ(harness.boxes.size(), boxes + 1);
    EXPECT_EQ(harness.boxes.back(), "KELVANE cannot start with the desktop: no room.");
    EXPECT_EQ(autostart.switches, 3);
}

TEST_F(WindowTest, WithoutAnAutostartSwitchTheMenuHasNoSuchItem) {
    CMonitorDlg& dlg = harness.Open();
    EXPECT_EQ(PositionOf(*dlg.GetSystemMenu(FALSE), IDM_AUTOSTART), -1);
}

TEST_F(WindowTest, EmptyAboutStringAddsNeitherSeparatorNorItem) {
    const auto& full = KelvaneResources();
    const kelvane::winfw::ResourceModule noStrings{full.dialogs, {}, full.icons, full.version};
    const kelvane::winfw::ScopedResourceModule resources(noStrings);
    CMonitorDlg& dlg = harness.Open();
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        EXPECT_NE(menu->GetMenuItemID(i), UINT(IDM_ABOUTBOX));
        EXPECT_NE(menu->GetMenuItemID(i), UINT(IDM_HISTORY));
        EXPECT_EQ(menu->GetMenuState(i) & MF_SEPARATOR, 0u) << "item " << i;
    }
}

TEST_F(WindowTest, SystemCommandsOpenTheAboutBoxByTheirUpperBits) {
    CMonitorDlg& dlg = harness.Open();
    for (const UINT command : {0x0010u, 0x001Fu, 0x0020u}) {
        SCOPED_TRACE(command);
        int opened = 0;
        CloseWhenShown("About KELVANE", [&](QWidget* about) {
            ++opened;
            QTest::keyClick(about, Qt::Key_Escape);
        });
        dlg.SendMessage(WM_SYSCOMMAND, command);
        QApplication::processEvents();
        EXPECT_EQ(opened, command == 0x0020 ? 0 : 1);
        StopWatching();
    }
}

// History... asks the program's history window to show, beside the
// monitor, and leaves the monitor running: no box, no nested loop.
TEST_F(WindowTest, HistoryCommandOpensTheHistoryWindowBesideTheMonitor) {
    CMonitorDlg& dlg = harness.Open();
    std::vector<HWND> owners;
    const kelvane::winfw::ScopedHistoryWindowOpener opener(
        [&](HWND owner) { owners.push_back(owner); });
    for (const UINT command : {0x0020u, 0x002Fu, 0x0010u, 0x0030u}) {
        SCOPED_TRACE(command);
        CloseWhenShown("About KELVANE",
                       [](QWidget* about) { QTest::keyClick(about, Qt::Key_Escape); });
        dlg.SendMessage(WM_SYSCOMMAND, command);
        QApplication::processEvents();
        StopWatching();
    }
    EXPECT_EQ(owners, (std::vector<HWND>{dlg.m_hWnd, dlg.m_hWnd}));
    EXPECT_TRUE(harness.WindowOpen());
}

// The About box's first line and the version block both carry the
// project's version, as the version header gives it: its four numbers,
// which make its text.
TEST_F(WindowTest, AboutBoxAndVersionBlockCarryTheProjectVersion) {
    const std::vector<WORD> numbers = {KELVANE_VERSION_MAJOR, KELVANE_VERSION_MINOR,
                                       KELVANE_VERSION_PATCH, KELVANE_VERSION_TWEAK};
    auto joined = [&numbers](const std::string& between, std::size_t count) {
        std::string text = std::to_string(numbers[0]);
        for (std::size_t i = 1; i < count; ++i) text += between + std::to_string(numbers[i]);
        return text;
    };
    ASSERT_EQ(joined(".", 4), KELVANE_VERSION_TEXT);

    CMonitorDlg& dlg = harness.Open();
    QStringList lines;
    CloseWhenShown("About KELVANE", [&](QWidget* about) {
        for (const QLabel* label : about->findChildren<QLabel*>()) lines << label->text();
        QTest::keyClick(about, Qt::Key_Escape);
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
    EXPECT_TRUE(WasShown());
    StopWatching();
    EXPECT_TRUE(lines.contains(QString::fromStdString("KELVANE Version " + joined(".", 2))))
        << lines.join(" | ").toStdString();

    const kelvane::winfw::VersionResource& version = *KelvaneResources().version;
    for (const auto* block : {version.fileVersion, version.productVersion}) {
        EXPECT_EQ(std::vector<WORD>(block, block + 4), numbers);
    }
    EXPECT_EQ(version.fileVersionText, joined(", ", 4));
    EXPECT_EQ(version.productVersionText, joined(", ", 4));
}

// While the About box is up the monitor takes no input, yet keeps polling.
TEST_F(WindowTest, ReadingsKeepUpdatingUnderTheAboutBoxAndEachWayBackReturns) {
    const kelvane::base::ScopedTimeCompression clock(1000);
    CMonitorDlg& dlg = harness.Open();
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* about) { QTest::mouseClick(FindButton(about, "OK"), Qt::LeftButton); },
        [](QWidget* about) { QTest::keyClick(about, Qt::Key_Escape); },
        [](QWidget* about) { about->close(); },
    };
    double temperature = 40;
    for (const auto& dismiss : ways) {
        temperature += 1;
        CloseWhenShown("About KELVANE", [&](QWidget* about) {
            board.SetLm78Temperature(temperature);
            const std::string shown = "     " + std::to_string(int(temperature));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return harness.ControlText(IDC_SYS_TEMP).str() == shown; }, 5000));
            const int isa = harness.Check(IDC_LM78_ISA);
            ClickThroughWindowSystem(*Widget<QCheckBox>(IDC_LM78_ISA));
            EXPECT_EQ(harness.Check(IDC_LM78_ISA), isa) << "the monitor took a click";
            dismiss(about);
        });
        dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
        EXPECT_TRUE(WasShown());
        StopWatching();
        EXPECT_NE(dlg.m_hWnd, nullptr);
    }
}

// Minimised, the window shows only its icon, centred; the sum is done in
// signed arithmetic, so a client narrower than the icon starts at 0.
TEST_F(WindowTest, MinimisedWindowDrawsItsIconCentred) {
    CMonitorDlg& dlg = harness.Open();
    QWidget* window = Window();
    window->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(dlg.IsIconic());
    const QImage icon = IcoImage(KelvaneResources().icons[0].icoFile, QSize(32, 32));
    const QRect opaque = OpaqueBounds(icon);
    ASSERT_FALSE(opaque.isEmpty());

    const struct {
        int width, height;
        QPoint at;
    } cases[] = {{36, 36, {2, 2}}, {30, 36, {0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        window->setMinimumSize(1, 1);
        window->resize(c.width, c.height);
        ASSERT_EQ(window->size(), QSize(c.width, c.height));
        const QImage painted = PaintWithoutChildren(*window);
        EXPECT_EQ(OpaqueBounds(painted, window->palette().window().color()),
                  opaque.translated(c.at).intersected(QRect(0, 0, c.width, c.height)));
    }
}

// The icon the window system shows for the window (title bar, task list)
// and the one a drag of the minimised window carries are the program's own.
TEST_F(WindowTest, WindowAndItsDragShowTheProgramIcon) {
    CMonitorDlg& dlg = harness.Open();
    const auto pixels = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage program = pixels(IcoImage(KelvaneResources().icons[0].icoFile, QSize(32, 32)));
    ASSERT_FALSE(program.isNull());

    EXPECT_EQ(pixels(Window()->windowIcon().pixmap(QSize(32, 32)).toImage()), program);

    Window()->setWindowState(Qt::WindowMinimized);
    const auto dragged = reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(pixels(dragged->Pixmap(32).toImage()), program);
}

TEST_F(WindowTest, F1WithoutAHelpFileSaysSo) {
    harness.Open();
    QTest::keyClick(Window()->focusWidget(), Qt::Key_F1);
    EXPECT_EQ(harness.boxes, std::vector<std::string>{"Failed to launch help."});
}

}  // namespace
