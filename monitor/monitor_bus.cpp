// SPDX-License-Identifier: MIT
#include "monitor/monitor_bus.h"

#include <utility>

#include "monitor/monitoring_state.h"

namespace {
// Pairs a bus worker with the detection's readings and offers the bus to a window through one
// process-wide pointer. The constructor registers the bus and starts the detection, TakeWaiting
// hands the pointer out once, and later conversations go through Converse.
CMonitorBus* g_pWaitingBus = nullptr;
}

CMonitorBus::CMonitorBus(kelvane::io::PortBackend& ports, BusMode mode) : m_worker(mode) {
    g_pWaitingBus = this;
    // Copied here so that the lambda does not read g_state on the bus thread.
    const int lm75Address = g_state.nLM75Addr;
    m_worker.Start(ports,
                   [this, lm75Address] { m_detection = CMonitorDlg::DetectOnBus(lm75Address); });
}

CMonitorBus::~CMonitorBus() {
    // A bus made later may have taken the slot, and must keep it.
    if (g_pWaitingBus == this) g_pWaitingBus = nullptr;
    m_worker.Stop();
}

CMonitorBus* CMonitorBus::TakeWaiting() { return std::exchange(g_pWaitingBus, nullptr); }

const DetectionReadings& CMonitorBus::Detection() {
    m_worker.WaitIdle();
    return m_detection;
}

bool CMonitorBus::Converse(std::function<void()> conversation, CWnd& window, UINT message) {
    kelvane::io::PortBackend& ports = kelvane::io::CurrentPortBackend();
    if (m_worker.Mode() == BusMode::Inline) {
        if (!m_worker.Start(ports, std::move(conversation))) return false;
        window.SendMessage(message);
        return true;
    }
    // The lambda keeps the handle, not the CWnd, so the bus thread never uses the window object to
    // post.
    const HWND target = window.GetSafeHwnd();
    return m_worker.Start(ports, std::move(conversation),
                          [target, message] { PostMessage(target, message); });
}
