// SPDX-License-Identifier: MIT
#pragma once
// Program time. Timer periods and bus sleeps are given in the program's own
// milliseconds; end-to-end tests compress them by a factor so that a long
// alarm cycle runs in moments while the order of events stays the real one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

namespace kelvane::base {

// 1 (the default) is real time; N makes every period and sleep N times shorter.
void SetTimeCompression(std::uint32_t factor);
std::uint32_t TimeCompression();

// A program duration in real time, never shorter than one microsecond.
std::chrono::microseconds RealDuration(std::uint32_t milliseconds);

// Blocks the calling thread for a program duration, or until the sleeps
// of this thread are interrupted (see SleepInterruption): true when it
// slept the whole time.
bool SleepFor(std::uint32_t milliseconds);

// Ends one thread's sleeps early, for good: the bus thread's, at shutdown.
// Once Interrupt() is called, every SleepFor on a thread that took this
// interruption (ScopedSleepInterruption) returns at once, and
// ThisThreadInterrupted() says so there.
class SleepInterruption {
public:
    SleepInterruption() = default;
    SleepInterruption(const SleepInterruption&) = delete;
    SleepInterruption& operator=(const SleepInterruption&) = delete;

    // From any thread.
    void Interrupt();
    bool Interrupted() const;

private:
    friend bool SleepFor(std::uint32_t milliseconds);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> interrupted_{false};  // set under mutex_, read without it
};

// For the life of the object, the calling thread's sleeps end when
// `interruption` is interrupted. Not nested.
class ScopedSleepInterruption {
public:
    explicit ScopedSleepInterruption(SleepInterruption& interruption);
    ~ScopedSleepInterruption();
    ScopedSleepInterruption(const ScopedSleepInterruption&) = delete;
    ScopedSleepInterruption& operator=(const ScopedSleepInterruption&) = delete;
};

// True on a thread whose sleeps were interrupted: what it is doing is
// being cut short, and long loops (a status wait, a spin) end too.
bool ThisThreadInterrupted();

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
