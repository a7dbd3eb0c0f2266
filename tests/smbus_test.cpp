// SPDX-License-Identifier: MIT
// The conversation with the SMBus host, against scripted ports, run as the
// monitor runs it: on the bus thread (with --bus=thread) or inline.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "base/clock.h"
#include "monitor/monitor_dlg.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"
#include "testing/fake_ports.h"
#include "testing/monitor_session.h"

namespace {

using namespace kelvane::testing;
using Outcome = SmbOutcome;

class SmbusTest : public ::testing::Test {
protected:
    FakePorts ports;
    ScopedPorts scoped{ports};
};

struct WaitCase {
    const char* name;
    friend void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }
    std::vector<std::uint8_t> statuses;
    std::vector<PortEvent> expected;
    std::uint64_t spins;
};

class SmbWaitIdleTest : public SmbusTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SmbWaitIdleTest, ClearsLatchedBitsAndSpinsOnlyWhileBusy) {
    const WaitCase& c = GetParam();
    ports.Script(SMB_STATUS, c.statuses);
    const std::uint64_t spinsBefore = SmbSpinIterations();

    EXPECT_TRUE(OnBus(ports, [] { return SmbWaitIdle(); }));

    EXPECT_EQ(ports.Events(), c.expected);
    EXPECT_EQ(SmbSpinIterations() - spinsBefore, c.spins * 32768);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SmbWaitIdleTest,
    ::testing::Values(
        WaitCase{"IdleAtOnceWritesNothing", {0x00}, {Read(SMB_STATUS, 0x00)}, 0},
        WaitCase{"CompletionWrittenBackWithoutSpin",
                 {0x02, 0x00},
                 {Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02), Read(SMB_STATUS, 0x00)},
                 0},
        WaitCase{"EachBusyReadSpinsOnce",
                 {0x01, 0x01, 0x01, 0x00},
                 {Read(SMB_STATUS, 0x01), Write(SMB_STATUS, 0x01), Read(SMB_STATUS, 0x01),
                  Write(SMB_STATUS, 0x01), Read(SMB_STATUS, 0x01), Write(SMB_STATUS, 0x01),
                  Read(SMB_STATUS, 0x00)},
                 3},
        WaitCase{"BusyWithErrorSpinsThenClears",
                 {0x05, 0x00},
                 {Read(SMB_STATUS, 0x05), Write(SMB_STATUS, 0x05), Read(SMB_STATUS, 0x00)},
                 1}),
    [](const auto& info) { return info.param.name; });

// The clock stands still, so only the pass count can end the wait, however
// slow the build.
TEST_F(SmbusTest, WaitGivesUpAfterExactlyTheBoundedPasses) {
    const kelvane::base::ScopedSteadyClock frozen([] { return kelvane::base::SteadyTime{}; });
    ports.Script(SMB_STATUS, {0x02});
    EXPECT_FALSE(OnBus(ports, [] { return SmbWaitIdle(); }));
    EXPECT_EQ(ports.Count(PortEvent::kRead, SMB_STATUS), 65536u);
    EXPECT_EQ(ports.Count(PortEvent::kWrite, SMB_STATUS), 65536u);
}

// A clock that moves one millisecond each time the wait looks at it: the
// wait looks once to set its bound and once after each pass, so 250 ms
// allow 250 passes, each ending with its write-back. The bound is real time
// and stays so on a compressed clock.
TEST_F(SmbusTest, WaitGivesUpAfterAQuarterOfASecond) {
    for (const std::uint32_t compression : {1u, 10u, 1000u}) {
        SCOPED_TRACE(compression);
        const kelvane::base::ScopedTimeCompression clock(compression);
        kelvane::base::SteadyTime now{};
        const kelvane::base::ScopedSteadyClock moving([&now] {
            const kelvane::base::SteadyTime seen = now;
            now += std::chrono::milliseconds(1);
            return seen;
        });
        ports.ClearEvents();
        ports.Script(SMB_STATUS, {0x01});

        EXPECT_FALSE(OnBus(ports, [] { return SmbWaitIdle(); }));

        EXPECT_EQ(ports.Count(PortEvent::kRead, SMB_STATUS), 250u);
        EXPECT_EQ(ports.Count(PortEvent::kWrite, SMB_STATUS), 250u);
        EXPECT_EQ(ports.Events().back(), Write(SMB_STATUS, 0x01));
    }
}

// 0xFF is no status a host gives (bits 5-7 read 0): nothing drives the
// bus. The wait ends there, without writing anything back.
TEST_F(SmbusTest, WaitEndsAtOnceWhenNothingDrivesTheBus) {
    const struct {
        std::vector<std::uint8_t> statuses;
        std::vector<PortEvent> expected;
    } cases[] = {
        {{0xFF}, {Read(SMB_STATUS, 0xFF)}},
        {{0x01, 0x02, 0xFF},
         {Read(SMB_STATUS, 0x01), Write(SMB_STATUS, 0x01), Read(SMB_STATUS, 0x02),
          Write(SMB_STATUS, 0x02), Read(SMB_STATUS, 0xFF)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statuses.size());
        ports.ClearEvents();
        ports.Script(SMB_STATUS, c.statuses);
        EXPECT_FALSE(OnBus(ports, [] { return SmbWaitIdle(); }));
        EXPECT_EQ(ports.Events(), c.expected);
    }
}

// The host went away after start: the read keeps its order and its sleeps,
// and each wait costs one status read.
TEST_F(SmbusTest, ReadWithTheHostGoneTakesOnlyItsSleeps) {
    ports.Script(SMB_STATUS, {0xFF});
    ports.Script(SMB_DATA0, {0xFF});
    EXPECT_EQ(OnBus(ports, [] { return SmbRead({0x99, 0, SMB_CTL_WORD_DATA}); }), SMB_NO_ANSWER);
    EXPECT_EQ(ports.Events(),
              (std::vector{Write(SMB_ADDRESS, 0x99), Slept(10), Read(SMB_STATUS, 0xFF),
                           Write(SMB_COMMAND, 0x00), Slept(100), Write(SMB_CONTROL, 0x4C),
                           Slept(100), Read(SMB_STATUS, 0xFF), Read(SMB_DATA0, 0xFF)}));
}

// At real time a spin is 32,768 iterations; a compressed clock shortens it
// the way it shortens the sleeps, never to none.
TEST_F(SmbusTest, SpinDelayRunsEveryIteration) {
    const struct {
        std::uint32_t compression;
        std::uint64_t iterations;
    } cases[] = {{1, 32768}, {2, 16384}, {1000, 32}, {32768, 1}, {1000000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compression);
        const kelvane::base::ScopedTimeCompression clock(c.compression);
        const std::uint64_t before = SmbSpinIterations();
        RunOnBus(ports, [] { SmbSpinDelay(); });
        EXPECT_EQ(SmbSpinIterations() - before, c.iterations);
    }
    EXPECT_TRUE(ports.Events().empty());
}

TEST_F(SmbusTest, ProbeAnswersUnlessStatusReadsAllOnes) {
    for (const std::uint8_t status : {0xFF, 0x00, 0x01, 0xFE}) {
        SCOPED_TRACE(status);
        ports.ClearEvents();
        ports.Script(SMB_STATUS, {status});
        EXPECT_EQ(OnBus(ports, [] { return SmbProbe(); }), status == 0xFF ? 0 : 1);
        EXPECT_EQ(ports.Events(), (std::vector{Read(SMB_STATUS, status), Slept(100)}));
    }
}

TEST_F(SmbusTest, Lm75ReadAddressStaysWithinTheByte) {
    ports.Script(SMB_STATUS, {0x00});
    RunOnBus(ports, [] { CMonitorDlg::ReadLM75(0, 0xFF); });
    EXPECT_EQ(ports.Events().front(), Write(SMB_ADDRESS, 0x00));
}

struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
    std::vector<std::uint8_t> statuses;  // first wait, then the closing wait
    int expected;
    Outcome outcome;
};

class SmbReadOutcomeTest : public SmbusTest, public ::testing::WithParamInterface<FailureCase> {};

// data 0 holds a byte from an earlier transfer; only a clean closing wait
// lets it through.
TEST_P(SmbReadOutcomeTest, FailedTransferReadsAsNoAnswer) {
    ports.Script(SMB_STATUS, GetParam().statuses);
    ports.Script(SMB_DATA0, {42});

    EXPECT_EQ(OnBus(ports,
                    [] {
                        return SmbRead({0x99, 0, SMB_CTL_WORD_DATA});
                    }),
              GetParam().expected);
    EXPECT_EQ(ports.Events().back(), Read(SMB_DATA0, 42));
}

// No answer lies outside the byte: a completed read of 0xFF (an LM75 at
// -1 C) is a reading, and so is 0x00.
TEST_F(SmbusTest, ACompletedReadOfAnyByteIsThatByte) {
    for (const std::uint8_t data : {0xFF, 0x00}) {
        SCOPED_TRACE(int(data));
        ports.Script(SMB_STATUS, {0x00, 0x02, 0x00});
        ports.Script(SMB_DATA0, {data});
        const int read = OnBus(ports, [] { return SmbRead({0x99, 0, SMB_CTL_WORD_DATA}); });
        EXPECT_EQ(read, data);
        EXPECT_NE(read, SMB_NO_ANSWER);
    }
}

// One step down: after the wait before the command, the transfer on its
// own tells how it ended.
TEST_P(SmbReadOutcomeTest, TransferTellsHowItEnded) {
    ports.Script(SMB_STATUS, GetParam().statuses);
    RunOnBus(ports, [] { SmbWaitIdle(); });
    ports.ClearEvents();

    EXPECT_EQ(OnBus(ports, [] { return SmbTransfer(SMB_CTL_WORD_DATA); }), GetParam().outcome);
    EXPECT_EQ(ports.Events().at(0), Write(SMB_CONTROL, 0x4C));
    EXPECT_EQ(ports.Events().at(1), Slept(100));
    EXPECT_EQ(ports.Count(PortEvent::kRead, SMB_DATA0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SmbReadOutcomeTest,
    ::testing::Values(
        FailureCase{"Completed", {0x00, 0x02, 0x00}, 42, Outcome::Done},
        FailureCase{"EarlierErrorDoesNotCount", {0x04, 0x00, 0x02, 0x00}, 42, Outcome::Done},
        FailureCase{"NoAcknowledge", {0x00, 0x04, 0x00}, SMB_NO_ANSWER, Outcome::Failed},
        FailureCase{"BusCollision", {0x00, 0x0A, 0x00}, SMB_NO_ANSWER, Outcome::Failed},
        FailureCase{"Killed", {0x00, 0x12, 0x00}, SMB_NO_ANSWER, Outcome::Failed},
        FailureCase{
            "BusyThenNoAcknowledge", {0x00, 0x01, 0x04, 0x00}, SMB_NO_ANSWER, Outcome::Failed},
        FailureCase{"NeverIdle", {0x00, 0x02}, SMB_NO_ANSWER, Outcome::NeverIdle},
        FailureCase{
            "HostGoneDuringTheTransfer", {0x00, 0x01, 0xFF}, SMB_NO_ANSWER, Outcome::NeverIdle}),
    [](const auto& info) { return info.param.name; });

}  // namespace
