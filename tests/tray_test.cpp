// SPDX-License-Identifier: MIT
// The tray icon: what it shows for the readings (the hotter as the icon,
// in the warning colour while over; both readings, limits and the range
// since start as the tooltip), its menu and click, through Qt's own tray
// icon; and the monitor that feeds it and takes its commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/desktop_tray.h"
#include "desktop/tray_icon.h"
#include "monitor/monitoring_state.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"

namespace {

using kelvane::desktop::TrayIcon;
using kelvane::desktop::TrayView;
using kelvane::testing::MonitorSession;
using kelvane::testing::Sensor;

// A sensor that answered this poll. Over is strict, as the tooltip's "above" says: 71 against 65
// is over, 65 against 65 would not be. The caller gives the range itself, so it has to contain the
// reading for the row to make sense.
TrayReading Reading(int celsius, int limit, int lowest, int highest) {
    return {.bRead = true,
            .nCelsius = celsius,
            .nLimit = limit,
            .bOver = celsius > limit,
            .bSeen = true,
            .nLowest = lowest,
            .nHighest = highest};
}

TEST(TrayView, TheHotterReadingInTheWarningColourWhileOneIsOver) {
    struct Case {
        const char* name;
        TrayState state;
        const char* icon;
        bool warning;
        const char* tooltip;
    };
    // No reading, but still a limit: its tooltip line is N.A. with the limit and no range since
    // start. In BelowZero the icon must show the other sensor's -3 rather than anything taken from
    // this one.
    const TrayReading none{.bRead = false, .nLimit = 65};
    const Case cases[] = {
        {"BothCalm",
         {.sys = Reading(45, 55, 40, 47), .cpu = Reading(50, 65, 50, 52)},
         "50",
         false,
         "KELVANE\nSYS 45 °C, limit 55 °C; 40 to 47 °C since start\n"
         "CPU 50 °C, limit 65 °C; 50 to 52 °C since start"},
        {"CpuOver",
         {.sys = Reading(45, 55, 40, 47), .cpu = Reading(71, 65, 50, 71)},
         "71",
         true,
         "KELVANE\nSYS 45 °C, limit 55 °C; 40 to 47 °C since start\n"
         "CPU 71 °C, above its 65 °C limit; 50 to 71 °C since start"},
        // The system is the hotter one here, yet under its limit; the CPU over its own.
        {"OverIsNotHotter",
         {.sys = Reading(60, 70, 60, 60), .cpu = Reading(40, 35, 40, 40)},
         "60",
         true,
         "KELVANE\nSYS 60 °C, limit 70 °C; 60 to 60 °C since start\n"
         "CPU 40 °C, above its 35 °C limit; 40 to 40 °C since start"},
        {"BelowZero",
         {.sys = Reading(-3, 55, -3, -1), .cpu = none},
         "-3",
         false,
         "KELVANE\nSYS -3 °C, limit 55 °C; -3 to -1 °C since start\nCPU N.A., limit 65 °C"},
        {"NoReadingAndAlarmOff",
         {.sys = {.nLimit = 55}, .cpu = none, .bAlarm = false},
         "–",
         false,
         "KELVANE\nSYS N.A., limit 55 °C\nCPU N.A., limit 65 °C\nAlarm off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrayView view = CDesktopTray::ViewOf(c.state);
        EXPECT_EQ(view.iconText, c.icon);
        // The warning follows either sensor's over flag, not the reading on the icon:
        // OverIsNotHotter shows 60, which is under its 70, and still warns because the CPU's 40 is
        // above 35.
        EXPECT_EQ(view.warning, c.warning);
        EXPECT_EQ(view.tooltip, c.tooltip);
        EXPECT_EQ(view.alarm, c.state.bAlarm);
    }
}

// The colour at the icon's corner, inside its rounded square.
QColor Fill(const QSystemTrayIcon& icon) {
    const QImage image = icon.icon().pixmap(32, 32).toImage();
    // In a 32 by 32 image this is halfway across and three rows below the top, so the sample
    // misses the rounded corners.
    return image.pixelColor(16, 3);
}

TEST(TrayIcon, ShowsTheNumberTheTipAndAMenuThatCallsBack) {
    std::vector<std::string> called;
    // The callbacks write to the vector by reference, so it is declared first and outlives the
    // tray.
    TrayIcon tray({.showOrHide = [&] { called.push_back("show or hide"); },
                   .switchAlarm = [&] { called.push_back("alarm"); },
                   .quit = [&] { called.push_back("quit"); }});
    EXPECT_EQ(tray.QtIcon(), nullptr) << "made at the first Show, not before";
    tray.Show({.iconText = "50", .warning = false, .tooltip = "calm", .alarm = true});
    // This pointer is used again after the second Show, so Show has to update the icon it made and
    // not replace it.
    QSystemTrayIcon* icon = tray.QtIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "calm");
    const QColor calm = Fill(*icon);
    tray.Show({.iconText = "71",
               .warning = true,
               .tooltip = "hot",
               .alarm = false,
               .windowShown = false});
    const QColor hot = Fill(*icon);
    // Bounds rather than an exact colour: much red and little blue is enough, and the shade may
    // change within them.
    EXPECT_GT(hot.red(), 150);
    EXPECT_LT(hot.blue(), 80);
    EXPECT_NE(calm, hot);
    EXPECT_EQ(icon->toolTip(), "hot");
    // Without a tray (the offscreen platform has none) the icon stays hidden.
    EXPECT_EQ(icon->isVisible(), QSystemTrayIcon::isSystemTrayAvailable());

    QMenu* menu = icon->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        // Separators are left out of the texts but still count in the index below, so Alarm must
        // come directly after the first item.
        if (!action->isSeparator()) texts << action->text();
    }
    EXPECT_EQ(texts, QStringList({"Show window", "Alarm", "Quit"}));
    QAction* alarm = menu->actions().at(1);
    EXPECT_TRUE(alarm->isCheckable());
    EXPECT_FALSE(alarm->isChecked());

    // Triggers separators too, which must add no command. With the one click that counts, three
    // items make four entries, and the click's comes first because the menu's wait for the event
    // loop.
    for (QAction* action : menu->actions()) action->trigger();
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::Context);  // the menu's own: no command
    QApplication::processEvents();
    EXPECT_EQ(called, (std::vector<std::string>{"show or hide", "show or hide", "alarm", "quit"}))
        << "the click at once; the menu's items queued, in order";
}

// What the monitor tells the tray, and what the tray's commands do to it.
class FakeTray : public CTray {
public:
    // Keeps each state in order, so a test can look back at an earlier poll as well as at the
    // last.
    void Show(const TrayState& state) override { shown.push_back(state); }
    std::vector<TrayState> shown;
};

class MonitorTray : public ::testing::Test {
protected:
    MonitorTray() { board.SetSleeps(false); }
    // Sends the command as a window message, then lets the event loop run, so that work the
    // command queued is done before the caller checks.
    void Command(TrayCommand command) {
        session.dlg().SendMessage(WM_TRAY_COMMAND, command);
        QApplication::processEvents();
    }
    // Declared before the session that is built on it, and so destroyed after it.
    kelvane::sim::board::SimulatedBoard board;
    MonitorSession session{board};
    FakeTray tray;
};

TEST_F(MonitorTray, EachPollBringsTheReadingsTheLimitsAndTheRangeSinceStart) {
    board.SetLm78Temperature(40);
    board.SetLm75Temperature(60);
    session.UseTray(&tray);
    session.Open(MonitorSession::Ticks::kOnlyTick);
    // No Tick has been sent yet: the first state must come from opening the window, once the event
    // loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.shown.empty(); }));
    session.Tick();
    board.SetLm75Temperature(70);
    session.Tick();
    board.SetLm75Temperature(50);
    // Taking the LM78 off the SMBus is enough to lose its reading, since polls read it there once
    // it has been found.
    board.SetLm78SmbusPresent(false);
    session.Tick();
    const TrayState& last = tray.shown.back();
    EXPECT_FALSE(last.sys.bRead);
    EXPECT_TRUE(last.sys.bSeen);
    // The lost sensor keeps the range from its earlier polls, 40 to 40; the failed poll must not
    // widen or clear it.
    EXPECT_EQ(last.sys.nLowest, 40);
    EXPECT_EQ(last.sys.nHighest, 40);
    EXPECT_EQ(last.sys.nLimit, 55);
    EXPECT_TRUE(last.cpu.bRead);
    EXPECT_EQ(last.cpu.nCelsius, 50);
    EXPECT_FALSE(last.cpu.bOver);
    // The CPU read 60, 70 and then 50, so the last poll sets the lowest while the highest stays
    // from the one before.
    EXPECT_EQ(last.cpu.nLowest, 50);
    EXPECT_EQ(last.cpu.nHighest, 70);
    EXPECT_TRUE(last.bAlarm);
    EXPECT_TRUE(last.bWindowShown);
    // While 70 was read, the CPU was over its limit.
    const bool wasOver = std::any_of(tray.shown.begin(), tray.shown.end(), [](const auto& s) {
        return s.cpu.bRead && s.cpu.nCelsius == 70 && s.cpu.bOver;
    });
    EXPECT_TRUE(wasOver);
}

TEST_F(MonitorTray, ItsCommandsHideAndShowSwitchAlarmAndQuit) {
    session.UseTray(&tray);
    CMonitorDlg& dlg = session.Open(MonitorSession::Ticks::kOnlyTick);
    Command(kTrayShowOrHide);
    EXPECT_FALSE(dlg.IsWindowVisible());
    // No Tick comes between the command and this check, so the command itself must bring the tray
    // a new state.
    EXPECT_FALSE(tray.shown.back().bWindowShown);
    EXPECT_FALSE(session.WindowOpen());
    session.Tick();  // hidden, it keeps polling
    Command(kTrayShowOrHide);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(tray.shown.back().bWindowShown);

    Command(kTraySwitchAlarm);
    // The window's own check box and the state sent to the tray must change together; a second
    // switch turns the alarm back on.
    EXPECT_FALSE(session.Checked(IDC_ALARM));
    EXPECT_FALSE(tray.shown.back().bAlarm);
    Command(kTraySwitchAlarm);
    EXPECT_TRUE(session.Checked(IDC_ALARM));

    Command(kTrayQuit);
    // The window was shown again above, so this comes from quitting and not from the earlier hide,
    // which also made WindowOpen false.
    EXPECT_FALSE(session.WindowOpen());
}

}  // namespace
