// SPDX-License-Identifier: MIT
// The chip readers' choice of path, and the port traffic of every read the
// monitor makes, against scripted ports, each read run as the monitor runs
// it: on the bus thread (with --bus=thread) or inline.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "monitor/monitor_dlg.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"
#include "testing/fake_ports.h"
#include "testing/monitor_session.h"

namespace {

using namespace kelvane::testing;

// The expected port sequences, named once; an SMBus read in three lines:
// the address and the first wait, the command and the start, the closing
// wait and data 0. The scripted board behind them: data 0 holds 41, the
// LM78's ISA data port reads 0x2A, and the host's status runs as each case
// says: idle, then a completion bit latched during the transfer (kLatches),
// or idle throughout (kIdle).
// clang-format off
const std::vector<PortEvent> kLm78SmbusSeq{
    Write(SMB_ADDRESS, 0x5B), Slept(10), Read(SMB_STATUS, 0x00),
    Write(SMB_COMMAND, 0x27), Slept(100), Write(SMB_CONTROL, 0x48), Slept(100),
    Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02), Read(SMB_STATUS, 0x00), Read(SMB_DATA0, 41)};
const std::vector<PortEvent> kLm75SmbusSeq{
    Write(SMB_ADDRESS, 0x99), Slept(10), Read(SMB_STATUS, 0x00),
    Write(SMB_COMMAND, 0x00), Slept(100), Write(SMB_CONTROL, 0x4C), Slept(100),
    Read(SMB_STATUS, 0x00), Read(SMB_DATA0, 41)};
// clang-format on
const std::vector<PortEvent> kLm78IsaSeq{Write(LM78_INDEX_PORT, 0x27), Read(LM78_DATA_PORT, 0x2A)};
const std::vector<PortEvent> kNoTraffic{};
const std::vector<std::uint8_t> kLatches{0x00, 0x02, 0x00};
const std::vector<std::uint8_t> kIdle{0x00};

class ChipReaders : public ::testing::Test {
protected:
    void SetUp() override {
        harness.Open();  // no host answers: the boxes start unchecked
        ports.ClearEvents();
        ports.Script(LM78_DATA_PORT, {0x2A});
        ports.Script(SMB_STATUS, kLatches);
        ports.Script(SMB_DATA0, {41});
    }
    void SetBoxes(bool isa, bool smb) {
        harness.dlg().m_btnIsa.SetCheck(isa);
        harness.dlg().m_btnSmb78.SetCheck(smb);
    }

    FakePorts ports;
    MonitorSession harness{ports};
};

struct SequenceCase {
    const char* name;
    friend void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
    bool isa, smb;  // the LM78's interface boxes
    const std::vector<std::uint8_t>& statuses;
    std::function<int(const Lm78Boxes&)> read;
    int reading;
    const std::vector<PortEvent>& sequence;
    std::uint32_t sleptMs;
};

class ReadSequence : public ChipReaders, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ReadSequence, TouchesThePortsInOrder) {
    const SequenceCase& c = GetParam();
    SetBoxes(c.isa, c.smb);
    ports.Script(SMB_STATUS, c.statuses);

    const Lm78Boxes boxes = harness.dlg().Lm78BoxesNow();
    EXPECT_EQ(OnBus(ports, [&] { return c.read(boxes); }), c.reading);

    EXPECT_EQ(ports.Events(), c.sequence);
    EXPECT_EQ(ports.SleptMilliseconds(), c.sleptMs);
}

int SmbReadLm78(const Lm78Boxes&) { return SmbRead({0x5B, 0x27, SMB_CTL_BYTE_DATA}); }
int ReadLm78(const Lm78Boxes& boxes) { return CMonitorDlg::ReadLM78(LM78_REG_TEMP, boxes); }
int ReadLm75(const Lm78Boxes&) { return CMonitorDlg::ReadLM75(0, 0x98); }

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadSequence,
    ::testing::Values(
        SequenceCase{"ByteDataSmbRead", false, false, kLatches, SmbReadLm78, 41, kLm78SmbusSeq,
                     210},
        SequenceCase{"Lm78OverTheSmbus", false, true, kLatches, ReadLm78, 41, kLm78SmbusSeq, 210},
        SequenceCase{"Lm78OverIsa", true, false, kLatches, ReadLm78, 0x2A, kLm78IsaSeq, 0},
        // "ISA" is asked first.
        SequenceCase{"Lm78OverIsaWithBothChecked", true, true, kLatches, ReadLm78, 0x2A,
                     kLm78IsaSeq, 0},
        SequenceCase{"Lm78WithNeitherBoxReadsNothing", false, false, kLatches, ReadLm78, 0,
                     kNoTraffic, 0},
        // Word data at the read address; data 0 only, offset 6 never read.
        SequenceCase{"Lm75WordData", false, false, kIdle, ReadLm75, 41, kLm75SmbusSeq, 210}),
    [](const auto& info) { return info.param.name; });

// An ISA pair with nothing behind it floats at 0xFF, and -1 C is no reading
// a board's system sensor gives: no answer there. Over the SMBus the
// transfer tells, so a completed 0xFF is -1 C.
TEST_F(ChipReaders, AllOnesIsNoAnswerOnTheIsaPairOnly) {
    const struct {
        bool isa;
        std::uint8_t byte;
        int reading;
    } cases[] = {{true, 0x00, 0},  {true, 0xFE, 0xFE},  {true, 0xFF, CHIP_NO_ANSWER},
                 {false, 0x00, 0}, {false, 0xFF, 0xFF}, {false, 0x80, 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.isa ? "ISA " : "SMBus ") + std::to_string(c.byte));
        SetBoxes(c.isa, !c.isa);
        ports.Script(LM78_DATA_PORT, {c.byte});
        ports.Script(SMB_DATA0, {c.byte});
        ports.Script(SMB_STATUS, kLatches);
        const Lm78Boxes boxes = harness.dlg().Lm78BoxesNow();
        EXPECT_EQ(OnBus(ports, [&] { return CMonitorDlg::ReadLM78(LM78_REG_TEMP, boxes); }),
                  c.reading);
    }
}

TEST_F(ChipReaders, BoxesAreAskedAtEveryRead) {
    const auto readAsTheyStand = [this] {
        const Lm78Boxes boxes = harness.dlg().Lm78BoxesNow();
        RunOnBus(ports, [&] { CMonitorDlg::ReadLM78(LM78_REG_TEMP, boxes); });
    };
    SetBoxes(true, false);
    readAsTheyStand();
    SetBoxes(false, true);
    ports.ClearEvents();
    readAsTheyStand();
    EXPECT_EQ(ports.Events().front(), Write(SMB_ADDRESS, 0x5B));
    EXPECT_EQ(ports.Count(PortEvent::kWrite, LM78_INDEX_PORT), 0u);
}

}  // namespace
