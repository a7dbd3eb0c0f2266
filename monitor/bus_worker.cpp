// SPDX-License-Identifier: MIT
// The bus thread, one conversation at a time, and how shutdown cuts one
// short.

#include "monitor/bus_worker.h"

#include <atomic>
#include <utility>

#include "io/absent_bus.h"

// The conversation's ports until shutdown closes it; the bus where nothing
// answers from then on.
class CBusWorker::Gate final : public kelvane::io::PortBackend {
public:
    explicit Gate(kelvane::io::PortBackend& ports) : m_ports(ports) {}

    // Stop() calls this from another thread while the conversation runs, hence the atomic flag. An
    // access already past the check in Ports() still finishes on the real ports.
    void Close() { m_bClosed.store(true); }

    std::uint8_t ReadPortByte(std::uint16_t port) override { return Ports().ReadPortByte(port); }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        Ports().WritePortByte(port, value);
    }
    void Sleep(std::uint32_t milliseconds) override { Ports().Sleep(milliseconds); }
    std::string NoAnswerReason(kelvane::io::Chip chip) const override {
        // Asks the real road even once closed, so its reason is not replaced by the absent bus's
        // empty one.
        return m_ports.NoAnswerReason(chip);
    }

private:
    kelvane::io::PortBackend& Ports() {
        return m_bClosed.load() ? kelvane::io::AbsentBus() : m_ports;
    }

    kelvane::io::PortBackend& m_ports;
    std::atomic<bool> m_bClosed{false};
};

CBusWorker::CBusWorker(BusMode mode) : m_mode(mode) {
    if (m_mode == BusMode::Thread) m_thread = std::thread([this] { Serve(); });
}

CBusWorker::~CBusWorker() { Stop(); }

bool CBusWorker::Start(kelvane::io::PortBackend& ports, std::function<void()> conversation,
                       std::function<void()> ended) {
    {
        const std::lock_guard lock(m_mutex);
        // Busy counts from the hand-over, not from when the thread picks the work up, so a second
        // Start cannot overwrite a conversation still waiting.
        if (m_bBusy || m_bStopping) return false;
        m_bBusy = true;
        if (m_mode == BusMode::Thread) {
            m_pPorts = &ports;
            m_conversation = std::move(conversation);
            m_ended = std::move(ended);
            m_changed.notify_all();
            return true;
        }
    }
    // Only inline mode gets here. The lock is already released because Run takes the same
    // non-recursive mutex.
    Run(ports, conversation);
    {
        const std::lock_guard lock(m_mutex);
        m_bBusy = false;
    }
    // Called with the lock free and busy cleared, so it may itself call Start or Idle.
    if (ended) ended();
    return true;
}

bool CBusWorker::Idle() {
    const std::lock_guard lock(m_mutex);
    return !m_bBusy;
}

void CBusWorker::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_bBusy; });
}

void CBusWorker::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
        // The gate lives on Run's stack; Run clears this pointer under the same lock before the
        // gate dies, so a non-null pointer is still valid here.
        if (m_pGate) m_pGate->Close();
    }
    // Ends a sleep inside a conversation, while the notify below wakes a thread waiting for one.
    // Both follow the setting of m_bStopping, so the woken thread sees it.
    m_interruption.Interrupt();
    m_changed.notify_all();
    // Not joinable inline, or when the destructor stops a worker already stopped.
    if (m_thread.joinable()) m_thread.join();
    // A conversation handed over but never begun has ended too.
    const std::lock_guard lock(m_mutex);
    m_bBusy = false;
    m_conversation = nullptr;
    m_ended = nullptr;
    m_changed.notify_all();
}

void CBusWorker::Serve() {
    const kelvane::base::ScopedSleepInterruption interruptible(m_interruption);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStopping || m_conversation; });
        if (m_bStopping) return;
        // Emptying the member makes the wait above block again next time round, and frees the slot
        // for the next Start.
        const std::function<void()> conversation = std::exchange(m_conversation, nullptr);
        const std::function<void()> ended = std::exchange(m_ended, nullptr);
        kelvane::io::PortBackend& ports = *m_pPorts;
        lock.unlock();
        Run(ports, conversation);
        lock.lock();
        m_bBusy = false;
        m_changed.notify_all();
        // Stopping: the window is going, and nobody waits for word.
        if (!ended || m_bStopping) continue;
        lock.unlock();
        ended();
        lock.lock();
    }
}

void CBusWorker::Run(kelvane::io::PortBackend& ports, const std::function<void()>& conversation) {
    Gate gate(ports);
    {
        const std::lock_guard lock(m_mutex);
        // Stop() may have run after Serve released the lock, when there was no gate to close yet;
        // the conversation then starts on the absent bus.
        if (m_bStopping) gate.Close();
        m_pGate = &gate;
    }
    {
        const kelvane::io::ScopedThreadPorts through(gate);
        conversation();
    }
    const std::lock_guard lock(m_mutex);
    m_pGate = nullptr;
}
