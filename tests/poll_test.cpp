// SPDX-License-Identifier: MIT
// The poll and the over-temperature alarm, tick by tick on the simulated
// board. Warning boxes are recorded; their "user" answers at once unless a
// test says otherwise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::MonitorSession;

constexpr const char* kSysHot = "The system is overheating!";
constexpr const char* kCpuHot = "The CPU is overheating!";

class PollTest : public ::testing::Test {
protected:
    PollTest() { board.SetSleeps(false); }
    // Both chips answer; the system limit is 55, the CPU limit 65.
    CMonitorDlg& OpenWithBoth(double sys = 40, double cpu = 40) {
        board.SetLm78Temperature(sys);
        board.SetLm75Temperature(cpu);
        return harness.Open();
    }
    CMonitorDlg& OpenSystemOnly(double sys = 40) {
        board.SetLm75Present(false);
        board.SetLm78Temperature(sys);
        return harness.Open();
    }
    void SetAlarm(bool on) { harness.dlg().m_btnAlarm.SetCheck(on); }

    SimulatedBoard board;
    MonitorSession harness{board};
};

// One tick of the system sensor: the temperature, the "Alarm" box, and
// what the tick must do.
struct Step {
    double celsius;
    bool alarm;
    bool beeps;
    bool opensBox;
    int snoozeAfter;
};

struct AlarmCase {
    const char* name;
    friend void PrintTo(const AlarmCase& c, std::ostream* out) { *out << c.name; }
    std::vector<Step> steps;
};

std::vector<Step> Hot(int ticks, int firstSnooze) {  // above 55, alarm on, no box
    std::vector<Step> steps;
    for (int i = 0; i < ticks; ++i) steps.push_back({60, true, true, false, firstSnooze + i});
    return steps;
}

std::vector<Step> Concat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class AlarmStateMachine : public PollTest, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(AlarmStateMachine, FollowsTheTicks) {
    OpenSystemOnly();
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("tick " + std::to_string(i + 1));
        board.SetLm78Temperature(s.celsius);
        SetAlarm(s.alarm);
        const int beeps = harness.beeps;
        const std::size_t boxes = harness.boxes.size();

        harness.Tick();

        EXPECT_EQ(harness.beeps - beeps, s.beeps ? 1 : 0);
        EXPECT_EQ(harness.boxes.size() - boxes, s.opensBox ? 1u : 0u);
        EXPECT_EQ(g_state.nSysSnooze, s.snoozeAfter);
        EXPECT_EQ(g_state.bSysBoxUp, 0);
    }
}

const Step kOpens{60, true, true, true, 1};  // beeps, box opens and is acknowledged
const Step kAtLimit{55, true, false, false, 0};

INSTANTIATE_TEST_SUITE_P(
    Sequences, AlarmStateMachine,
    ::testing::Values(
        AlarmCase{"EqualToTheLimitIsNotAbove", {kAtLimit, kAtLimit}},
        AlarmCase{"BoxReturnsOnThe19thTickAfterAcknowledgement",
                  Concat({{kOpens}, Hot(18, 2), {kOpens}})},
        AlarmCase{"OneCoolTickReopensAtOnce", Concat({{kOpens}, Hot(5, 2), {kAtLimit}, {kOpens}})},
        AlarmCase{"AlarmOffNeitherBeepsNorCounts",
                  Concat({{kOpens},
                          Hot(3, 2),
                          {{60, false, false, false, 4}, {60, false, false, false, 4}},
                          Hot(2, 5)})},
        AlarmCase{"AlarmOffWhileQuietOpensNothing",
                  {{70, false, false, false, 0}, {70, true, true, true, 1}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(PollTest, EmptyLimitTextChangesNothing) {
    CMonitorDlg& dlg = OpenSystemOnly(90);
    dlg.m_strSysLimit.Empty();
    g_state.nSysSnooze = 7;
    harness.Tick();
    EXPECT_EQ(harness.beeps, 0);
    EXPECT_TRUE(harness.boxes.empty());
    EXPECT_EQ(g_state.nSysSnooze, 7);
    EXPECT_EQ(dlg.m_strSysTemp, "     90");
}

TEST_F(PollTest, TicksInsideAnOpenBoxBeepAndRefreshButOpenNoSecondBox) {
    OpenSystemOnly(60);
    std::vector<std::string> shownWhileUp;
    harness.onBox = [&](const char*) {
        for (const double t : {61.0, 62.0, 63.0}) {
            board.SetLm78Temperature(t);
            harness.Tick();
            shownWhileUp.push_back(harness.ControlText(IDC_SYS_TEMP).str());
            EXPECT_EQ(g_state.bSysBoxUp, 1);
            EXPECT_EQ(g_state.nSysSnooze, 0);
        }
        return IDOK;
    };

    harness.Tick();

    EXPECT_EQ(harness.boxes, std::vector<std::string>{kSysHot});
    EXPECT_EQ(harness.beeps, 4);
    EXPECT_EQ(shownWhileUp, (std::vector<std::string>{"     61", "     62", "     63"}));
    EXPECT_EQ(g_state.bSysBoxUp, 0);
    EXPECT_EQ(g_state.nSysSnooze, 1);  // the count starts at the acknowledgement
}

TEST_F(PollTest, BothHotOpensTheSystemBoxThenTheCpuBoxInsideIt) {
    OpenWithBoth(60, 70);
    int depth = 0;
    std::vector<std::pair<std::string, int>> opened;  // text, boxes up with it
    harness.onBox = [&](const char* text) {
        opened.emplace_back(text, ++depth);
        if (opened.size() == 1) {
            EXPECT_EQ(g_state.bCpuBoxUp, 0) << "the CPU box opened on the same tick";
            harness.Tick();  // the next tick arrives while the system box is up
        }
        --depth;
        return IDOK;
    };

    harness.Tick();

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(std::string(kSysHot), 1));
    EXPECT_EQ(opened[1], std::make_pair(std::string(kCpuHot), 2));
    EXPECT_EQ(g_state.nSysSnooze, 1);
    // The CPU box was acknowledged inside the nested tick; the outer tick's
    // CPU branch then counted once more.
    EXPECT_EQ(g_state.nCpuSnooze, 2);
}

TEST_F(PollTest, BoxThatDoesNotReturnOkStaysUpForTheRun) {
    OpenSystemOnly(60);
    harness.onBox = [](const char*) { return 0; };
    for (int i = 0; i < 25; ++i) harness.Tick();
    EXPECT_EQ(harness.boxes.size(), 1u);
    EXPECT_EQ(harness.beeps, 25);
    EXPECT_EQ(g_state.bSysBoxUp, 1);
}

// A found chip that gives no answer on a tick shows "N.A." there and takes
// no part in the alarm: no beep, no box, and its repeat count stands, so
// that a box acknowledged before does not come back early. Its next answer
// shows at the next tick, and the alarm goes on from where it stood.
TEST_F(PollTest, NoAnswerFromAFoundChipShowsNAAndTakesNoPartInTheAlarm) {
    OpenSystemOnly(60);
    harness.Tick();  // above 55: beeps, the box opens and is acknowledged
    ASSERT_EQ(harness.boxes, std::vector<std::string>{kSysHot});
    harness.Tick();
    ASSERT_EQ(g_state.nSysSnooze, 2);

    board.SetLm78SmbusPresent(false);  // its reads are not acknowledged
    for (int i = 0; i < 3; ++i) harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "N.A.");
    EXPECT_EQ(g_state.nSysTemp, CHIP_NO_ANSWER);
    EXPECT_EQ(harness.beeps, 2);
    EXPECT_EQ(harness.boxes.size(), 1u);
    EXPECT_EQ(g_state.nSysSnooze, 2);
    EXPECT_EQ(g_state.bLM78Found, 1) << "it stays a chip that answered at start";

    board.SetLm78SmbusPresent(true);
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "     60");
    EXPECT_EQ(harness.beeps, 3);
    EXPECT_EQ(g_state.nSysSnooze, 3);
}

// Which byte is no answer depends on the path: the ISA pair reads all ones
// with nothing behind it, while over the SMBus the transfer tells and a
// completed 255 is -1 C.
TEST_F(PollTest, AllOnesIsNoAnswerOverIsaAndMinusOneOverTheSmbus) {
    CMonitorDlg& dlg = OpenWithBoth(20, 20);
    board.SetLm78Temperature(-1);
    board.SetLm75Temperature(-0.5);
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "     -1");
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "     -1");
    EXPECT_EQ(g_state.nSysTemp, 255);

    dlg.m_btnIsa.SetCheck(BST_CHECKED);
    dlg.m_btnSmb78.SetCheck(BST_UNCHECKED);
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "N.A.");
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "     -1");
    EXPECT_EQ(harness.beeps, 0);
}

TEST_F(PollTest, BelowZeroShowsSignedAndNeverAlarms) {
    CMonitorDlg& dlg = OpenWithBoth(20, 20);
    board.SetLm78Temperature(-3);
    board.SetLm75Temperature(-40);
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "     -3");
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "    -40");
    EXPECT_EQ(g_state.nSysTemp, 253);  // the stored reading stays the raw byte
    EXPECT_EQ(harness.beeps, 0);
    EXPECT_TRUE(harness.boxes.empty());
    EXPECT_EQ(dlg.m_strSysTemp, "     -3");
}

TEST_F(PollTest, MissingChipRefreshesOnceWhateverTheListsSay) {
    board.SetHostPresent(false);
    CMonitorDlg& dlg = harness.Open();
    g_state.bSysListOpen = 1;
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "N.A.");
    EXPECT_EQ(g_state.bSysAbsentShown, 1);
    EXPECT_EQ(g_state.bCpuAbsentShown, 1);

    // Nothing refreshes the window again: a changed member stays unshown.
    g_state.bSysListOpen = 0;
    dlg.m_strSysTemp = "changed";
    for (int i = 0; i < 3; ++i) harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "N.A.");
}

TEST_F(PollTest, PresentChipIsShownEveryTickBesideAMissingOne) {
    OpenSystemOnly(41);
    for (const double t : {41.0, 42.0, 43.0}) {
        board.SetLm78Temperature(t);
        harness.Tick();
        EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP).str(), "     " + std::to_string(int(t)));
    }
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "N.A.");
}

TEST_F(PollTest, OpenListFreezesTheDisplayWhileTheAlarmGoesOn) {
    CMonitorDlg& dlg = OpenWithBoth(40, 40);
    harness.Tick();
    ASSERT_EQ(harness.ControlText(IDC_CPU_TEMP), "     40");

    g_state.bCpuListOpen = 1;  // dropped down, still open
    board.SetLm75Temperature(80);
    harness.Tick();
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "     40");
    EXPECT_EQ(dlg.m_strCpuTemp, "     80");
    EXPECT_EQ(harness.beeps, 2);
    EXPECT_EQ(harness.boxes, std::vector<std::string>{kCpuHot});

    g_state.bCpuListOpen = 0;
    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "     80");
}

TEST_F(PollTest, ActivityIndicatorWalksToTwentyThenWraps) {
    CMonitorDlg& dlg = OpenSystemOnly();
    std::vector<int> positions;
    for (int i = 0; i < 22; ++i) {
        harness.Tick();
        positions.push_back(dlg.m_ctlActivity.GetPos());
    }
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back(i);
    expected.insert(expected.end(), {0, 1});
    EXPECT_EQ(positions, expected);

    dlg.m_ctlActivity.SetPos(7);  // where the user dragged it
    harness.Tick();
    EXPECT_EQ(dlg.m_ctlActivity.GetPos(), 8);
}

TEST_F(PollTest, OtherTimerIdsChangeNothing) {
    CMonitorDlg& dlg = OpenSystemOnly(60);
    const std::uint64_t accesses = board.PortAccessCount();
    harness.Tick(2);
    EXPECT_EQ(board.PortAccessCount(), accesses);
    EXPECT_EQ(dlg.m_ctlActivity.GetPos(), 0);
    EXPECT_EQ(harness.beeps, 0);
    EXPECT_EQ(dlg.m_strSysTemp, "");
}

}  // namespace
