// SPDX-License-Identifier: MIT
#pragma once
// Program time for a test, counted rather than measured: it stands still
// but for what the test's ports say took time, so that how long a poll
// holds the window comes out the same on any machine and any build. While
// it lives it is the steady clock the bus's status waits see.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "io/ports.h"

namespace kelvane::testing {

class ProgramClock {
public:
    ProgramClock();
    ~ProgramClock();
    ProgramClock(const ProgramClock&) = delete;
    ProgramClock& operator=(const ProgramClock&) = delete;

    // From any thread: the bus thread's ports charge it, the window's
    // thread reads it.
    void Advance(std::chrono::nanoseconds program) { now_ += program.count(); }
    // Program time since the clock was made.
    std::chrono::nanoseconds Now() const { return std::chrono::nanoseconds(now_.load()); }

private:
    std::atomic<std::int64_t> now_{0};
};

// Ports that pass every access on and charge the clock for the time it
// takes: a sleep its milliseconds, and each status read one pass of a
// status wait, its spin included.
class ClockedPorts final : public io::PortBackend {
public:
    // What a pass with its spin takes on a busy machine.
    static constexpr std::chrono::microseconds kStatusPass{100};

    // Both must outlive the ports.
    ClockedPorts(io::PortBackend& ports, ProgramClock& clock) : ports_(ports), clock_(clock) {}

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    io::PortBackend& ports_;
    ProgramClock& clock_;
};

}  // namespace kelvane::testing
