// SPDX-License-Identifier: MIT
#pragma once
// The monitor's bus: a bus worker (bus_worker.h) with the start-up
// detection started on it the moment the bus is made. The mains make one
// as soon as the road is chosen, so that the detection's sleeps pass while
// the toolkit starts and the window is built; the window takes it as it
// initialises and waits there for the detection's readings. A window that
// finds none waiting (one a test or the fuzzer opens) makes its own.

#include <functional>
#include <memory>

#include "io/ports.h"
#include "monitor/bus_conversations.h"
#include "monitor/bus_worker.h"
#include "winfw/framework.h"

class CMonitorBus {
public:
    // The detection as the window runs it (CMonitorDlg::StartupDetection).
    using DetectionRun = std::function<DetectionReadings()>;

    // Starts `detection` on `ports`, which must outlive the bus; inline, it
    // has run when this returns. Until a window takes it, this is the bus
    // the next monitor window uses.
    CMonitorBus(kelvane::io::PortBackend& ports, BusMode mode, DetectionRun detection);
    ~CMonitorBus();
    CMonitorBus(const CMonitorBus&) = delete;
    CMonitorBus& operator=(const CMonitorBus&) = delete;

    // The bus made last that no window has taken yet; nullptr if none. The
    // caller takes it (the bus stays its maker's to destroy).
    static CMonitorBus* TakeWaiting();

    BusMode Mode() const { return m_worker.Mode(); }

    // What the detection read, once it has ended: waits for it.
    const DetectionReadings& Detection();

    // Runs `conversation` on the bus, its port accesses going to the ports
    // the process uses now; once it has ended, `window` gets `message`:
    // posted to it from the bus thread, or (inline) sent to it before this
    // returns. False while a conversation is on the bus, or once stopped.
    bool Converse(std::function<void()> conversation, CWnd& window, UINT message);
    // True once the conversation has ended: its results are the window's.
    bool Idle() { return m_worker.Idle(); }

    // Cuts the conversation on the bus short and ends the bus thread: no
    // port is touched through this bus once it returns.
    void Stop() { m_worker.Stop(); }

private:
    CBusWorker m_worker;
    DetectionReadings m_detection;
};
