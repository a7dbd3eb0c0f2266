// SPDX-License-Identifier: MIT
// One poll tick of the monitor window with both chips on the SMBus.

#include <benchmark/benchmark.h>

#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"

namespace {

using kelvane::testing::MonitorSession;

struct Monitor {
    explicit Monitor(bool realSleeps) {
        board.SetSleeps(realSleeps);
        board.SetLm78Temperature(40);
        board.SetLm75Temperature(45);
        session.Open(MonitorSession::Ticks::kOnlyTick);
    }
    kelvane::sim::board::SimulatedBoard board;
    MonitorSession session{board};
};

// Reads, texts, both refreshes and the alarm checks, without the sleeps.
void BM_Tick_NoSleeps(benchmark::State& state) {
    Monitor monitor(false);
    for (auto _ : state) monitor.session.Tick();
}
BENCHMARK(BM_Tick_NoSleeps)->Unit(benchmark::kMicrosecond);

// The real tick: two SMBus reads of at least 210 ms each hold the window.
void BM_Tick_RealSleeps(benchmark::State& state) {
    Monitor monitor(true);
    for (auto _ : state) monitor.session.Tick();
}
BENCHMARK(BM_Tick_RealSleeps)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The host wedged busy after start, at real time: each of the tick's four
// status waits spins until its 250 ms bound, besides the 420 ms of sleeps.
void BM_Tick_HostStuckBusy(benchmark::State& state) {
    Monitor monitor(true);
    monitor.board.SetFaults({.hostStuckBusy = true});
    for (auto _ : state) monitor.session.Tick();
}
BENCHMARK(BM_Tick_HostStuckBusy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The host gone after start: its status floats at 0xFF, each wait ends at
// its first read, and the tick takes its sleeps.
void BM_Tick_HostGone(benchmark::State& state) {
    Monitor monitor(true);
    monitor.board.SetHostPresent(false);
    for (auto _ : state) monitor.session.Tick();
}
BENCHMARK(BM_Tick_HostGone)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
