#pragma once
// Program time. Timer periods and bus sleeps are given in the program's own
// milliseconds; end-to-end tests compress them by a factor so that a long
// alarm cycle runs in moments while the order of events stays the real one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace kelvane::base {

// 1 (the default) is real time; N makes every period and sleep N times shorter.
void SetTimeCompression(std::uint32_t factor);
std::uint32_t TimeCompression();

// A program duration in real time, never shorter than one microsecond.
std::chrono::microseconds RealDuration(std::uint32_t milliseconds);

// Blocks the calling thread for a program duration.
void SleepFor(std::uint32_t milliseconds);

// The steady clock that the bus's status waits measure their bound on, in
// real time (compression does not shorten it). Tests put a clock of their
// own in its place; an empty clock puts the real one back.
using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyClock = std::function<SteadyTime()>;
void SetSteadyClock(SteadyClock clock);
SteadyTime SteadyNow();

// Compresses the clock for the life of the object, then puts back the
// factor there was before.
class ScopedTimeCompression {
public:
    explicit ScopedTimeCompression(std::uint32_t factor) : previous_(TimeCompression()) {
        SetTimeCompression(factor);
    }
    ~ScopedTimeCompression() { SetTimeCompression(previous_); }
    ScopedTimeCompression(const ScopedTimeCompression&) = delete;
    ScopedTimeCompression& operator=(const ScopedTimeCompression&) = delete;

private:
    std::uint32_t previous_;
};

// Uses a steady clock of the caller's for the life of the object, then the
// real one again.
class ScopedSteadyClock {
public:
    explicit ScopedSteadyClock(SteadyClock clock) { SetSteadyClock(std::move(clock)); }
    ~ScopedSteadyClock() { SetSteadyClock(nullptr); }
    ScopedSteadyClock(const ScopedSteadyClock&) = delete;
    ScopedSteadyClock& operator=(const ScopedSteadyClock&) = delete;
};

}  // namespace kelvane::base
