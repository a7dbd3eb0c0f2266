// SPDX-License-Identifier: MIT
#include "monitor/monitor_bus.h"

#include <utility>

namespace {
CMonitorBus* g_pWaitingBus = nullptr;
}

CMonitorBus::CMonitorBus(kelvane::io::PortBackend& ports, BusMode mode, DetectionRun detection)
    : m_worker(mode) {
    // Set before the worker starts; a bus made later replaces one still waiting.
    g_pWaitingBus = this;
    m_worker.Start(ports, [this, detection = std::move(detection)] { m_detection = detection(); });
}

CMonitorBus::~CMonitorBus() {
    // A later bus may have taken this one's place, and its registration must stay.
    if (g_pWaitingBus == this) g_pWaitingBus = nullptr;
    // m_detection is declared after m_worker and so destroyed first; the detection that writes it
    // must have ended by then.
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
    // The handle is taken here, so the bus thread does not touch the CWnd object.
    const HWND target = window.GetSafeHwnd();
    return m_worker.Start(ports, std::move(conversation),
                          [target, message] { PostMessage(target, message); });
}
