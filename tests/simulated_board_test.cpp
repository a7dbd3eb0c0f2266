// SPDX-License-Identifier: MIT
// What only the simulated board has over its parts: bytes set in place of
// the chips' conversions, presence, faults, the host at its port window,
// the count of port accesses and the log of the host's transactions.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace {

using kelvane::sim::board::Faults;
using kelvane::sim::board::kBusError;
using kelvane::sim::board::kDeviceError;
using kelvane::sim::board::kFailed;
using kelvane::sim::board::kHostBusy;
using kelvane::sim::board::kInterrupt;
using kelvane::sim::board::Protocol;
using kelvane::sim::board::SimulatedBoard;
using kelvane::sim::board::Transaction;

using namespace kelvane::testing::board_fixture;

// A byte set for the temperature register reaches every path to it, in
// place of the conversion, and goes again when cleared: bytes no
// temperature of the chips' range gives as well (126..200).
TEST_F(BoardTest, TemperatureByteTakesThePlaceOfTheConversionOnEveryPath) {
    // Neither 36 nor 47.5 matches a byte set below, so a path that still converted would fail the
    // comparison.
    board.SetLm78Temperature(36);
    board.SetLm75Temperature(47.5);
    // Three of these lie in the range no temperature gives (0x7E is 126, 0x80 is 128, 0xC8 is
    // 200); 0x00 and 0xFF are the ends of a byte.
    for (const int byte : {0x00, 0x7E, 0x80, 0xC8, 0xFF}) {
        SCOPED_TRACE(byte);
        board.SetLm78TemperatureByte(std::uint8_t(byte));
        board.SetLm75TemperatureByte(std::uint8_t(byte));
        EXPECT_EQ(IsaRead(kLm78Temperature), byte);
        EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData), kInterrupt);
        EXPECT_EQ(Data0(), byte);
        EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartWordData), kInterrupt);
        EXPECT_EQ(Data0(), byte);
        EXPECT_EQ(Data1(), 0x00);
        EXPECT_EQ(Transfer(kLm75Read, 3, kStartWordData), kInterrupt);
        EXPECT_EQ(Data0(), 80) << "only the temperature register";
    }
    // Clearing the bytes is enough: the temperatures set at the start were kept underneath. 47.5
    // then reads as 47 in data 0 and 0x80, the half degree, in data 1.
    board.SetLm78TemperatureByte(std::nullopt);
    board.SetLm75TemperatureByte(std::nullopt);
    EXPECT_EQ(IsaRead(kLm78Temperature), 36);
    EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartWordData), kInterrupt);
    EXPECT_EQ(Data0(), 47);
    EXPECT_EQ(Data1(), 0x80);
}

// --- Presence and the chips' faults ------------------------------------------

TEST_F(BoardTest, Lm78InterfacesArePresentIndependently) {
    // In two's complement -3 is 256 - 3 = 253, which differs from the 0xFF of an absent chip, so
    // the two outcomes can't be confused.
    board.SetLm78Temperature(-3.0);
    for (const bool isa : {false, true}) {
        for (const bool smbus : {false, true}) {
            SCOPED_TRACE(testing::Message() << "isa " << isa << " smbus " << smbus);
            board.SetLm78IsaPresent(isa);
            board.SetLm78SmbusPresent(smbus);
            EXPECT_EQ(IsaRead(kLm78Temperature), isa ? 253 : 0xFF);
            // IsaRead has just left the temperature register's number in the index, so a present
            // chip reads that back.
            EXPECT_EQ(board.ReadPortByte(kIsaIndex), isa ? kLm78Temperature : 0xFF);
            // Known bytes in the data registers show whether a transfer delivered anything:
            // without an acknowledge, data 0 must still be 0x11.
            SetData(0x11, 0x22);
            EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData),
                      smbus ? kInterrupt : kDeviceError);
            EXPECT_EQ(Data0(), smbus ? 253 : 0x11);
        }
    }
}

TEST_F(BoardTest, AbsentIsaPairDropsWrites) {
    board.SetLm78IsaPresent(false);
    IsaWrite(0x2B, 0x5C);
    // The pair has to be back before the check, because while absent it reads 0xFF whether or not
    // the write was stored.
    board.SetLm78IsaPresent(true);
    EXPECT_EQ(IsaRead(0x2B), 0x00);
}

// One way for an address to go unanswered. The name becomes part of the test's name, so it must be
// unique and made of letters and digits; setUp runs on the fixture's board before the transfer
// starts.
struct NackCase {
    const char* name;
    std::function<void(SimulatedBoard&)> setUp;
    std::uint8_t address;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NackCase.
void PrintTo(const NackCase& c, std::ostream* out) { *out << c.name << " at " << Hex(c.address); }

// BoardTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Nack : public BoardTest, public ::testing::WithParamInterface<NackCase> {};

TEST_P(Nack, LatchesDeviceErrorOnlyAndLeavesDataAlone) {
    GetParam().setUp(board);
    SetData(0x12, 0x34);
    Start(GetParam().address, 0x00, kStartWordData);
    EXPECT_EQ(Status(), kDeviceError);
    EXPECT_EQ(Data0(), 0x12);
    EXPECT_EQ(Data1(), 0x34);
    // A transfer nobody acknowledges is logged too, as the single entry of a fresh board.
    ASSERT_EQ(board.RecentTransactions().size(), 1u);
    EXPECT_FALSE(board.RecentTransactions().back().acknowledged);
    EXPECT_EQ(board.RecentTransactions().back().statusLatched, kDeviceError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Nack,
    ::testing::Values(
        NackCase{"NobodyAtAddress", [](SimulatedBoard&) {}, kNobodyRead},
        NackCase{"Lm75Absent", [](SimulatedBoard& b) { b.SetLm75Present(false); }, kLm75Read},
        NackCase{"Lm75StopsAnswering",
                 [](SimulatedBoard& b) { b.SetFaults({.lm75StopsAnswering = true}); }, kLm75Read},
        NackCase{"Lm78SmbusAbsent", [](SimulatedBoard& b) { b.SetLm78SmbusPresent(false); },
                 kLm78Read},
        NackCase{"Lm78StopsAnswering",
                 [](SimulatedBoard& b) { b.SetFaults({.lm78StopsAnswering = true}); }, kLm78Read}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardTest, Lm78StopsAnsweringOnIsaToo) {
    // Gives the register a value other than the 0x00 written during the fault, so that a write
    // getting through would show.
    IsaWrite(0x2B, 0x5C);
    board.SetFaults({.lm78StopsAnswering = true});
    EXPECT_EQ(board.ReadPortByte(kIsaIndex), 0xFF);
    EXPECT_EQ(board.ReadPortByte(kIsaData), 0xFF);
    IsaWrite(0x2B, 0x00);
    board.WritePortByte(kIsaIndex, 0x40);
    board.SetFaults({});
    // Neither write reached the chip: its index and its register are as they were.
    EXPECT_EQ(board.ReadPortByte(kIsaIndex), 0x2B);
    // Read after the index check, since IsaRead sets the index itself and would cover up a stray
    // 0x40.
    EXPECT_EQ(IsaRead(0x2B), 0x5C);
}

TEST_F(BoardTest, AbsentHostReadsHighAndIgnoresWrites) {
    board.SetHostPresent(false);
    for (std::uint16_t port = 0x5F00; port <= 0x5F07; ++port) {
        EXPECT_EQ(board.ReadPortByte(port), 0xFF) << std::hex << port;
    }
    // These writes can only be judged once the host is back: a start that got through would leave
    // a status, a data byte or a log entry.
    SetData(0x12, 0x34);
    Start(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(IsaRead(0x40), 0x08);  // the LM78's ISA side does not depend on the host

    board.SetHostPresent(true);
    EXPECT_EQ(Status(), 0x00);
    EXPECT_EQ(Data0(), 0x00);
    EXPECT_TRUE(board.RecentTransactions().empty());
}

// --- The SMBus host at the board's ports -------------------------------------

TEST_F(BoardTest, HostRegisterReadback) {
    // Control is written as 0x4D and reads back as 0x0D, without the 0x40 start bit. Each register
    // gets a different value, so swapped ports would be noticed.
    Start(0x99, 0x03, 0x40 | 0x0C | 0x01);
    EXPECT_EQ(board.ReadPortByte(kControl), 0x0C | 0x01);  // start bit reads clear
    EXPECT_EQ(board.ReadPortByte(kCommand), 0x03);
    EXPECT_EQ(board.ReadPortByte(kAddress), 0x99);
    // These two read 0x00 with the host present, unlike the 0xFF of an absent one.
    EXPECT_EQ(board.ReadPortByte(0x5F01), 0x00);
    EXPECT_EQ(board.ReadPortByte(0x5F07), 0x00);
}

TEST_F(BoardTest, LatchedBitBlocksStartsUntilWrittenOne) {
    board.SetLm75Temperature(25.0);
    struct {
        std::uint8_t address, latched;
    } const cases[] = {{kLm75Read, kInterrupt}, {kNobodyRead, kDeviceError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.latched});
        // Transfer clears the status before it starts but leaves the new result latched; Start
        // clears nothing, which is why the next one is blocked.
        EXPECT_EQ(Transfer(c.address, 0x00, kStartByteData), c.latched);
        const auto logged = board.RecentTransactions().size();

        // A marker: had the blocked start run, the LM75's 25 would have replaced it.
        board.WritePortByte(kData0, 0x77);
        Start(kLm75Read, 0x00, kStartByteData);
        EXPECT_EQ(Status(), c.latched);
        EXPECT_EQ(Data0(), 0x77);
        EXPECT_EQ(board.RecentTransactions().size(), logged);

        // A status bit is cleared by writing a one to it. Writing zeros, or ones to all the other
        // bits, must leave it latched.
        board.WritePortByte(kStatus, 0x00);
        board.WritePortByte(kStatus, static_cast<std::uint8_t>(0xFF & ~c.latched));
        EXPECT_EQ(Status(), c.latched);
        board.WritePortByte(kStatus, c.latched);
        EXPECT_EQ(Status(), 0x00);

        Start(kLm75Read, 0x00, kStartByteData);
        EXPECT_EQ(Status(), kInterrupt);
        EXPECT_EQ(Data0(), 25);
        ClearStatus();
    }
}

TEST_F(BoardTest, KillEndsTransferAsFailed) {
    // With five busy reads to go, the status check below uses up one, so the kill arrives while
    // the transfer is still running.
    board.SetBusyReads(5);
    Start(kLm75Read, 0x00, kStartByteData);
    EXPECT_EQ(Status(), kHostBusy);
    board.WritePortByte(kControl, kKill);
    EXPECT_EQ(Status(), kFailed);
    board.WritePortByte(kControl, 0x00);
    board.WritePortByte(kStatus, kFailed);
    EXPECT_EQ(Status(), 0x00);
}

// --- Host faults -------------------------------------------------------------

TEST_F(BoardTest, StuckBusyNeverCompletes) {
    board.SetBusyReads(1);
    Start(kLm75Read, 0x00, kStartByteData);
    board.SetFaults({.hostStuckBusy = true});
    // Reads under the fault don't use up the busy read set above; the transfer resumes where it
    // was once the fault is lifted.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Status(), kHostBusy) << "read " << i;

    board.SetFaults({});
    EXPECT_EQ(Status(), kHostBusy);  // the one busy read it still owed
    EXPECT_EQ(Status(), kInterrupt);

    ClearStatus();
    // This time the fault is there before the start. The host goes busy all the same, but the
    // transfer never completes and so adds nothing to the log, which still holds just the first
    // one.
    board.SetFaults({.hostStuckBusy = true});
    Start(kLm75Read, 0x00, kStartByteData);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Status(), kHostBusy) << "read " << i;
    EXPECT_EQ(board.RecentTransactions().size(), 1u);
}

TEST_F(BoardTest, StuckErrorBitCannotBeClearedAndBlocksStarts) {
    // The bit shows without any transfer having run, and it blocks starts as a latched one does.
    board.SetFaults({.errorBitStuck = true});
    EXPECT_EQ(Status(), kBusError);
    board.WritePortByte(kStatus, 0xFF);
    EXPECT_EQ(Status(), kBusError);

    board.WritePortByte(kData0, 0x77);
    Start(kLm75Read, 0x00, kStartByteData);
    EXPECT_EQ(Status(), kBusError);
    EXPECT_EQ(Data0(), 0x77);
    EXPECT_TRUE(board.RecentTransactions().empty());

    // The bit belongs to the fault and is not latched, so it goes without a status write.
    board.SetFaults({});
    EXPECT_EQ(Status(), 0x00);
}

TEST_F(BoardTest, GarbageInData0) {
    board.SetLm75Temperature(25.5);
    EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartWordData), kInterrupt);
    board.SetFaults({.garbageInData0 = true});
    // Junk must differ from the true 25 and from the read before it, so a driver comparing two
    // reads can't take it for a steady value.
    std::uint8_t previous = Data0();
    EXPECT_NE(previous, 25);
    // Long enough that a generator allowed to repeat would be caught.
    for (int i = 0; i < 1000; ++i) {
        const std::uint8_t junk = Data0();
        EXPECT_NE(junk, 25);
        EXPECT_NE(junk, previous);
        previous = junk;
    }
    EXPECT_EQ(Data1(), 0x80);

    // The fault alters only what reads of data 0 return; the stored byte is intact.
    board.SetFaults({});
    EXPECT_EQ(Data0(), 25);
}

// --- Observation -------------------------------------------------------------

TEST_F(BoardTest, EveryPortAccessCounts) {
    // Accesses count whether or not anything answers: three with the host present and two with it
    // absent make five. SetHostPresent itself is no port access.
    EXPECT_EQ(board.PortAccessCount(), 0u);
    board.ReadPortByte(0x80);
    board.WritePortByte(0x80, 0x01);
    board.ReadPortByte(kIsaData);
    board.SetHostPresent(false);
    board.WritePortByte(kStatus, 0xFF);
    board.ReadPortByte(kStatus);
    EXPECT_EQ(board.PortAccessCount(), 5u);
}

TEST_F(BoardTest, TransactionLogKeepsTheLast64InOrder) {
    std::vector<Transaction> heard;
    board.SetTransactionListener([&](const Transaction& t) {
        // By the time the listener runs, the transaction is in the log.
        EXPECT_EQ(board.RecentTransactions().back().command, t.command);
        // Keeps a copy of every transaction, since the log drops its oldest ones.
        heard.push_back(t);
    });
    board.SetLm78Temperature(-3.0);

    // Six more than the log holds, so runs 0 to 5 fall out and entry j is run j + 6: the first is
    // run 6, the last run 69.
    constexpr int kRuns = 70;
    for (int i = 0; i < kRuns; ++i) {
        // Every tenth run goes to the empty address, so acknowledged and unacknowledged entries
        // are mixed in the log.
        const bool answered = i % 10 != 0;
        Transfer(answered ? kLm78Read : kNobodyRead, static_cast<std::uint8_t>(i), kStartByteData);
    }
    Start(kLm78Read, 0x00, kStartByteData);  // ignored: INTR is still latched

    // The listener hears all 70, unanswered ones included, but not the ignored start.
    EXPECT_EQ(heard.size(), static_cast<std::size_t>(kRuns));
    const auto& log = board.RecentTransactions();
    ASSERT_EQ(log.size(), 64u);
    for (std::size_t j = 0; j < log.size(); ++j) {
        SCOPED_TRACE(j);
        const int i = static_cast<int>(j) + kRuns - 64;
        const bool answered = i % 10 != 0;
        EXPECT_EQ(log[j].command, i);
        EXPECT_EQ(log[j].address, answered ? kLm78Read : kNobodyRead);
        EXPECT_EQ(log[j].protocol, Protocol::kByteData);
        EXPECT_EQ(log[j].acknowledged, answered);
        EXPECT_EQ(log[j].statusLatched, answered ? kInterrupt : kDeviceError);
    }
    // Register 0x27 is the temperature; the NACKed transfer after it kept data 0.
    EXPECT_EQ(log[0x27 - 6].data0, 253);
    // 0x28 is 40, a multiple of ten and so unanswered: it shows the 253 left by run 39. Run 41 is
    // answered again and brings its own 0x00.
    EXPECT_EQ(log[0x28 - 6].data0, 253);
    EXPECT_EQ(log[0x29 - 6].data0, 0x00);

    // -0.5 is -1 plus a half: 0xFF in data 0 and the half-degree bit, 0x80, in data 1.
    board.SetLm75Temperature(-0.5);
    Transfer(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(heard.back().protocol, Protocol::kWordData);
    EXPECT_EQ(heard.back().data0, 0xFF);
    EXPECT_EQ(heard.back().data1, 0x80);
}

}  // namespace
