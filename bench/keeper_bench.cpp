// SPDX-License-Identifier: MIT
// The cost of the port keeper: one poll's port accesses (both chips over the
// SMBus, sleeps left out) replayed on the direct backend and through the
// keeper process, over the same idle stand-in for the ports.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hw/direct/direct_ports.h"
#include "hw/keeper/port_keeper.h"
#include "hw/road/port_lock.h"
#include "io/ports.h"
#include "monitor/monitor_dlg.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"

namespace {

// An idle host and two chips, in registers only: nothing allocated, no
// system call, as the keeper's filter requires. The address register reads
// back what was written, as the keeper checks before each start.
class IdlePorts final : public kelvane::hw::direct::PortIo {
public:
    kelvane::hw::Status Grant(std::uint16_t, std::uint16_t) override { return {}; }
    std::uint8_t In(std::uint16_t port) override {
        return port == SMB_DATA0        ? 45
               : port == LM78_DATA_PORT ? 40
               : port == SMB_ADDRESS    ? address_
                                        : 0x00;
    }
    void Out(std::uint16_t port, std::uint8_t value) override {
        if (port == SMB_ADDRESS) address_ = value;
    }

private:
    std::uint8_t address_ = 0x00;
};

struct Access {
    bool write;
    std::uint16_t port;
    std::uint8_t value;
};

// Records what one poll asks of the ports.
class Recorder final : public kelvane::io::PortBackend {
public:
    std::uint8_t ReadPortByte(std::uint16_t port) override {
        accesses.push_back({false, port, 0});
        return io.In(port);
    }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        accesses.push_back({true, port, value});
    }
    void Sleep(std::uint32_t) override {}
    IdlePorts io;
    std::vector<Access> accesses;
};

const std::vector<Access>& OnePoll() {
    static const std::vector<Access> poll = [] {
        Recorder recorder;
        const kelvane::io::ScopedPorts ports(recorder);
        SmbRead({.readAddress = LM78_SMB_READ_ADDR, .command = 0x27, .control = SMB_CTL_BYTE_DATA});
        CMonitorDlg::ReadLM75(LM75_REG_TEMP, 0x98);
        return recorder.accesses;
    }();
    return poll;
}

void Replay(kelvane::io::PortBackend& ports) {
    for (const Access& a : OnePoll()) {
        if (a.write) {
            ports.WritePortByte(a.port, a.value);
        } else {
            benchmark::DoNotOptimize(ports.ReadPortByte(a.port));
        }
    }
}

const std::vector<kelvane::hw::direct::PortRange> kRanges{{LM78_INDEX_PORT, 2},
                                                          {SMB_BASE, SMB_PORT_COUNT}};

void BM_PollPorts_Direct(benchmark::State& state) {
    IdlePorts io;
    kelvane::hw::direct::DirectPorts ports(io, kRanges);
    for (auto _ : state) Replay(ports);
    state.counters["accesses_per_poll"] = double(OnePoll().size());
}
BENCHMARK(BM_PollPorts_Direct)->Unit(benchmark::kMicrosecond);

void BM_PollPorts_Keeper(benchmark::State& state) {
    IdlePorts io;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelvane-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        auto keeper = [&] {
            const auto lock = kelvane::hw::road::PortLock::Take(dir);
            return kelvane::hw::keeper::StartPortKeeper(kRanges, lock ? lock->fd() : -1,
                                                        {.io = &io});
        }();
        if (!keeper) {
            state.SkipWithError("the keeper did not start");
        } else {
            for (auto _ : state) Replay(*keeper->ports);
            state.counters["accesses_per_poll"] = double(OnePoll().size());
        }
    }  // the keeper has ended
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PollPorts_Keeper)->Unit(benchmark::kMicrosecond);

}  // namespace
