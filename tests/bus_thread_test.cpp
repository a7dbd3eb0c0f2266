// SPDX-License-Identifier: MIT
// The monitor window with its bus work on the bus thread: what a tick does
// while a poll is still on the bus, the detection started before the window
// that its initialisation waits for, and the same port traffic and the same
// alarms as with the bus work inline.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "monitor/monitor_bus.h"
#include "monitor/monitoring_state.h"
#include "monitor/smbus_registers.h"
#include "res/resources.h"
#include "testing/fake_ports.h"
#include "testing/held_ports.h"
#include "testing/monitor_session.h"

namespace {

using namespace kelvane::testing;

// Both chips answer: the LM78 over ISA at 40, data 0 holds 45.
void ScriptBothChips(HeldPorts& ports) {
    ports.Script(SMB_STATUS, {0x00});
    ports.Script(0x296, {40});
    ports.Script(SMB_DATA0, {45});
}

// The first tick's poll is held on the bus, in its first sleep; a second
// tick comes meanwhile. It steps the indicator and starts nothing; once the
// poll comes back, the next tick polls again.
TEST(BusThread, TickWhilePollIsOnTheBusStartsNoSecondConversation) {
    HeldPorts ports;
    ScriptBothChips(ports);
    MonitorSession harness(ports, BusMode::Thread);
    CMonitorDlg& dlg = harness.Open(MonitorSession::Ticks::kOnlyTick);
    const std::size_t addressWrites = ports.Count(PortEvent::kWrite, SMB_ADDRESS);  // the LM75's
    ports.HoldSleeps(true);

    dlg.SendMessage(WM_TIMER, IDT_POLL);
    ASSERT_TRUE(ports.WaitUntilHeld());
    EXPECT_EQ(dlg.m_ctlActivity.GetPos(), 1) << "the tick steps the indicator at once";
    dlg.SendMessage(WM_TIMER, IDT_POLL);

    EXPECT_EQ(dlg.m_ctlActivity.GetPos(), 2);
    EXPECT_EQ(dlg.PollsAsked(), 1u);
    EXPECT_EQ(dlg.TicksWhileBusy(), 1u);
    EXPECT_TRUE(dlg.PollOnTheBus());
    EXPECT_EQ(ports.Count(PortEvent::kWrite, SMB_ADDRESS), addressWrites + 1);

    ports.HoldSleeps(false);
    ports.Release();
    harness.WaitForPoll(1);
    EXPECT_EQ(harness.ShownText(Sensor::kSystem), "     45");  // data 0, over the SMBus
    EXPECT_EQ(harness.ShownText(Sensor::kCpu), "     45");
    // The held poll read both chips, the skipped tick nothing.
    EXPECT_EQ(ports.Count(PortEvent::kWrite, SMB_ADDRESS), addressWrites + 2);

    harness.Tick();
    EXPECT_EQ(dlg.PollsAsked(), 2u);
    EXPECT_EQ(dlg.PollsAnswered(), 2u);
    EXPECT_EQ(dlg.TicksWhileBusy(), 1u);
    EXPECT_EQ(ports.Count(PortEvent::kWrite, SMB_ADDRESS), addressWrites + 4);
}

// The detection runs on the bus from the moment the bus is made, with no
// window yet; the window's initialisation waits for what it found. The
// probe's sleep is let go only once the window is being made.
TEST(BusThread, DetectionStartedBeforeTheWindowIsWaitedForByItsInitialisation) {
    g_state = {};
    HeldPorts ports;
    ScriptBothChips(ports);
    ports.HoldSleeps(true);
    MonitorSession harness(ports, BusMode::Thread);
    std::atomic<bool> opening{false};
    std::thread user([&] {
        ports.WaitUntilHeld();  // the probe's
        while (!opening) std::this_thread::yield();
        // Give the window time to reach its wait before the detection goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ports.HoldSleeps(false);
        ports.Release();
    });

    // Open() makes the bus, so the probe starts before the window exists.
    opening = true;
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    user.join();

    EXPECT_EQ(g_state.bLM78Found, 1);
    EXPECT_EQ(g_state.bLM75Found, 1);
    EXPECT_TRUE(harness.Checked(IDC_LM78_SMB));
    EXPECT_TRUE(harness.Checked(IDC_LM75_SMB));
    EXPECT_EQ(harness.dlg().m_strSysLimit, "55");
    const std::vector<HeldPorts::Access> accesses = ports.Accesses();
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(accesses.front().event, Read(SMB_STATUS, 0x00));
    EXPECT_EQ(accesses.at(1).sleepEnd, HeldPorts::SleepEnd::kReleased);
}

// A window opened without a bus waiting (a test's, the fuzzer's, one whose
// program made none) starts the detection itself, on a bus thread.
TEST(BusThread, WindowWithoutABusWaitingMakesItsOwn) {
    g_state = {};
    HeldPorts ports;
    ScriptBothChips(ports);
    const ScopedPorts scoped(ports);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    ASSERT_EQ(CMonitorBus::TakeWaiting(), nullptr);
    CMonitorDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(g_state.bLM75Found, 1);
    EXPECT_EQ(ports.Count(PortEvent::kRead, 0x296), 1u);
}

}  // namespace

namespace {

// What a run of the monitor did: every port access and sleep in order, and
// what the user saw.
struct RunSeen {
    std::vector<PortEvent> traffic;
    std::vector<std::string> boxes;
    int beeps;
    std::string sys, cpu;
    int sysSnooze, cpuSnooze;
};

// Both chips hot, so that boxes open and ticks come under them; a click on
// "ISA" between ticks, so that the LM78 changes path.
RunSeen RunHotBoard(BusMode mode) {
    FakePorts ports;
    ports.Script(SMB_STATUS, {0x00});
    ports.Script(0x296, {40});
    ports.Script(SMB_DATA0, {70});
    MonitorSession harness(ports, mode);
    int nested = 0;
    harness.onBox = [&](const char*) {
        if (nested < 2) {
            ++nested;
            harness.Tick();
        }
        return IDOK;
    };
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    for (int tick = 0; tick < 6; ++tick) {
        if (tick == 3) harness.ClickIsa();
        harness.Tick();
    }
    return {ports.Events(),
            harness.boxes,
            harness.beeps,
            harness.ShownText(Sensor::kSystem),
            harness.ShownText(Sensor::kCpu),
            g_state.nSysSnooze,
            g_state.nCpuSnooze};
}

TEST(BusThread, MakesTheSamePortTrafficAndShowsTheSameAsInline) {
    const RunSeen inlineRun = RunHotBoard(BusMode::Inline);
    const RunSeen threadRun = RunHotBoard(BusMode::Thread);
    ASSERT_FALSE(inlineRun.boxes.empty());
    EXPECT_EQ(threadRun.traffic, inlineRun.traffic);
    EXPECT_EQ(threadRun.boxes, inlineRun.boxes);
    EXPECT_EQ(threadRun.beeps, inlineRun.beeps);
    EXPECT_EQ(threadRun.sys, inlineRun.sys);
    EXPECT_EQ(threadRun.cpu, inlineRun.cpu);
    EXPECT_EQ(threadRun.sysSnooze, inlineRun.sysSnooze);
    EXPECT_EQ(threadRun.cpuSnooze, inlineRun.cpuSnooze);
}

}  // namespace
