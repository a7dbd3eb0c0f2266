// SPDX-License-Identifier: MIT
// Finding the chips as the window first initialises.

#include <gtest/gtest.h>

#include <QTest>
#include <optional>

#include "base/clock.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"
#include "testing/fake_ports.h"
#include "testing/monitor_session.h"

namespace {

using namespace kelvane::testing;

constexpr std::uint8_t kIdle = 0x00;
constexpr std::uint8_t kNoAcknowledge = SMB_STATUS_DEV_ERR;

struct Board {
    bool host;
    std::uint8_t lm78Isa;  // what the LM78's data port reads (0xFF: nothing there)
    // What data 0 holds after the LM75's read; none when the read is not
    // acknowledged.
    std::optional<std::uint8_t> lm75;
};

struct Outcome {
    int lm78Found, lm75Found;
    int isa, smb78, smb75;
    const char* sysText;
    const char* cpuText;
};

struct StartupCase {
    const char* name;
    friend void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.name; }
    Board board;
    Outcome outcome;
};

class StartupTest : public ::testing::TestWithParam<StartupCase> {
protected:
    void Arrange(const Board& b) {
        // The probe, the wait before the command, then the transfer's own
        // wait, which sees the failure if there is one.
        if (b.host && b.lm75) ports.Script(SMB_STATUS, {kIdle});
        if (b.host && !b.lm75) ports.Script(SMB_STATUS, {kIdle, kIdle, kNoAcknowledge, kIdle});
        ports.Script(LM78_DATA_PORT, {b.lm78Isa});
        ports.Script(SMB_DATA0, {b.lm75.value_or(45)});
    }
    FakePorts ports;
    MonitorSession harness{ports};
};

TEST_P(StartupTest, SetsFlagsBoxesAndTextsByWhatAnswers) {
    const StartupCase& c = GetParam();
    Arrange(c.board);
    CMonitorDlg& dlg = harness.Open();

    EXPECT_EQ(g_state.bInitDone, 1);
    EXPECT_EQ(g_state.bLM78Found, c.outcome.lm78Found);
    EXPECT_EQ(g_state.bLM75Found, c.outcome.lm75Found);
    EXPECT_EQ(harness.Check(IDC_LM78_ISA), c.outcome.isa);
    EXPECT_EQ(harness.Check(IDC_LM78_SMB), c.outcome.smb78);
    EXPECT_EQ(harness.Check(IDC_LM75_SMB), c.outcome.smb75);
    EXPECT_EQ(dlg.m_strSysTemp, c.outcome.sysText);
    EXPECT_EQ(dlg.m_strCpuTemp, c.outcome.cpuText);
    // The same in every row.
    EXPECT_EQ(harness.Check(IDC_ALARM), BST_CHECKED);
    EXPECT_EQ(dlg.m_strSysLimit, "55");
    EXPECT_EQ(dlg.m_strCpuLimit, "65");
    EXPECT_EQ(dlg.m_ctlActivity.GetRangeMin(), 0);
    EXPECT_EQ(dlg.m_ctlActivity.GetRangeMax(), 20);
    EXPECT_EQ(dlg.m_ctlActivity.GetPos(), 0);
    if (!c.board.host) {
        EXPECT_EQ(ports.Count(PortEvent::kWrite, LM78_INDEX_PORT), 0u);
        EXPECT_EQ(ports.Count(PortEvent::kRead, LM78_DATA_PORT), 0u);
        EXPECT_EQ(ports.Events().size(), 2u);  // the probe's read and sleep
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, StartupTest,
    ::testing::Values(
        StartupCase{"NoHost", {false, 40, 45}, {0, 0, 0, 0, 0, "N.A.", "N.A."}},
        StartupCase{"NeitherChip", {true, 0xFF, std::nullopt}, {0, 0, 0, 0, 0, "N.A.", "N.A."}},
        StartupCase{"Lm75Only", {true, 0xFF, 45}, {0, 1, 0, 0, 1, "N.A.", ""}},
        StartupCase{"Lm78Only", {true, 40, std::nullopt}, {1, 0, 0, 1, 0, "", "N.A."}},
        StartupCase{"BothChips", {true, 40, 45}, {1, 1, 0, 1, 1, "", ""}},
        // No answer is the transfer's outcome, or all ones on the ISA pair:
        // 0 C is a reading, and so is -1 C over the SMBus.
        StartupCase{"ZeroReadingsAreReadings", {true, 0, 0}, {1, 1, 0, 1, 1, "", ""}},
        StartupCase{"Lm75AtMinusOneIsFound", {true, 40, 0xFF}, {1, 1, 0, 1, 1, "", ""}}),
    [](const auto& info) { return info.param.name; });

TEST(Startup, Lm78FoundOverIsaIsReadOverTheSmbusOnTheFirstTick) {
    FakePorts ports;
    MonitorSession harness{ports};
    ports.Script(SMB_STATUS, {0x00});
    ports.Script(LM78_DATA_PORT, {40});
    ports.Script(SMB_DATA0, {45});
    harness.Open();
    ports.ClearEvents();

    harness.Tick();

    EXPECT_EQ(ports.Count(PortEvent::kWrite, LM78_INDEX_PORT), 0u);
    EXPECT_EQ(ports.Events().front(), Write(SMB_ADDRESS, LM78_SMB_READ_ADDR));
}

TEST(Startup, RunsOnceAndShowsItsTextsOnlyFromTheFirstRefresh) {
    FakePorts ports;
    MonitorSession harness{ports};
    harness.Open();

    // The texts were set after the first exchange had filled the controls.
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "");
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "");

    ports.ClearEvents();
    harness.dlg().UpdateData(FALSE);
    harness.dlg().UpdateData(TRUE);
    EXPECT_TRUE(ports.Events().empty()) << "a later exchange probed or read again";

    harness.Tick();
    EXPECT_EQ(harness.ControlText(IDC_SYS_TEMP), "N.A.");
    EXPECT_EQ(harness.ControlText(IDC_CPU_TEMP), "N.A.");
    EXPECT_EQ(harness.ControlText(IDC_SYS_LIMIT), "55");
    EXPECT_EQ(harness.ControlText(IDC_CPU_LIMIT), "65");
}

// The timer the detection starts drives the poll: with the clock
// compressed a thousandfold, 3000 ms ticks arrive every 3 ms.
TEST(Startup, StartsThePollTimer) {
    FakePorts ports;
    MonitorSession harness{ports};
    const kelvane::base::ScopedTimeCompression clock(1000);
    CMonitorDlg& dlg = harness.Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.m_ctlActivity.GetPos() >= 3; }, 5000));
}

}  // namespace
