// SPDX-License-Identifier: MIT
// The PIIX4 host's register model on a bus that answers as it is told: what
// a start hands the bus, what each outcome leaves in the registers and when,
// which starts the host takes, and the transaction it tells of each.

#include "hw/piix4/piix4_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host_bytes.h"

namespace {

using kelvane::hw::piix4::Piix4Host;
using kelvane::hw::piix4::Protocol;
using kelvane::hw::piix4::Transaction;
using kelvane::hw::piix4::TransactionObserver;
using kelvane::hw::piix4::TransferBus;
using kelvane::hw::piix4::TransferOutcome;
using kelvane::hw::piix4::TransferRequest;
using kelvane::hw::piix4::TransferResult;

using namespace kelvane::testing::host_bytes;

// Host status bits, as literals for the same reason as the bytes written.
constexpr std::uint8_t kHostBusy = 0x01;
// These four stay latched in the status register until a one is written to them, and while one is
// set the host takes no start. The busy bit only shows while busy reads are left.
constexpr std::uint8_t kInterrupt = 0x02;
constexpr std::uint8_t kDeviceError = 0x04;
constexpr std::uint8_t kBusError = 0x08;
constexpr std::uint8_t kFailed = 0x10;

// Hears each transfer the host starts and answers with the outcome it is given.
class ScriptedBus final : public TransferBus {
public:
    // Requests are kept whatever the answer is, so the size of heard counts the transfers that
    // reached the bus. The same answer serves every transfer until a test changes it.
    TransferOutcome Run(const TransferRequest& request) override {
        heard.push_back(request);
        return answer;
    }

    // By default a transfer succeeds and brings no bytes, which leaves both data registers as they
    // were.
    TransferOutcome answer{.result = TransferResult::kDone};
    std::vector<TransferRequest> heard;
};

// Keeps what the host tells of each transfer it starts.
class StartedTransactions final : public TransactionObserver {
public:
    // Also called for a start whose protocol is unknown, which the bus never hears, so seen can be
    // longer than heard.
    void Started(const Transaction& transaction) override { seen.push_back(transaction); }

    std::vector<Transaction> seen;
};

// The host's registers by their offsets in the PIIX4 layout.
class HostOnScriptedBus : public ::testing::Test {
protected:
    HostOnScriptedBus() { host.SetObserver(&started); }

    // Control must come last, since writing it starts the transfer. The address byte carries the
    // read flag in bit 0: 0x99 is a read from 0x4C.
    void Start(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        host.Write(4, address);
        host.Write(3, command);
        host.Write(2, control);
    }
    // Not a passive look: during a busy period each call uses up one of the reads set with
    // SetBusyReads.
    std::uint8_t Status() { return host.Read(0); }
    void SetData(std::uint8_t data0, std::uint8_t data1) {
        host.Write(5, data0);
        host.Write(6, data1);
    }
    std::uint8_t Data0() { return host.Read(5); }
    std::uint8_t Data1() { return host.Read(6); }

    // The order matters: host works with bus and started, so both are declared first and outlive
    // it.
    ScriptedBus bus;
    StartedTransactions started;
    Piix4Host host{bus};
};

TEST_F(HostOnScriptedBus, StartHandsTheBusWhatTheRegistersHold) {
    const struct {
        std::uint8_t control;
        Protocol protocol;
    } protocols[] = {{kStartQuick, Protocol::kQuick},
                     {kStartByte, Protocol::kByte},
                     {kStartByteData, Protocol::kByteData},
                     {kStartWordData, Protocol::kWordData},
                     {kStartBlock, Protocol::kBlock}};
    for (const auto& p : protocols) {
        for (const bool read : {false, true}) {
            SCOPED_TRACE(testing::Message() << "control " << Hex(p.control) << " read " << read);
            // Each round starts with an empty list and fresh data, so the request seen can only
            // come from this start.
            bus.heard.clear();
            SetData(0x12, 0x34);
            Start(read ? kLm75Read : kLm75Write, 0x03, p.control);
            ASSERT_EQ(bus.heard.size(), 1u);
            const TransferRequest& request = bus.heard.front();
            EXPECT_EQ(request.address, 0x4C);
            EXPECT_EQ(request.read, read);
            EXPECT_EQ(request.protocol, p.protocol);
            EXPECT_EQ(request.command, 0x03);
            EXPECT_EQ(request.data0, 0x12);
            EXPECT_EQ(request.data1, 0x34);
            EXPECT_EQ(Status(), kInterrupt);
            // Without this the done bit would stay latched and the next round's start would be
            // refused.
            host.Write(0, kInterrupt);
        }
    }
}

TEST_F(HostOnScriptedBus, UnknownProtocolEndsAsDeviceErrorWithoutReachingTheBus) {
    // Bits 2 to 4 of control select the protocol. Word data, 0x4C, has 3 there; these have 4, 6
    // and 7, which name none.
    for (const std::uint8_t control : {0x50, 0x58, 0x5C}) {
        SCOPED_TRACE(Hex(control));
        Start(kLm75Read, 0x00, control);
        EXPECT_EQ(Status(), kDeviceError);
        EXPECT_TRUE(bus.heard.empty());
        EXPECT_EQ(started.seen.back().protocol, Protocol::kUnknown);
        EXPECT_FALSE(started.seen.back().acknowledged);
        host.Write(0, kDeviceError);
    }
}

struct OutcomeCase {
    const char* name;
    TransferOutcome outcome;
    std::uint8_t status;  // latched once the busy period is over
    std::uint8_t data0;   // the data registers then
    std::uint8_t data1;
    // False only for a missing acknowledge; a collision or a failed transfer still counts as
    // acknowledged.
    bool acknowledged;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class BusOutcome : public HostOnScriptedBus, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(BusOutcome, ShowsInTheRegistersAfterTheBusyPeriodAndBlocksStartsUntilCleared) {
    const OutcomeCase& c = GetParam();
    bus.answer = c.outcome;
    // Two status reads show busy and the third shows the outcome. Until then the data registers
    // must keep what was written before the start, even though the bus has already answered.
    host.SetBusyReads(2);
    SetData(0x12, 0x34);
    Start(kLm75Read, 0x00, kStartWordData);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Status(), kHostBusy);
        EXPECT_EQ(Data0(), 0x12);
        EXPECT_EQ(Data1(), 0x34);
    }
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Data0(), c.data0);
    EXPECT_EQ(Data1(), c.data1);

    ASSERT_EQ(started.seen.size(), 1u);
    const Transaction& logged = started.seen.back();
    EXPECT_EQ(logged.statusLatched, c.status);
    EXPECT_EQ(logged.acknowledged, c.acknowledged);
    EXPECT_EQ(logged.data0, c.data0);
    EXPECT_EQ(logged.data1, c.data1);

    // With no busy period, what follows depends on the latched bit alone. Reading the status did
    // not clear it, so the first start is refused and heard stays at 1; once the bit is written
    // back, the second one runs.
    host.SetBusyReads(0);
    Start(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(bus.heard.size(), 1u);
    host.Write(0, c.status);
    EXPECT_EQ(Status(), 0x00);
    Start(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(bus.heard.size(), 2u);
}

// Data 0 and data 1 hold 0x12 0x34 when the transfer starts.
const OutcomeCase kOutcomes[] = {
    {"DoneWithTwoBytes", {TransferResult::kDone, 0xAB, 0xCD}, kInterrupt, 0xAB, 0xCD, true},
    {"DoneWithOneByte", {TransferResult::kDone, 0xAB, std::nullopt}, kInterrupt, 0xAB, 0x34, true},
    {"DoneWithNoBytes", {TransferResult::kDone}, kInterrupt, 0x12, 0x34, true},
    {"Nack", {TransferResult::kNoAcknowledge, 0xAB, 0xCD}, kDeviceError, 0x12, 0x34, false},
    {"Collision", {TransferResult::kCollision, 0xAB, 0xCD}, kBusError, 0x12, 0x34, true},
    {"Failed", {TransferResult::kFailed, 0xAB, 0xCD}, kFailed, 0x12, 0x34, true},
};

// Only a done transfer stores bytes, and only those it brings: one byte gives 0xAB and leaves 0x34
// in data 1. The 0xAB 0xCD sent along with the three failures must be dropped.
INSTANTIATE_TEST_SUITE_P(Outcomes, BusOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

class BusyReads : public HostOnScriptedBus, public ::testing::WithParamInterface<unsigned> {};

// With 0 reads the loop is skipped and the first status read shows done. Otherwise a start is
// tried after each busy read, the last one included, and must neither run nor lengthen the busy
// period; one transaction in seen proves that none was taken.
TEST_P(BusyReads, BusyForThatManyStatusReadsThenDone) {
    const unsigned reads = GetParam();
    host.SetBusyReads(reads);
    bus.answer = {.result = TransferResult::kDone, .data0 = 42};
    Start(kLm75Read, 0x00, kStartByteData);
    for (unsigned i = 0; i < reads; ++i) {
        EXPECT_EQ(Status(), kHostBusy) << "read " << i;
        Start(kLm75Read, 0x03, kStartByteData);  // ignored while busy
    }
    EXPECT_EQ(Status(), kInterrupt);
    EXPECT_EQ(Data0(), 42);
    EXPECT_EQ(started.seen.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Counts, BusyReads, ::testing::Values(0u, 1u, 3u, 10u),
                         [](const auto& info) { return std::to_string(info.param) + "Reads"; });

// These cases were first written against the kernel road's ports, which
// are this model in front of /dev/i2c-N; the suite keeps that name.
class KernelPorts : public HostOnScriptedBus {};

// The steps run on the same latched bit, so their order matters: the one that clears it comes
// last. The second writes 0x02, 0x04 and 0x10 together, or 0x16, which lacks 0x08 and so leaves
// the bus error standing.
TEST_F(KernelPorts, LatchedBitsClearOnlyWhereOneIsWritten) {
    bus.answer = {.result = TransferResult::kCollision};
    Start(0x5B, 0x27, 0x48);
    ASSERT_EQ(Status(), kBusError);
    const struct {
        std::uint8_t written, left;
    } steps[] = {{0x00, kBusError},
                 {kInterrupt | kDeviceError | kFailed, kBusError},
                 {0x01, kBusError},
                 {kBusError, 0x00}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.written);
        host.Write(0, step.written);
        EXPECT_EQ(Status(), step.left);
    }
}

TEST_F(KernelPorts, AStartWhileABitIsLatchedReachesNoKernel) {
    bus.answer = {.result = TransferResult::kDone, .data0 = 40};
    Start(0x5B, 0x27, 0x48);
    ASSERT_EQ(Status(), kInterrupt);
    bus.heard.clear();

    // A different answer from the first, so that a start wrongly taken would show as 0x33 in data
    // 0 instead of 40.
    bus.answer = {.result = TransferResult::kDone, .data0 = 0x33, .data1 = 0x00};
    Start(0x99, 0x00, 0x4C);
    EXPECT_TRUE(bus.heard.empty());
    EXPECT_EQ(Status(), kInterrupt);
    EXPECT_EQ(Data0(), 40);

    // Once cleared, the same start runs.
    host.Write(0, kInterrupt);
    // Only control is written again. The refused start still left its address and command in the
    // registers, so this runs as the word read from 0x4C.
    host.Write(2, 0x4C);
    ASSERT_EQ(bus.heard.size(), 1u);
    EXPECT_EQ(bus.heard[0].address, 0x4C);
    EXPECT_TRUE(bus.heard[0].read);
    EXPECT_EQ(bus.heard[0].protocol, Protocol::kWordData);
    EXPECT_EQ(bus.heard[0].command, 0x00);
    // No busy period is set, so the byte is there without a status read first.
    EXPECT_EQ(Data0(), 0x33);
}

}  // namespace
