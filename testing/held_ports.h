// SPDX-License-Identifier: MIT
#pragma once
// Ports for the bus thread's tests. Reads answer from a script as
// FakePorts' do; every read, write and sleep is recorded in order, each
// marked with whether the test had already said that the window was gone.
// Once the test holds the sleeps, a sleep blocks until the test lets it go
// or the bus thread's sleeps are interrupted (shutdown), and never ends
// because time passed: how it ended is recorded with it. Any thread may
// make the accesses; the test reads the record from its own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "io/ports.h"
#include "testing/fake_ports.h"

namespace kelvane::testing {

class HeldPorts final : public io::PortBackend {
public:
    enum class SleepEnd { kNotHeld, kReleased, kInterrupted };

    struct Access {
        PortEvent event;
        bool afterWindowGone;
        SleepEnd sleepEnd;  // sleeps only
    };

    void Script(std::uint16_t port, std::vector<std::uint8_t> bytes);

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;

    // From now on every sleep is held (or, with false, none is).
    void HoldSleeps(bool hold);
    // Waits until a sleep is being held; false after `bound` of real time,
    // a bound for a slow build only.
    bool WaitUntilHeld(std::chrono::milliseconds bound = std::chrono::seconds(20));
    bool Holding() const;
    // Lets the sleep being held end, as its time would have.
    void Release();

    // Every access from now on is marked as made after the window was gone.
    void MarkWindowGone();

    std::vector<Access> Accesses() const;
    std::size_t Count(PortEvent::Kind kind, std::uint16_t port) const;

private:
    void Record(const PortEvent& event, SleepEnd end = SleepEnd::kNotHeld);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    FakePorts script_;  // answers the reads
    std::vector<Access> accesses_;
    bool hold_ = false;
    bool holding_ = false;
    bool released_ = false;
    bool windowGone_ = false;
};

}  // namespace kelvane::testing
