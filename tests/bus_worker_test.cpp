// SPDX-License-Identifier: MIT
// The bus worker: one conversation at a time, on its thread or inline, and
// a shutdown that cuts the conversation on the bus short.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "monitor/bus_worker.h"
#include "monitor/monitor_dlg.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"
#include "testing/fake_ports.h"
#include "testing/held_ports.h"

namespace {

using namespace kelvane::testing;
using SleepEnd = HeldPorts::SleepEnd;

int ReadLm75() { return CMonitorDlg::ReadLM75(0, 0x98); }

TEST(BusWorker, InlineRunsTheConversationAndThenSaysSoBeforeStartReturns) {
    FakePorts ports;
    CBusWorker worker(BusMode::Inline);
    std::vector<std::string> order;
    std::thread::id ranOn;

    ASSERT_TRUE(worker.Start(
        ports,
        [&] {
            ranOn = std::this_thread::get_id();
            order.push_back("conversation");
            SmbProbe();
        },
        [&] { order.push_back("ended"); }));

    EXPECT_EQ(order, (std::vector<std::string>{"conversation", "ended"}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(worker.Idle());
    EXPECT_EQ(ports.Events(), (std::vector{Read(SMB_STATUS, 0xFF), Slept(100)}));
}

TEST(BusWorker, ThreadRunsTheConversationOffTheCallersThreadThenSaysSoThere) {
    FakePorts ports;
    CBusWorker worker(BusMode::Thread);
    std::thread::id conversationOn, endedOn;
    std::atomic<bool> ended{false};

    ASSERT_TRUE(worker.Start(
        ports, [&] { conversationOn = std::this_thread::get_id(); },
        [&] {
            endedOn = std::this_thread::get_id();
            ended = true;
        }));
    while (!ended) std::this_thread::yield();
    worker.WaitIdle();

    EXPECT_NE(conversationOn, std::this_thread::get_id());
    EXPECT_EQ(endedOn, conversationOn);
}

// A conversation takes its ports through the worker: the process's own
// choice of ports is not where its accesses go.
TEST(BusWorker, TheConversationTalksToThePortsItWasGiven) {
    for (const BusMode mode : {BusMode::Inline, BusMode::Thread}) {
        SCOPED_TRACE(mode == BusMode::Inline ? "inline" : "thread");
        FakePorts given, process;
        process.SetUnscripted(0x00);
        const ScopedPorts elsewhere(process);
        CBusWorker worker(mode);
        worker.Start(given, [] { SmbProbe(); });
        worker.WaitIdle();
        EXPECT_EQ(given.Events().size(), 2u);
        EXPECT_TRUE(process.Events().empty());
    }
}

TEST(BusWorker, StartsNoSecondConversationWhileOneIsOnTheBus) {
    HeldPorts ports;
    ports.HoldSleeps(true);
    CBusWorker worker(BusMode::Thread);
    ASSERT_TRUE(worker.Start(ports, [] { ReadLm75(); }));
    ASSERT_TRUE(ports.WaitUntilHeld());

    EXPECT_FALSE(worker.Start(ports, [] { ReadLm75(); }));
    EXPECT_FALSE(worker.Idle());

    ports.HoldSleeps(false);
    ports.Release();
    worker.WaitIdle();
    EXPECT_EQ(ports.Count(PortEvent::kWrite, SMB_ADDRESS), 1u);
    EXPECT_TRUE(worker.Start(ports, [] { ReadLm75(); }));
    worker.WaitIdle();
    EXPECT_EQ(ports.Count(PortEvent::kWrite, SMB_ADDRESS), 2u);
}

// The sleep after the address write is held; nothing but the shutdown can
// end it. The rest of the read then goes to the bus where nothing answers:
// the ports see nothing more, and nobody is told the read ended.
TEST(BusWorkerStop, EndsTheSleepOnTheBusAndTheConversationTouchesNoPortAfterIt) {
    HeldPorts ports;
    ports.HoldSleeps(true);
    CBusWorker worker(BusMode::Thread);
    std::atomic<int> reading{-1};
    std::atomic<bool> told{false};
    ASSERT_TRUE(worker.Start(
        ports, [&] { reading = ReadLm75(); }, [&] { told = true; }));
    ASSERT_TRUE(ports.WaitUntilHeld());

    worker.Stop();

    const std::vector<HeldPorts::Access> accesses = ports.Accesses();
    ASSERT_EQ(accesses.size(), 2u);
    EXPECT_EQ(accesses[0].event, Write(SMB_ADDRESS, 0x99));
    EXPECT_EQ(accesses[1].event, Slept(10));
    EXPECT_EQ(accesses[1].sleepEnd, SleepEnd::kInterrupted);
    // The read ran to its end before Stop returned, and came to nothing.
    EXPECT_EQ(reading, SMB_NO_ANSWER);
    EXPECT_FALSE(told);
    EXPECT_FALSE(worker.Start(ports, [] { ReadLm75(); }));
    EXPECT_EQ(ports.Accesses().size(), 2u);
}

// A host stuck busy, on a clock that stands still: only the pass bound
// would end the wait (65,536 spins). The shutdown ends it at once.
TEST(BusWorkerStop, EndsAStatusWaitAndItsSpins) {
    const kelvane::base::ScopedSteadyClock frozen([] { return kelvane::base::SteadyTime{}; });
    HeldPorts ports;
    ports.Script(SMB_STATUS, {0x01});
    CBusWorker worker(BusMode::Thread);
    std::atomic<int> waited{-1};
    ASSERT_TRUE(worker.Start(ports, [&] { waited = SmbWaitIdle() ? 1 : 0; }));
    while (ports.Count(PortEvent::kRead, SMB_STATUS) < 10) std::this_thread::yield();

    worker.Stop();

    EXPECT_EQ(waited, 0);
    EXPECT_LT(ports.Count(PortEvent::kRead, SMB_STATUS), 65536u);
}

}  // namespace
