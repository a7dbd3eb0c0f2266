// The chip readers' choice of path, against scripted ports.

#include <gtest/gtest.h>

#include "monitor/monitor_dlg.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"
#include "support/fake_ports.h"
#include "support/monitor_harness.h"

namespace {

using namespace kelvane::testing;

class ReadLM78Test : public ::testing::Test {
protected:
    void SetUp() override {
        harness.Open();  // no host answers: the boxes start unchecked
        ports.ClearEvents();
        ports.Script(LM78_DATA_PORT, {0x2A});
        ports.Script(SMB_STATUS, {0x00});
        ports.Script(SMB_DATA0, {0x33});
    }
    void SetBoxes(bool isa, bool smb) {
        harness.dlg().m_btnIsa.SetCheck(isa);
        harness.dlg().m_btnSmb78.SetCheck(smb);
    }

    FakePorts ports;
    MonitorHarness harness{ports};
};

TEST_F(ReadLM78Test, IsaPathIsOneIndexWriteThenOneDataRead) {
    for (const bool smbToo : {false, true}) {
        SCOPED_TRACE(smbToo ? "both boxes checked" : "ISA only");
        ports.ClearEvents();
        SetBoxes(true, smbToo);
        EXPECT_EQ(harness.dlg().ReadLM78(LM78_REG_TEMP), 0x2A);
        EXPECT_EQ(ports.Events(),
                  (std::vector{Write(LM78_INDEX_PORT, 0x27), Read(LM78_DATA_PORT, 0x2A)}));
    }
}

TEST_F(ReadLM78Test, SmbusPathIsAByteDataReadAtTheLm78) {
    SetBoxes(false, true);
    EXPECT_EQ(harness.dlg().ReadLM78(LM78_REG_TEMP), 0x33);
    const auto& events = ports.Events();
    EXPECT_EQ(events.front(), Write(SMB_ADDRESS, 0x5B));
    EXPECT_NE(std::find(events.begin(), events.end(), Write(SMB_COMMAND, 0x27)), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), Write(SMB_CONTROL, 0x48)), events.end());
    EXPECT_EQ(ports.Count(PortEvent::kWrite, LM78_INDEX_PORT), 0u);
}

TEST_F(ReadLM78Test, NeitherBoxReadsNothing) {
    SetBoxes(false, false);
    EXPECT_EQ(harness.dlg().ReadLM78(LM78_REG_TEMP), 0);
    EXPECT_TRUE(ports.Events().empty());
}

TEST_F(ReadLM78Test, BoxesAreAskedAtEveryRead) {
    SetBoxes(true, false);
    harness.dlg().ReadLM78(LM78_REG_TEMP);
    SetBoxes(false, true);
    ports.ClearEvents();
    harness.dlg().ReadLM78(LM78_REG_TEMP);
    EXPECT_EQ(ports.Events().front(), Write(SMB_ADDRESS, 0x5B));
    EXPECT_EQ(ports.Count(PortEvent::kWrite, LM78_INDEX_PORT), 0u);
}

}  // namespace
