// SPDX-License-Identifier: MIT
// Each poll that comes back goes into the monitor's history as it comes:
// a reading without an answer is a gap (never 0), each limit as it stood,
// whether each reading was above it, and where each reading comes from.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_dlg.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"

namespace {

using kelvane::history::Sample;
using kelvane::history::Sources;
using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::MonitorSession;

// The board, under the names a road gives its sources.
class NamedBoard : public kelvane::io::PortBackend {
public:
    explicit NamedBoard(SimulatedBoard& board) : board_(board) {}
    std::uint8_t ReadPortByte(std::uint16_t port) override { return board_.ReadPortByte(port); }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        board_.WritePortByte(port, value);
    }
    void Sleep(std::uint32_t milliseconds) override { board_.Sleep(milliseconds); }
    std::string SourceName(kelvane::io::Chip chip) const override {
        return chip == kelvane::io::Chip::kLm78 ? "it87-isa-0290/temp1" : "coretemp-isa-0000/temp1";
    }

private:
    SimulatedBoard& board_;
};

class PollHistoryTest : public ::testing::Test {
protected:
    PollHistoryTest() { board.SetSleeps(false); }

    const kelvane::history::Ring& Ring() { return harness.dlg().m_history.Samples(); }
    std::vector<std::optional<int>> Readings(bool system) {
        std::vector<std::optional<int>> readings;
        for (std::size_t i = 0; i < Ring().Size(); ++i) {
            readings.push_back(system ? Ring()[i].system.celsius : Ring()[i].cpu.celsius);
        }
        return readings;
    }

    SimulatedBoard board;
    NamedBoard named{board};
    MonitorSession harness{named};
};

TEST_F(PollHistoryTest, EachPollIsOneSampleWithItsLimitsAndSources) {
    board.SetLm78Temperature(41);
    board.SetLm75Temperature(52);
    CMonitorDlg& dlg = harness.Open(MonitorSession::Ticks::kOnlyTick);
    EXPECT_TRUE(Ring().Empty()) << "a sample before any poll";
    std::vector<std::string> told;
    dlg.m_history.AddObserver([&](const Sample& sample, const Sources& sources) {
        told.push_back(std::to_string(*sample.system.celsius) + " " + sources.system + " " +
                       sources.cpu);
    });
    for (int tick = 0; tick < 3; ++tick) harness.Tick();
    ASSERT_EQ(Ring().Size(), 3u);
    EXPECT_EQ(Readings(true), (std::vector<std::optional<int>>{41, 41, 41}));
    EXPECT_EQ(Readings(false), (std::vector<std::optional<int>>{52, 52, 52}));
    EXPECT_EQ(Ring().Newest().system.limit, 55);
    EXPECT_EQ(Ring().Newest().cpu.limit, 65);
    EXPECT_EQ(told, std::vector<std::string>(3, "41 it87-isa-0290/temp1 coretemp-isa-0000/temp1"));
    for (std::size_t i = 1; i < Ring().Size(); ++i) EXPECT_LE(Ring()[i - 1].time, Ring()[i].time);
}

// A chip missing since start, one that stops answering and comes back: gaps
// exactly where no answer came. 0 and below zero are readings.
TEST_F(PollHistoryTest, NoAnswerIsAGapAndZeroIsAReading) {
    board.SetLm75Present(false);
    board.SetLm78Temperature(0);
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    harness.Tick();
    board.SetLm78SmbusPresent(false);
    harness.Tick();
    board.SetLm78SmbusPresent(true);
    board.SetLm78Temperature(-3);
    harness.Tick();
    EXPECT_EQ(Readings(true), (std::vector<std::optional<int>>{0, std::nullopt, -3}));
    EXPECT_EQ(Readings(false),
              (std::vector<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt}));
    // A gap is above no limit.
    for (std::size_t i = 0; i < Ring().Size(); ++i) EXPECT_FALSE(Ring()[i].cpu.over);
}

// Above the limit is a fact of the reading, whatever the alarm does with it;
// a new limit counts from the poll after it.
TEST_F(PollHistoryTest, OverFlagFollowsTheLimitAsItStood) {
    board.SetLm78Temperature(60);
    board.SetLm75Temperature(40);
    CMonitorDlg& dlg = harness.Open(MonitorSession::Ticks::kOnlyTick);
    dlg.m_btnAlarm.SetCheck(BST_UNCHECKED);
    harness.Tick();
    harness.DropList(kelvane::testing::Sensor::kSystem);
    harness.ChooseFromList(kelvane::testing::Sensor::kSystem, 6);  // 60
    harness.Tick();
    ASSERT_EQ(Ring().Size(), 2u);
    EXPECT_TRUE(Ring()[0].system.over);
    EXPECT_EQ(Ring()[0].system.limit, 55);
    EXPECT_FALSE(Ring()[1].system.over) << "equal to the limit is not above it";
    EXPECT_EQ(Ring()[1].system.limit, 60);
    EXPECT_FALSE(Ring()[0].cpu.over);
}

// The poll that opens a warning box is kept before the box: the polls that
// come back under the box follow it, in the order they came.
TEST_F(PollHistoryTest, PollsUnderAWarningBoxFollowThePollThatOpenedIt) {
    board.SetLm78Temperature(60);
    board.SetLm75Temperature(40);
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    int under = 0;
    harness.whileBoxUp = [&](kelvane::testing::Sensor) {
        if (under++ > 0) return;
        board.SetLm78Temperature(61);
        harness.Tick();
        board.SetLm78Temperature(62);
        harness.Tick();
    };
    harness.Tick();
    EXPECT_EQ(Readings(true), (std::vector<std::optional<int>>{60, 61, 62}));
}

}  // namespace
