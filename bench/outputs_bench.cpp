// SPDX-License-Identifier: MIT
// What each poll's outputs cost the whole process: the tick with the
// history alone (the ring, which the monitor always keeps), then with the
// CSV log, the Prometheus textfile and the history window open, all on
// the window's thread as in the programs. Process CPU time (every thread)
// per tick, the bus work inline and its sleeps off, each tick's painting
// included.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <iostream>
#include <optional>

#include "desktop/history_window.h"
#include "history/csv_log.h"
#include "history/textfile.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "testing/scratch_directory.h"

namespace {

using kelvane::testing::MonitorSession;

struct Outputs {
    bool log = false;
    bool textfile = false;
    bool window = false;
    bool changing = false;  // a reading that differs from poll to poll
};

void TickWith(benchmark::State& state, Outputs outputs) {
    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    board.SetLm78Temperature(40);
    board.SetLm75Temperature(45);
    MonitorSession session(board, BusMode::Inline);
    CMonitorDlg& dlg = session.Open(MonitorSession::Ticks::kOnlyTick);
    const kelvane::testing::ScratchDirectory scratch;
    std::optional<kelvane::history::CsvLog> log;
    std::optional<kelvane::history::Textfile> textfile;
    if (outputs.log) {
        log.emplace(scratch.path() / "kelvane.csv", "kelvane", std::cerr);
        dlg.m_history.AddObserver(
            [&](const auto& sample, const auto& sources) { log->Write(sample, sources); });
    }
    if (outputs.textfile) {
        textfile.emplace(scratch.path(), "kelvane", std::cerr);
        dlg.m_history.AddObserver(
            [&](const auto& sample, const auto& sources) { textfile->Write(sample, sources); });
    }
    kelvane::desktop::HistoryWindow window(dlg.m_history);
    // A full hour behind it, as after an hour's running.
    for (std::size_t i = 0; i < kelvane::history::kHourOfTicks; ++i) {
        if (outputs.changing) board.SetLm75Temperature(45 + int(i % 5));
        session.Tick();
    }
    if (outputs.window) window.Show(dlg.m_hWnd);
    QCoreApplication::processEvents();
    int tick = 0;
    for (auto _ : state) {
        if (outputs.changing) board.SetLm75Temperature(45 + (++tick % 5));
        session.Tick();
        QCoreApplication::processEvents();  // the repaints the tick asked for
    }
}

void BM_Outputs_None(benchmark::State& state) { TickWith(state, {}); }
void BM_Outputs_Log(benchmark::State& state) { TickWith(state, {.log = true}); }
void BM_Outputs_Textfile(benchmark::State& state) { TickWith(state, {.textfile = true}); }
void BM_Outputs_LogAndTextfile(benchmark::State& state) {
    TickWith(state, {.log = true, .textfile = true});
}
void BM_Outputs_HistoryWindowOpen(benchmark::State& state) { TickWith(state, {.window = true}); }
// The worst case for the graph: a line that changes at every poll.
void BM_Outputs_None_Changing(benchmark::State& state) { TickWith(state, {.changing = true}); }
void BM_Outputs_HistoryWindowOpen_Changing(benchmark::State& state) {
    TickWith(state, {.window = true, .changing = true});
}
void BM_Outputs_All(benchmark::State& state) {
    TickWith(state, {.log = true, .textfile = true, .window = true});
}

BENCHMARK(BM_Outputs_None)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outputs_Log)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outputs_Textfile)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outputs_LogAndTextfile)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outputs_HistoryWindowOpen)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outputs_All)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outputs_None_Changing)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Outputs_HistoryWindowOpen_Changing)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
