// SPDX-License-Identifier: MIT
// The monitor over the kernel road against the monitor over the simulated
// board: the same chips at the same temperatures must give the same start-up
// and the same ticks (readings, texts, N.A. rows, boxes and beeps), whether
// the ports stand in front of the board's host or of /dev/i2c-N; and what
// the monitor makes of the kernel's timeout, and of an adapter without word
// data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cerrno>
#include <chrono>

#include "base/clock.h"
#include "hw/kernel/kernel_smbus_ports.h"
#include "io/ports.h"
#include "monitor/monitoring_state.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"
#include "sim/board/device_bus.h"
#include "sim/board/lm75.h"
#include "sim/board/lm78.h"
#include "sim/board/simulated_board.h"
#include "testing/fake_i2c_dev.h"
#include "testing/monitor_session.h"

namespace {

using namespace kelvane::testing;

// What the window shows and did, after start-up and after each tick.
struct Seen {
    int lm78Found, lm75Found;
    int isa, smb78, smb75;
    std::string sysText, cpuText;
    std::string sysTip, cpuTip;  // why "N.A.", where it shows
    int sysTemp, cpuTemp;
    std::vector<std::string> boxes;
    int beeps;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend void PrintTo(const Seen& s, std::ostream* out) {
        *out << "found " << s.lm78Found << s.lm75Found << ", boxes " << s.isa << s.smb78 << s.smb75
             << ", texts '" << s.sysText << "' '" << s.cpuText << "', tips '" << s.sysTip << "' '"
             << s.cpuTip << "', readings " << s.sysTemp << " " << s.cpuTemp << ", "
             << s.boxes.size() << " warnings, " << s.beeps << " beeps";
    }
};

constexpr int kTicks = 3;

std::vector<Seen> RunMonitor(kelvane::io::PortBackend& ports) {
    MonitorSession harness(ports);
    std::vector<Seen> seen;
    auto look = [&] {
        seen.push_back({g_state.bLM78Found, g_state.bLM75Found, harness.Check(IDC_LM78_ISA),
                        harness.Check(IDC_LM78_SMB), harness.Check(IDC_LM75_SMB),
                        harness.ControlText(IDC_SYS_TEMP).str(),
                        harness.ControlText(IDC_CPU_TEMP).str(), harness.TipText(Sensor::kSystem),
                        harness.TipText(Sensor::kCpu), g_state.nSysTemp, g_state.nCpuTemp,
                        harness.boxes, harness.beeps});
    };
    harness.Open();
    look();
    for (int i = 0; i < kTicks; ++i) {
        harness.Tick();
        look();
    }
    return seen;
}

struct Chips {
    const char* name;
    friend void PrintTo(const Chips& c, std::ostream* out) { *out << c.name; }
    double celsius;
    bool lm75Answers;
};

class KernelRoadMonitor : public ::testing::TestWithParam<Chips> {
protected:
    // The bus sleeps are the kernel road's own; run them a thousandfold fast.
    kelvane::base::ScopedTimeCompression clock{1000};
};

TEST_P(KernelRoadMonitor, ShowsWhatTheSimulatedBoardShows) {
    const Chips& c = GetParam();

    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    board.SetLm78Temperature(c.celsius);
    board.SetLm75Temperature(c.celsius);
    board.SetLm75Present(c.lm75Answers);
    const std::vector<Seen> onBoard = RunMonitor(board);

    // The same chip models, this time on the far side of the kernel.
    kelvane::sim::board::Lm78 lm78;
    kelvane::sim::board::Lm75 lm75;
    lm78.SetTemperature(c.celsius);
    lm75.SetTemperature(c.celsius);
    lm75.SetPresent(c.lm75Answers);
    kelvane::sim::board::DeviceBus wire({&lm78, &lm75});
    FakeI2cDev kernel;
    kernel.SetWire(&wire);
    kelvane::hw::kernel::KernelSmbusPorts kernelPorts(kernel, FakeI2cDev::kFd);
    const std::vector<Seen> onKernel = RunMonitor(kernelPorts);

    EXPECT_EQ(onKernel, onBoard);
    // Every transfer went through the kernel: 0x2D at start (the ISA pair)
    // and at each tick, 0x4C at start and at each tick where it answered.
    std::size_t reads = 0;
    for (const I2cCall& call : kernel.calls) {
        reads += call.kind == I2cCall::kReadByteData || call.kind == I2cCall::kReadWordData;
    }
    const std::size_t lm78Reads = onBoard.front().lm78Found ? 1 + kTicks : 1;
    const std::size_t lm75Reads = onBoard.front().lm75Found ? 1 + kTicks : 1;
    EXPECT_EQ(reads, lm78Reads + lm75Reads);
}

INSTANTIATE_TEST_SUITE_P(Temperatures, KernelRoadMonitor,
                         // -1 C: no answer on the LM78's ISA pair (the kernel road
                         // reads it over the SMBus behind it), a reading from the LM75.
                         ::testing::Values(Chips{"Minus3", -3, true}, Chips{"Minus1", -1, true},
                                           Chips{"Zero", 0, true}, Chips{"Plus25", 25, true},
                                           Chips{"Plus47_5", 47.5, true}, Chips{"Plus70", 70, true},
                                           Chips{"Plus125", 125, true},
                                           Chips{"Lm75Silent", 40, false}),
                         [](const auto& info) { return info.param.name; });

// The rows themselves, so that a change on both roads at once shows.
TEST(KernelRoadMonitorRows, ReadsTheChipsAsTheyStand) {
    const kelvane::base::ScopedTimeCompression clock(1000);
    kelvane::sim::board::Lm78 lm78;
    kelvane::sim::board::Lm75 lm75;
    lm78.SetTemperature(-3);
    lm75.SetTemperature(70.5);
    kelvane::sim::board::DeviceBus wire({&lm78, &lm75});
    FakeI2cDev kernel;
    kernel.SetWire(&wire);
    kelvane::hw::kernel::KernelSmbusPorts ports(kernel, FakeI2cDev::kFd);
    const std::vector<Seen> seen = RunMonitor(ports);

    // The texts show from the first tick on.
    EXPECT_EQ(seen[1].sysText, "     -3");
    EXPECT_EQ(seen[1].cpuText, "     70");
    EXPECT_EQ(seen.back().beeps, kTicks);  // the CPU above 65 at every tick
    EXPECT_EQ(seen.back().boxes.front(), "The CPU is overheating!");
    lm75.SetPresent(false);
    EXPECT_EQ(RunMonitor(ports)[1].cpuText, "N.A.");
}

// ETIMEDOUT: the monitor's wait sees a host that never goes idle and gives
// up at its bound; the next transaction finds the host idle again.
TEST(KernelRoadMonitorTimeout, IsAHostThatNeverWentIdle) {
    const kelvane::base::ScopedTimeCompression clock(1000);
    // Every look at the clock is 10 ms on: the 250 ms bound after 25 of them.
    kelvane::base::SteadyTime now{};
    const kelvane::base::ScopedSteadyClock steady(
        [&] { return now += std::chrono::milliseconds(10); });
    FakeI2cDev kernel;
    kernel.Reply(true, 0x4C, 0x00, kelvane::hw::Error(ETIMEDOUT));
    kelvane::hw::kernel::KernelSmbusPorts ports(kernel, FakeI2cDev::kFd);
    const kelvane::io::ScopedPorts scoped(ports);

    WritePortByte(0x5F04, 0x99);
    WritePortByte(0x5F03, 0x00);
    EXPECT_EQ(SmbTransfer(0x4C), SmbOutcome::NeverIdle);
    EXPECT_EQ(ReadPortByte(0x5F00) & 0x01, 0x01);  // still busy after the wait gave up

    kernel.Reply(true, 0x4C, 0x00, 0x0019);
    EXPECT_EQ(SmbRead({.readAddress = 0x99, .command = 0x00, .control = 0x4C}), 0x19);
}

// An adapter without word-data reads: the LM75 is not found (no read of
// it is tried), the LM78 is.
TEST(KernelRoadMonitorWithoutWordData, FindsTheLm78Only) {
    const kelvane::base::ScopedTimeCompression clock(1000);
    kelvane::sim::board::Lm78 lm78;
    kelvane::sim::board::Lm75 lm75;
    lm78.SetTemperature(30);
    lm75.SetTemperature(40);
    kelvane::sim::board::DeviceBus wire({&lm78, &lm75});
    FakeI2cDev kernel;
    kernel.SetWire(&wire);
    kelvane::hw::kernel::KernelRoadSettings settings;
    settings.reads = {.byteData = true, .wordData = false};
    const std::string lacking = "kelvane: /dev/i2c-0 cannot do SMBus word-data reads";
    settings.lm75Reason = lacking;
    kelvane::hw::kernel::KernelSmbusPorts ports(kernel, FakeI2cDev::kFd, std::move(settings));
    const std::vector<Seen> seen = RunMonitor(ports);
    EXPECT_EQ(seen.front().lm78Found, 1);
    EXPECT_EQ(seen.front().lm75Found, 0);
    EXPECT_EQ(seen.back().cpuText, "N.A.");
    EXPECT_EQ(seen.back().cpuTip,
              "The CPU temperature cannot be read on this computer.\n\n"
              "/dev/i2c-0 cannot do SMBus word-data reads")
        << "the road's line, as the user reads it";
    EXPECT_EQ(seen.back().sysText, "     30");
    EXPECT_EQ(seen.back().sysTip, "");
    for (const I2cCall& call : kernel.calls) EXPECT_NE(call.kind, I2cCall::kReadWordData);
}

}  // namespace
