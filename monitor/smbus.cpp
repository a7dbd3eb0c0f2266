// The conversation with the SMBus host: a presence probe, the wait for an
// idle host, and the read transaction. Paced by fixed sleeps, not by the
// controller's completion.

#include "monitor/monitor_dlg.h"
#include "monitor/smbus_registers.h"
#include "platform/ports/ports.h"

namespace {

volatile std::uint64_t g_spinIterations = 0;

// SmbWaitIdle, also telling which status bits it saw on the way.
bool WaitIdleSeeing(std::uint8_t& seen) {
    for (std::uint32_t pass = 0; pass < SMB_WAIT_POLLS; ++pass) {
        const std::uint8_t status = ReadPortByte(SMB_STATUS);
        if (status == 0x00) return true;
        seen |= status;
        if (status & SMB_STATUS_BUSY) CMonitorDlg::SmbSpinDelay();
        // Writing back what was read clears exactly the latched bits.
        WritePortByte(SMB_STATUS, status);
    }
    return false;
}

}  // namespace

std::uint64_t SmbSpinIterations() { return g_spinIterations; }

int CMonitorDlg::SmbProbe() {
    const std::uint8_t status = ReadPortByte(SMB_STATUS);
    Sleep(100);
    return status == SMB_ABSENT_STATUS ? 0 : 1;
}

bool CMonitorDlg::SmbWaitIdle() {
    std::uint8_t seen = 0;
    return WaitIdleSeeing(seen);
}

void CMonitorDlg::SmbSpinDelay() {
    // Each pass is a volatile read and write, which the compiler must keep.
    for (std::uint32_t i = 0; i < SMB_SPIN_LOOPS; ++i) g_spinIterations = g_spinIterations + 1;
}

int CMonitorDlg::SmbRead(std::uint8_t readAddress, std::uint8_t command, std::uint8_t control) {
    WritePortByte(SMB_ADDRESS, readAddress);
    Sleep(10);
    SmbWaitIdle();
    WritePortByte(SMB_COMMAND, command);
    Sleep(100);
    WritePortByte(SMB_CONTROL, control);
    Sleep(100);
    // Bits this wait sees belong to our transfer (the first wait cleared
    // any earlier ones).
    std::uint8_t seen = 0;
    const bool idle = WaitIdleSeeing(seen);
    const std::uint8_t data = ReadPortByte(SMB_DATA0);
    // After a failed transfer data 0 still holds an earlier byte, perhaps
    // the other chip's reading: report no answer instead.
    if (!idle || (seen & SMB_STATUS_FAILURES)) return SMB_NO_ANSWER;
    return data;
}
