// SPDX-License-Identifier: MIT
// Turning a sensor chip's register into a byte: the LM78 over the path the
// interface boxes select (as they stood when the read was asked for), the
// LM75 always over the SMBus. Both run on the bus and touch no window.

#include "io/ports.h"
#include "monitor/monitor_dlg.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"

// The readers pass the SMBus read's "no answer" on as their own.
static_assert(SMB_NO_ANSWER == CHIP_NO_ANSWER);

int CMonitorDlg::ReadLM78(int reg, const Lm78Boxes& boxes) {
    const auto registerNumber = static_cast<std::uint8_t>(reg);
    if (boxes.nIsa == BST_CHECKED) {
        WritePortByte(LM78_INDEX_PORT, registerNumber);
        const std::uint8_t data = ReadPortByte(LM78_DATA_PORT);
        return data == LM78_ISA_NO_ANSWER ? CHIP_NO_ANSWER : data;
    }
    if (boxes.nSmb == BST_CHECKED) {
        return SmbRead({.readAddress = LM78_SMB_READ_ADDR,
                        .command = registerNumber,
                        .control = SMB_CTL_BYTE_DATA});
    }
    return 0;
}

Lm78Boxes CMonitorDlg::Lm78BoxesNow() { return {m_btnIsa.GetCheck(), m_btnSmb78.GetCheck()}; }

int CMonitorDlg::ReadLM75(int reg, int address) {
    const auto readAddress = static_cast<std::uint8_t>((address & 0xFF) + 1);
    return SmbRead({.readAddress = readAddress,
                    .command = static_cast<std::uint8_t>(reg),
                    .control = SMB_CTL_WORD_DATA});
}
