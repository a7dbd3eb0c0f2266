// SPDX-License-Identifier: MIT
#include "base/clock.h"

#include <algorithm>
#include <thread>

namespace kelvane::base {
namespace {
// Read by the bus thread as well as the window's.
std::atomic<std::uint32_t> g_compression{1};
SteadyClock g_steadyClock;
// Each thread has its own pointer; null means its sleeps run their full length.
thread_local SleepInterruption* t_interruption = nullptr;
}  // namespace

void SetTimeCompression(std::uint32_t factor) {
    // A factor of 0 is stored as 1, so RealDuration never divides by zero.
    g_compression.store(std::max<std::uint32_t>(factor, 1), std::memory_order_relaxed);
}

std::uint32_t TimeCompression() { return g_compression.load(std::memory_order_relaxed); }

std::chrono::microseconds RealDuration(std::uint32_t milliseconds) {
    // Widened before multiplying: 4,294,968 ms times 1000 would already overflow 32 bits.
    const auto micros = std::uint64_t{milliseconds} * 1000 / TimeCompression();
    // 1 ms at factor 5000 divides down to 0 and is raised to 1 microsecond; 0 ms stays 0.
    return std::chrono::microseconds(std::max<std::uint64_t>(micros, milliseconds ? 1 : 0));
}

void SetSteadyClock(SteadyClock clock) { g_steadyClock = std::move(clock); }

SteadyTime SteadyNow() {
    return g_steadyClock ? g_steadyClock() : std::chrono::steady_clock::now();
}

bool SleepFor(std::uint32_t milliseconds) {
    SleepInterruption* interruption = t_interruption;
    if (!interruption) {
        std::this_thread::sleep_for(RealDuration(milliseconds));
        return true;
    }
    std::unique_lock lock(interruption->mutex_);
    // The predicate is tested before waiting, so an earlier interruption returns false at once.
    return !interruption->wake_.wait_for(lock, RealDuration(milliseconds),
                                         [&] { return interruption->interrupted_.load(); });
}

void SleepInterruption::Interrupt() {
    {
        // Without the lock, the flag could change between a sleeper's test and its wait, and the
        // wake would be lost.
        const std::lock_guard lock(mutex_);
        interrupted_.store(true);
    }
    wake_.notify_all();
}

bool SleepInterruption::Interrupted() const { return interrupted_.load(); }

ScopedSleepInterruption::ScopedSleepInterruption(SleepInterruption& interruption) {
    t_interruption = &interruption;
}

// Puts back null, not an earlier pointer, so an inner scope would end the outer one's effect.
ScopedSleepInterruption::~ScopedSleepInterruption() { t_interruption = nullptr; }

bool ThisThreadInterrupted() { return t_interruption && t_interruption->Interrupted(); }

}  // namespace kelvane::base
