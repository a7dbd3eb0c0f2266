#include "base/clock.h"

#include <algorithm>
#include <thread>

namespace kelvane::base {
namespace {
std::uint32_t g_compression = 1;
SteadyClock g_steadyClock;
}  // namespace

void SetTimeCompression(std::uint32_t factor) {
    g_compression = std::max<std::uint32_t>(factor, 1);
}

std::uint32_t TimeCompression() { return g_compression; }

std::chrono::microseconds RealDuration(std::uint32_t milliseconds) {
    const auto micros = std::uint64_t{milliseconds} * 1000 / g_compression;
    return std::chrono::microseconds(std::max<std::uint64_t>(micros, milliseconds ? 1 : 0));
}

void SetSteadyClock(SteadyClock clock) { g_steadyClock = std::move(clock); }

SteadyTime SteadyNow() {
    return g_steadyClock ? g_steadyClock() : std::chrono::steady_clock::now();
}

void SleepFor(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(RealDuration(milliseconds));
}

}  // namespace kelvane::base
