// SPDX-License-Identifier: MIT
// Finding the chips, once per run, as the window is first initialised. A
// chip that does not answer here is not tried again until the next run.
// The reads run on the bus, started before the window is built; the
// window's first exchange waits for them and sets its boxes and texts.

#include "io/ports.h"
#include "monitor/monitor_bus.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"

namespace {
constexpr UINT kPollPeriodMs = 3000;
constexpr int kDefaultSysLimitEntry = 5;  // "55"
constexpr int kDefaultCpuLimitEntry = 7;  // "65"
}  // namespace

DetectionReadings CMonitorDlg::DetectOnBus(int lm75Address) {
    DetectionReadings found;
    // Without a host the LM78 is not tried over ISA either.
    if (SmbProbe() != 1) return found;
    found.bHostAnswered = 1;
    // "ISA" is checked for this read, "SMB bus" as the window made it.
    found.nSysTemp = ReadLM78(LM78_REG_TEMP, {.nIsa = BST_CHECKED, .nSmb = BST_UNCHECKED});
    found.nCpuTemp = ReadLM75(LM75_REG_TEMP, lm75Address);
    return found;
}

std::function<DetectionReadings()> CMonitorDlg::StartupDetection() {
    const int lm75Address = g_state.nLM75Addr;
    return [lm75Address] { return DetectOnBus(lm75Address); };
}

void CMonitorDlg::DetectSensors() {
    if (g_state.bInitDone) return;

    // A main started the detection as soon as it had chosen the road; a
    // window opened without one starts it now.
    m_pBus = CMonitorBus::TakeWaiting();
    if (!m_pBus) {
        m_pOwnBus = std::make_unique<CMonitorBus>(kelvane::io::CurrentPortBackend(),
                                                  BusMode::Thread, StartupDetection());
        m_pBus = m_pOwnBus.get();
    }
    const DetectionReadings& found = m_pBus->Detection();

    m_bHostAnswered = found.bHostAnswered;
    if (!found.bHostAnswered) {
        // No host: neither chip was tried.
        g_state.bLM75Found = 0;
        g_state.bLM78Found = 0;
        m_strSysTemp = "N.A.";
        m_strCpuTemp = "N.A.";
    } else {
        // Each chip is found unless it gave no answer: one at 0 C or -1 C
        // is there. The LM78 is read over the ISA pair, as "ISA" says.
        m_btnIsa.SetCheck(BST_CHECKED);
        g_state.nSysTemp = found.nSysTemp;
        if (g_state.nSysTemp == CHIP_NO_ANSWER) {
            g_state.bLM78Found = 0;
            m_strSysTemp = "N.A.";
            m_btnIsa.SetCheck(BST_UNCHECKED);
            m_btnSmb78.SetCheck(BST_UNCHECKED);
        } else {
            // Found over ISA, read over the SMBus from here on.
            g_state.bLM78Found = 1;
            m_btnIsa.SetCheck(BST_UNCHECKED);
            m_btnSmb78.SetCheck(BST_CHECKED);
        }

        g_state.nCpuTemp = found.nCpuTemp;
        if (g_state.nCpuTemp == CHIP_NO_ANSWER) {
            g_state.bLM75Found = 0;
            m_strCpuTemp = "N.A.";
            m_btnSmb75.SetCheck(BST_UNCHECKED);
        } else {
            g_state.bLM75Found = 1;
            m_btnSmb75.SetCheck(BST_CHECKED);
        }
    }

    m_btnAlarm.SetCheck(BST_CHECKED);
    SetTimer(IDT_POLL, kPollPeriodMs, nullptr);
    m_ctlActivity.SetRange(0, kActivityLast, TRUE);
    m_ctlActivity.SetSelection(0, 0);
    m_cboSysLimit.GetLBText(kDefaultSysLimitEntry, m_strSysLimit);
    m_cboCpuLimit.GetLBText(kDefaultCpuLimitEntry, m_strCpuLimit);
    ApplySavedSettings();
    g_state.bInitDone = 1;
}
