// SPDX-License-Identifier: MIT
// How promptly the window's thread answers while the monitor polls: a timer
// every 10 ms on that thread, and how late each of its ticks comes, on the
// simulated board at real time (no compression) with both chips answering,
// with the host stuck busy and with the host gone, beside a bare Qt dialog
// measured the same way in the same run. A late tick is time the window
// could not repaint, move or take a click.
//
//   kelvane_lateness_bench [--seconds=N] [--bus=thread|inline]
//
// Each case runs N seconds (15 by default: a poll every 3 s, four of them
// back by the end).
// --bus=inline runs the bus work on the window's thread, as the monitor
// did before it had a bus thread.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "testing/offscreen_qt.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::MonitorSession;

constexpr int kTimerMs = 10;

struct Lateness {
    std::vector<double> ms;  // per 10 ms moment
    unsigned polls = 0;      // the monitor's polls that came back meanwhile

    double Quantile(double q) const {
        if (ms.empty()) return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto at = std::size_t(q * double(sorted.size() - 1) + 0.5);
        return sorted[std::min(at, sorted.size() - 1)];
    }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Serves the window thread's events for `seconds`, a precise 10 ms timer
// among them. Every 10 ms is a moment the window should answer (as a user's
// input or an outside ping would ask it to); its lateness is how long after
// it the next tick came. A thread held for 400 ms so leaves 40 moments late,
// by 400 ms down to none, as 40 pings every 10 ms would find.
Lateness Measure(int seconds, const std::function<unsigned()>& polls = {}) {
    Lateness result;
    const unsigned pollsBefore = polls ? polls() : 0;
    QElapsedTimer clock;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kTimerMs);
    constexpr qint64 kPeriodNs = qint64(kTimerMs) * 1000000;
    qint64 moment = kPeriodNs;  // the next moment to be answered
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        for (; moment <= now; moment += kPeriodNs) result.ms.push_back(double(now - moment) / 1e6);
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    clock.start();
    timer.start();
    loop.exec();
    if (polls) result.polls = polls() - pollsBefore;
    return result;
}

void Report(const char* what, const Lateness& l) {
    std::printf(
        "%-34s moments %5zu  polls %2u  lateness p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what,
        l.ms.size(), l.polls, l.Quantile(0.5), l.Quantile(0.99), l.Max());
    std::fflush(stdout);
}

Lateness BareDialog(int seconds) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("bare Qt dialog"));
    dialog.show();
    return Measure(seconds);
}

// The monitor on the board with its own 3000 ms timer; `fault` is set once
// the chips have been found, as a fault coming on mid-run.
Lateness Monitor(int seconds, BusMode bus, const std::function<void(SimulatedBoard&)>& fault) {
    SimulatedBoard board;  // real sleeps
    board.SetLm78Temperature(40);
    board.SetLm75Temperature(45);
    MonitorSession session(board, bus);
    CMonitorDlg& dlg = session.Open();
    if (fault) fault(board);
    return Measure(seconds, [&dlg] { return dlg.PollsAnswered(); });
}

bool Option(const char* argument, const char* name, std::string& value) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0) return false;
    value = argument + length;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 15;
    BusMode bus = BusMode::Thread;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (Option(argv[i], "--seconds=", value) && std::atoi(value.c_str()) > 0) {
            seconds = std::atoi(value.c_str());
        } else if (Option(argv[i], "--bus=", value) && (value == "thread" || value == "inline")) {
            bus = value == "thread" ? BusMode::Thread : BusMode::Inline;
        } else {
            std::fprintf(stderr,
                         "usage: kelvane_lateness_bench [--seconds=N] [--bus=thread|inline]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    kelvane::testing::SilenceOffscreenNotices();

    std::printf("the window thread's 10 ms timer, %d s a case, bus work %s, platform %s\n", seconds,
                kelvane::testing::BusModeName(bus), qPrintable(QApplication::platformName()));
    Report("bare Qt dialog", BareDialog(seconds));
    Report("monitor, both chips answering", Monitor(seconds, bus, {}));
    Report("monitor, host stuck busy",
           Monitor(seconds, bus, [](SimulatedBoard& b) { b.SetFaults({.hostStuckBusy = true}); }));
    Report("monitor, host gone",
           Monitor(seconds, bus, [](SimulatedBoard& b) { b.SetHostPresent(false); }));
    return 0;
}
