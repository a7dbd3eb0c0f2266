// SPDX-License-Identifier: MIT
// The program's tail (RunMonitor, as both mains end) on a road that reached
// neither chip: one information box, with the road's line, once the
// monitor is on the screen, and not again for the rest of the run; with
// --quiet, or on a road that gives no line (kelvane-sim's board), none.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTimer>
#include <string>
#include <vector>

#include "app/run_monitor.h"
#include "base/clock.h"
#include "io/absent_bus.h"
#include "monitor/monitoring_state.h"
#include "testing/qt_helpers.h"
#include "winfw/framework.h"
#include "winfw/hooks.h"
#include "winfw/qt_bridge.h"
#include "winfw/readable_text.h"

namespace {

constexpr const char* kLine =
    "kelvane: no /dev/i2c-0; load the i2c-dev module: sudo modprobe i2c-dev. Carrying on as if "
    "no sensor answers.";
constexpr int kTicksToWatch = 10;  // after the window shows, for a box that should not come

struct StartCase {
    const char* name;
    bool quiet;
    std::string line;  // the road's, for both chips
    bool boxComes;
    friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
};

class NoChipReachedAtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(NoChipReachedAtStart, TellsOnceTheWindowShowsUnlessQuiet) {
    const StartCase& c = GetParam();
    g_state = {};
    kelvane::io::AbsentBusBackend road(c.line, c.line);
    const kelvane::base::ScopedTimeCompression clock(1000);  // a tick every 3 ms
    int ticks = 0;
    const kelvane::winfw::ScopedTickObserver countTicks([&](HWND, UINT_PTR) { ++ticks; });

    struct Seen {
        QString text;
        QMessageBox::Icon icon;
        bool monitorShown;
    };
    std::vector<Seen> seen;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        CWnd* main = AfxGetMainWnd();
        if (!main) return;
        if (QMessageBox* box = kelvane::testing::VisibleMessageBox()) {
            QWidget* monitor = kelvane::winfw::WidgetOf(main->GetSafeHwnd());
            // Rich text, so that options and paths stay whole; read as plain.
            const QString text = box->textFormat() == Qt::RichText
                                     ? kelvane::winfw::PlainOfTip(box->text())
                                     : box->text();
            seen.push_back({text, box->icon(), monitor && monitor->isVisible()});
            box->button(QMessageBox::Ok)->click();
            ticks = 0;
        } else if (ticks >= kTicksToWatch) {
            static_cast<CDialog*>(main)->EndDialog(IDCANCEL);
        }
    });
    user.start();
    QTimer::singleShot(20000, [] {  // never hang the suite
        if (CWnd* main = AfxGetMainWnd()) static_cast<CDialog*>(main)->EndDialog(IDCANCEL);
    });

    char name[] = "kelvane";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunMonitor(StartMonitorBus(road), road, 1, argv, {.quiet = c.quiet}), 0);

    ASSERT_EQ(seen.size(), c.boxComes ? 1u : 0u);
    if (!c.boxComes) return;
    // A plain sentence, the line's details without the program's name,
    // what to do.
    EXPECT_EQ(seen[0].text.toStdString(),
              "No temperature sensor was found on this computer: both readings show N.A.\n\n"
              "No /dev/i2c-0; load the i2c-dev module: sudo modprobe i2c-dev.\n\n"
              "Run KELVANE Simulator to try it on a simulated board.");
    EXPECT_EQ(seen[0].icon, QMessageBox::Information);
    EXPECT_TRUE(seen[0].monitorShown) << "the box came before the window";
}

INSTANTIATE_TEST_SUITE_P(Starts, NoChipReachedAtStart,
                         ::testing::Values(StartCase{"RoadWithALine", false, kLine, true},
                                           StartCase{"Quiet", true, kLine, false},
                                           StartCase{"RoadWithoutALine", false, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
