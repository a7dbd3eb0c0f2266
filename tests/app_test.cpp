// SPDX-License-Identifier: MIT
// The program from its entry point: the monitor runs as the main window
// until the user closes it, and then the program ends without a loop of
// its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>

#include "app/monitor_app.h"
#include "base/clock.h"
#include "monitor/monitoring_state.h"
#include "res/resources.h"
#include "sim/board/simulated_board.h"
#include "testing/fake_ports.h"
#include "testing/qt_helpers.h"
#include "winfw/hooks.h"

namespace {

using namespace kelvane::testing;

constexpr const char* kCaption = "      Quillon Technology CO., LTD.";

struct Way {
    const char* name;
    std::function<void(QWidget*)> close;
    friend void PrintTo(const Way& w, std::ostream* out) { *out << w.name; }
};

class ProgramEnds : public ::testing::TestWithParam<Way> {};

TEST_P(ProgramEnds, WhenTheMonitorWindowCloses) {
    g_state = {};
    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    ScopedPorts ports(board);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    CloseWhenShown(kCaption, GetParam().close);

    char name[] = "kelvane";
    char* argv[] = {name, nullptr};
    AfxWinMain(1, argv);  // returns only if nothing runs a loop after the window

    EXPECT_TRUE(WasShown());
    StopWatching();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString() << " is still up";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgramEnds,
    ::testing::Values(
        Way{"Enter", [](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Return); }},
        Way{"Escape", [](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }},
        Way{"Close", [](QWidget* w) { w->close(); }},
        // Enter in a limit box confirms the limit, and the program runs on.
        Way{"EscapeAfterEnterInALimitBox",
            [](QWidget* w) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                QLineEdit* cpuLimit = w->findChildren<QComboBox*>().at(1)->lineEdit();
                cpuLimit->setFocus();
                cpuLimit->selectAll();
                QTest::keyClicks(cpuLimit, "70");
                QTest::keyClick(cpuLimit, Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_TRUE(w->isVisible()) << "Enter in a limit box ended the program";
                EXPECT_EQ(cpuLimit->text(), "70");
                // Escape there takes back an edit and the program runs on;
                // Escape elsewhere ends it.
                QTest::keyClicks(cpuLimit, "5");
                QTest::keyClick(cpuLimit, Qt::Key_Escape);
                QApplication::processEvents();
                EXPECT_TRUE(w->isVisible()) << "Escape in a limit box ended the program";
                EXPECT_EQ(cpuLimit->text(), "70");
                QWidget* isa = w->findChild<QCheckBox*>();
                isa->setFocus();
                QTest::keyClick(isa, Qt::Key_Escape);
            }}),
    [](const auto& info) { return info.param.name; });

TEST(Program, TitleIsTheExecutableName) {
    char name[] = "/usr/local/bin/kelvane.bin";
    char* argv[] = {name, nullptr};
    FakePorts ports;  // no host: the window opens and is closed at once
    ScopedPorts scoped(ports);
    g_state = {};
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    CloseWhenShown(kCaption, [](QWidget* w) { w->close(); });
    AfxWinMain(1, argv);
    StopWatching();
    EXPECT_STREQ(AfxGetApp()->m_pszAppName, "kelvane");
}

// Without its template the window cannot be made: the program ends as
// after a normal close, and nothing touches the monitor object once gone.
TEST(Program, EndsQuietlyWhenTheWindowCannotBeCreated) {
    FakePorts ports;
    ScopedPorts scoped(ports);
    g_state = {};
    const kelvane::winfw::ResourceModule nothing{};
    const kelvane::winfw::ScopedResourceModule resources(nothing);
    char name[] = "kelvane";
    char* argv[] = {name, nullptr};
    AfxWinMain(1, argv);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(ports.Events().empty());
}

// SIGTERM, SIGINT and SIGHUP end the program through the window's own
// close path: a warning box up first goes, then the monitor window, and
// the program ends as after Close. The signal is raised from inside the
// running program, once the window (or the box over it) is up.
struct SignalCase {
    const char* name;
    int signo;
    bool boxUp;
    bool systemHotToo = false;  // the CPU's box opens as the system's goes
    friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }
};

class SignalEndsTheProgram : public ::testing::TestWithParam<SignalCase> {
protected:
    SignalEndsTheProgram() {
        // As a program started from a desktop or a shell: the signals' default.
        for (const int signo : {SIGTERM, SIGINT, SIGHUP}) std::signal(signo, SIG_DFL);
    }
    ~SignalEndsTheProgram() override {
        for (const int signo : {SIGTERM, SIGINT, SIGHUP}) std::signal(signo, SIG_DFL);
    }
};

TEST_P(SignalEndsTheProgram, ThroughTheWindowsOwnClose) {
    g_state = {};
    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    board.SetLm75Temperature(GetParam().boxUp ? 70.5 : 40);       // the CPU limit is 65
    board.SetLm78Temperature(GetParam().systemHotToo ? 60 : 40);  // the system's is 55
    ScopedPorts ports(board);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    const kelvane::base::ScopedTimeCompression clock(1000);  // the first poll 3 ms in
    int beeps = 0;
    const kelvane::winfw::ScopedBeepHandler countBeeps([&](UINT) { ++beeps; });

    bool raised = false;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        const bool ready = GetParam().boxUp ? VisibleMessageBox() != nullptr
                                            : g_state.bInitDone && AfxGetMainWnd();
        if (!ready || raised) return;
        raised = true;
        std::raise(GetParam().signo);
    });
    user.start();
    // Never hang the suite, should the signal not end it.
    QTimer::singleShot(20000, [] {
        if (CWnd* main = AfxGetMainWnd()) static_cast<CDialog*>(main)->EndDialog(IDCANCEL);
    });

    char name[] = "kelvane";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(AfxWinMain(1, argv), 0);

    EXPECT_TRUE(raised);
    EXPECT_EQ(beeps > 0, GetParam().boxUp);
    // Each box that came up was ended as acknowledged.
    EXPECT_EQ(g_state.nCpuSnooze >= 1, GetParam().boxUp);
    EXPECT_EQ(g_state.nSysSnooze >= 1, GetParam().systemHotToo);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(VisibleMessageBox(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString() << " is still up";
    }
    // The handlers went with the program's run: the signal's default again.
    struct sigaction now = {};
    sigaction(GetParam().signo, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndsTheProgram,
                         ::testing::Values(SignalCase{"Term", SIGTERM, false},
                                           SignalCase{"Int", SIGINT, false},
                                           SignalCase{"Hup", SIGHUP, false},
                                           SignalCase{"TermUnderABox", SIGTERM, true},
                                           SignalCase{"IntUnderABox", SIGINT, true},
                                           SignalCase{"HupUnderABox", SIGHUP, true},
                                           SignalCase{"TermUnderTwoBoxes", SIGTERM, true, true}),
                         [](const auto& info) { return info.param.name; });

// Started under nohup, the program keeps ignoring hangups; SIGTERM still
// ends it.
TEST(Program, AnIgnoredHangupStaysIgnored) {
    g_state = {};
    FakePorts ports;
    ScopedPorts scoped(ports);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);

    bool survived = false;
    CloseWhenShown(kCaption, [&](QWidget* monitor) {
        std::raise(SIGHUP);
        // A byte in the pipe would be read on the next pass of the loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        survived = monitor->isVisible();
        std::raise(SIGTERM);
    });
    char name[] = "kelvane";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(AfxWinMain(1, argv), 0);
    StopWatching();

    EXPECT_TRUE(survived);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    struct sigaction now = {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
