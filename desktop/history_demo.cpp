// SPDX-License-Identifier: MIT
// kelvane_history_demo: the history window over a made-up hour (a CPU
// that warms up under load and goes above its limit for a while, a system
// sensor that misses a few polls), for the screenshot in docs/. Not
// installed.

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "desktop/history_window.h"
#include "history/history.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    using namespace std::chrono;
    kelvane::history::History history;
    history.SetSources({"LM78", "LM75"});
    const auto start = system_clock::now() - hours(1);
    for (int i = 0; i < 1200; ++i) {
        const double minute = i * 3 / 60.0;
        const bool load = minute > 22 && minute < 41;
        const int cpu = static_cast<int>(std::lround(
            48 + (load ? 19 * (1 - std::exp(-(minute - 22) / 3.0)) : 0) +
            (minute >= 41 ? 19 * std::exp(-(minute - 41) / 2.5) : 0) + 1.5 * std::sin(i / 7.0)));
        const int system = static_cast<int>(std::lround(38 + cpu / 10.0 + std::sin(i / 40.0)));
        kelvane::history::Sample sample{start + seconds(3 * i), {}, {}};
        if (!(i >= 610 && i < 640)) sample.system.celsius = system;  // a chip that went quiet
        sample.cpu.celsius = cpu;
        sample.system.limit = 55;
        sample.cpu.limit = 65;
        sample.system.over = sample.system.celsius && *sample.system.celsius > 55;
        sample.cpu.over = cpu > 65;
        history.Record(sample);
    }
    kelvane::desktop::HistoryWindow window(history);
    window.Show(nullptr);
    // "--table": the table's tab in front, as a keyboard user finds it.
    if (argc > 1 && QString(argv[1]) == "--table") {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* tabs = top->findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
        }
    }
    return application.exec();
}
