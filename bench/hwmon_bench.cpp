// SPDX-License-Identifier: MIT
// The hwmon road on the real libsensors, against a made-up Intel board
// (nct6798 + coretemp) in a mount namespace of the benchmark's own (root
// only): libsensors' start with the rule's choice, one source read, and a
// whole tick of the monitor on the road; and the threads the road adds.

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "hw/hwmon/hwmon_road.h"
#include "hw/hwmon/libsensors_calls.h"
#include "testing/monitor_session.h"
#include "testing/private_sysfs.h"

namespace {

using kelvane::testing::MonitorSession;

// Entered once, before any benchmark starts a thread.
bool Tree() {
    static const bool laid = [] {
        const std::string refused = kelvane::testing::EnterPrivateSysfs();
        if (!refused.empty()) {
            std::fprintf(stderr, "hwmon benchmarks skipped: %s (they need root)\n",
                         refused.c_str());
            return false;
        }
        kelvane::testing::SysfsTree tree;
        tree.Platform("nct6798", "nct6775.656", "nct6775",
                      {{1, 34000, "SYSTIN"}, {2, 41000, "CPUTIN"}, {7, 47000, "PECI Agent 0"}});
        tree.Platform("coretemp", "coretemp.0", "coretemp",
                      {{1, 52000, "Package id 0"}, {2, 49000, "Core 0"}, {3, 51000, "Core 1"}});
        tree.Acpi("acpitz", "LNXTHERM:00", {{1, 27800}});
        return true;
    }();
    return laid;
}

int Threads() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// libsensors' init, the inputs read once, the rule, the front built.
void BM_Hwmon_Start(benchmark::State& state) {
    if (!Tree()) return state.SkipWithError("no private mount namespace");
    std::ostringstream diagnostics;
    for (auto _ : state) {
        kelvane::hw::hwmon::HwmonRoad road(kelvane::hw::hwmon::SystemLibsensors(), {}, diagnostics);
        benchmark::DoNotOptimize(road.Plan());
    }
}
BENCHMARK(BM_Hwmon_Start)->Unit(benchmark::kMicrosecond);

// One reading through the front: an SMBus word read of the LM75's register.
void BM_Hwmon_Lm75Transfer(benchmark::State& state) {
    if (!Tree()) return state.SkipWithError("no private mount namespace");
    std::ostringstream diagnostics;
    kelvane::hw::hwmon::HwmonRoad road(kelvane::hw::hwmon::SystemLibsensors(), {}, diagnostics);
    kelvane::io::PortBackend& ports = road.Ports();
    for (auto _ : state) {
        ports.WritePortByte(0x5F00, ports.ReadPortByte(0x5F00));
        ports.WritePortByte(0x5F04, 0x99);
        ports.WritePortByte(0x5F03, 0x00);
        ports.WritePortByte(0x5F02, 0x4C);
        benchmark::DoNotOptimize(ports.ReadPortByte(0x5F00));
        benchmark::DoNotOptimize(ports.ReadPortByte(0x5F05));
    }
}
BENCHMARK(BM_Hwmon_Lm75Transfer)->Unit(benchmark::kMicrosecond);

// A whole tick on the road, the process's CPU (every thread's); and the
// threads the road added to the process (none: it has no thread or timer
// of its own, so no wakeup between ticks either).
void BM_Hwmon_Tick(benchmark::State& state) {
    if (!Tree()) return state.SkipWithError("no private mount namespace");
    const int before = Threads();
    std::ostringstream diagnostics;
    kelvane::hw::hwmon::HwmonRoad road(kelvane::hw::hwmon::SystemLibsensors(), {}, diagnostics);
    const int added = Threads() - before;
    MonitorSession session(road.Ports());
    session.Open(MonitorSession::Ticks::kOnlyTick);
    for (auto _ : state) session.Tick();
    state.counters["road_threads"] = added;
    // The ticks read the sources, not an N.A.
    if (session.ShownText(kelvane::testing::Sensor::kCpu) != "     52") {
        state.SkipWithError("the CPU reading did not come from coretemp");
    }
}
BENCHMARK(BM_Hwmon_Tick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
