// The monitor window with its bus work on the bus thread: what a tick does
// while a poll is still on the bus, and the detection started before the
// window that its initialisation waits for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "monitor/monitor_bus.h"
#include "monitor/monitoring_state.h"
#include "monitor/smbus_registers.h"
#include "res/resources.h"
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
