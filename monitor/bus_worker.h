// SPDX-License-Identifier: MIT
#pragma once
// The bus thread: where the monitor's conversations with the bus run (the
// probe, the detection, each tick's reads, with their status waits, spins
// and pacing sleeps), one at a time, so that the window's thread never
// sleeps or spins. Or, for tests and the fuzzer, the same conversations on
// the caller's own thread, run there and then.
//
// Shutdown cuts a conversation short without touching its code: its sleeps
// end at once, and its remaining port accesses go to the bus where nothing
// answers (every status wait then ends at its first read). Once Stop() has
// returned, nothing touches a port through the worker again.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "io/ports.h"

enum class BusMode {
    Thread,  // a thread of the worker's own: the programs
    Inline,  // the caller's thread, before Start returns: tests, the fuzzer
};

class CBusWorker {
public:
    explicit CBusWorker(BusMode mode);
    // Stops, as Stop() does.
    ~CBusWorker();
    CBusWorker(const CBusWorker&) = delete;
    CBusWorker& operator=(const CBusWorker&) = delete;

    BusMode Mode() const { return m_mode; }

    // Runs `conversation` with its port accesses going to `ports` (which
    // must outlive it). On the thread, `ended` is then called there (it
    // only hands word to the window, say by posting it a message). Inline,
    // both have run when this returns. False, and nothing runs, while the
    // last conversation is still on the bus, or once stopped.
    bool Start(kelvane::io::PortBackend& ports, std::function<void()> conversation,
               std::function<void()> ended = {});
    // True once the conversation last started has ended (and before the
    // first): whatever it wrote is the caller's to read from then on.
    bool Idle();
    // Waits until Idle().
    void WaitIdle();

    // Ends the conversation on the bus early (its sleeps, waits and spins
    // end, its port accesses go nowhere), waits for it and ends the
    // thread. A conversation that has not begun yet does not run.
    void Stop();

private:
    class Gate;
    void Serve();
    void Run(kelvane::io::PortBackend& ports, const std::function<void()>& conversation);

    const BusMode m_mode;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bBusy = false;
    bool m_bStopping = false;
    kelvane::io::PortBackend* m_pPorts = nullptr;
    std::function<void()> m_conversation;
    std::function<void()> m_ended;
    Gate* m_pGate = nullptr;  // the conversation's ports, while one runs
    kelvane::base::SleepInterruption m_interruption;
    std::thread m_thread;  // last: it starts once the rest is made
};
