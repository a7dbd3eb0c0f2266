// The program from its entry point: the monitor runs as the main window
// until the user closes it, and then the program ends without a loop of
// its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "app/monitor_app.h"
#include "monitor/monitoring_state.h"
#include "platform/board/simulated_board.h"
#include "res/resources.h"
#include "support/fake_ports.h"
#include "support/qt_helpers.h"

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
    platform::board::SimulatedBoard board;
    board.SetSleeps(false);
    ScopedPorts ports(board);
    const platform::framework::ScopedResourceModule resources(KelvaneResources());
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
        Way{"Close", [](QWidget* w) { w->close(); }}),
    [](const auto& info) { return info.param.name; });

TEST(Program, TitleIsTheExecutableName) {
    char name[] = "/usr/local/bin/kelvane.bin";
    char* argv[] = {name, nullptr};
    FakePorts ports;  // no host: the window opens and is closed at once
    ScopedPorts scoped(ports);
    g_state = {};
    const platform::framework::ScopedResourceModule resources(KelvaneResources());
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
    const platform::framework::ResourceModule nothing{};
    const platform::framework::ScopedResourceModule resources(nothing);
    char name[] = "kelvane";
    char* argv[] = {name, nullptr};
    AfxWinMain(1, argv);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(ports.Events().empty());
}

}  // namespace
