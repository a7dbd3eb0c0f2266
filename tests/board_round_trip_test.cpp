// SPDX-License-Identifier: MIT
// The chip readers against the simulated board: what a real board's
// registers would give for a temperature, and what failures read as.

#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"

namespace {

using kelvane::sim::board::Faults;
using kelvane::sim::board::SimulatedBoard;

class BoardRoundTrip : public ::testing::Test {
protected:
    BoardRoundTrip() { board.SetSleeps(false); }
    int ReadLm75() { return CMonitorDlg::ReadLM75(LM75_REG_TEMP, LM75_DEFAULT_ADDR); }

    SimulatedBoard board;
    kelvane::testing::MonitorSession harness{board};
};

TEST_F(BoardRoundTrip, Lm75GivesItsFirstByteRoundedDown) {
    const struct {
        double celsius;
        int reading;
    } cases[] = {{25, 25},  {25.5, 25}, {0, 0},     {-0.5, 255},
                 {-1, 255}, {-5, 251},  {125, 125}, {-55, 201}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.celsius);
        board.SetLm75Temperature(c.celsius);
        EXPECT_EQ(ReadLm75(), c.reading);
    }
}

// Below zero is two's complement on both paths; only -1 C, the all-ones
// byte an empty ISA pair floats at, is no answer there.
TEST_F(BoardRoundTrip, Lm78BelowZeroReadsAsTwosComplementOnBothPaths) {
    CMonitorDlg& dlg = harness.Open();
    const struct {
        double celsius;
        int overIsa, overSmbus;
    } cases[] = {{-3, 253, 253}, {-1, CHIP_NO_ANSWER, 255}, {0, 0, 0}, {-55, 201, 201}};
    for (const auto& c : cases) {
        board.SetLm78Temperature(c.celsius);
        for (const bool isa : {true, false}) {
            SCOPED_TRACE(std::to_string(c.celsius) + (isa ? " C over ISA" : " C over the SMBus"));
            dlg.m_btnIsa.SetCheck(isa);
            dlg.m_btnSmb78.SetCheck(!isa);
            EXPECT_EQ(CMonitorDlg::ReadLM78(LM78_REG_TEMP, dlg.Lm78BoxesNow()),
                      isa ? c.overIsa : c.overSmbus);
        }
    }
}

// Each way a read of the LM75 can go unanswered. Data 0 still holds the
// LM78's byte from the read before; the failure must not be reported with
// it, and the LM75 reads again once the fault is gone.
struct Lm75FailureCase {
    const char* name;
    void (*fail)(SimulatedBoard&);
};

void PrintTo(const Lm75FailureCase& c, std::ostream* out) { *out << c.name; }

const Lm75FailureCase kLm75Failures[] = {
    {"Lm75Absent", [](SimulatedBoard& b) { b.SetLm75Present(false); }},
    {"Lm75StopsAnswering", [](SimulatedBoard& b) { b.SetFaults({.lm75StopsAnswering = true}); }},
    {"ErrorBitStuck", [](SimulatedBoard& b) { b.SetFaults({.errorBitStuck = true}); }},
};

class Lm75Failure : public BoardRoundTrip, public ::testing::WithParamInterface<Lm75FailureCase> {};

TEST_P(Lm75Failure, ReadsAsNoAnswerNotTheStaleByteUntilCleared) {
    board.SetLm78Temperature(40);
    board.SetLm75Temperature(30);
    CMonitorDlg& dlg = harness.Open();
    dlg.m_btnIsa.SetCheck(BST_UNCHECKED);
    dlg.m_btnSmb78.SetCheck(BST_CHECKED);
    ASSERT_EQ(CMonitorDlg::ReadLM78(LM78_REG_TEMP, dlg.Lm78BoxesNow()), 40);

    GetParam().fail(board);
    EXPECT_EQ(ReadLm75(), CHIP_NO_ANSWER);

    board.SetLm75Present(true);
    board.SetFaults({});
    EXPECT_EQ(ReadLm75(), 30);
}

INSTANTIATE_TEST_SUITE_P(Ways, Lm75Failure, ::testing::ValuesIn(kLm75Failures),
                         [](const auto& info) { return std::string(info.param.name); });

// Every status read shows busy, so both waits run to their bound (each pass
// with its spin) before the read gives up. The clock runs 1024 times fast,
// so each spin is 32 iterations instead of 32,768; the steady clock stands
// still, so the pass count is the bound that ends each wait.
TEST_F(BoardRoundTrip, HostStuckBusyReadsAsNoAnswerAfterTheBoundedWaits) {
    board.SetLm75Temperature(30);
    Faults faults;
    faults.hostStuckBusy = true;
    board.SetFaults(faults);
    const kelvane::base::ScopedTimeCompression clock(1024);
    const kelvane::base::ScopedSteadyClock frozen([] { return kelvane::base::SteadyTime{}; });
    const std::uint64_t accesses = board.PortAccessCount();
    const std::uint64_t before = SmbSpinIterations();

    EXPECT_EQ(ReadLm75(), CHIP_NO_ANSWER);

    // Each wait: 65,536 status reads, each written back; besides them the
    // address, command, control and data 0.
    EXPECT_EQ(board.PortAccessCount() - accesses, 2u * 65536 * 2 + 4);
    EXPECT_EQ(SmbSpinIterations() - before, 2u * 65536 * 32);
}

}  // namespace
