// SPDX-License-Identifier: MIT
// The bus layer's own cost, apart from its fixed sleeps.

#include <benchmark/benchmark.h>

#include "io/ports.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"
#include "sim/board/simulated_board.h"

namespace {

// One spin of the status wait: 32,768 volatile passes. Its time follows
// the processor; the iteration counter shows none was skipped.
void BM_SmbSpinDelay(benchmark::State& state) {
    const std::uint64_t before = SmbSpinIterations();
    for (auto _ : state) SmbSpinDelay();
    state.counters["iterations_per_spin"] =
        double(SmbSpinIterations() - before) / double(state.iterations());
}
BENCHMARK(BM_SmbSpinDelay);

struct QuietBoard {
    QuietBoard() {
        board.SetSleeps(false);
        board.SetLm75Temperature(45);
    }
    kelvane::sim::board::SimulatedBoard board;
    kelvane::io::ScopedPorts ports{board};
};

// A word-data LM75 read through the simulated board, sleeps left out: the
// CPU cost of the transaction's port traffic.
void BM_Lm75Read_NoSleeps(benchmark::State& state) {
    QuietBoard quiet;
    for (auto _ : state) benchmark::DoNotOptimize(CMonitorDlg::ReadLM75(LM75_REG_TEMP, 0x98));
    state.counters["port_accesses_per_read"] =
        double(quiet.board.PortAccessCount()) / double(state.iterations());
}
BENCHMARK(BM_Lm75Read_NoSleeps);

// The same read with its real sleeps: paced at 210 ms, whatever the board.
void BM_Lm75Read_RealSleeps(benchmark::State& state) {
    QuietBoard quiet;
    quiet.board.SetSleeps(true);
    for (auto _ : state) benchmark::DoNotOptimize(CMonitorDlg::ReadLM75(LM75_REG_TEMP, 0x98));
}
BENCHMARK(BM_Lm75Read_RealSleeps)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
