// SPDX-License-Identifier: MIT
// Program time: a thread's sleeps that shutdown can end early.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

#include "base/clock.h"

namespace {

using kelvane::base::ScopedSleepInterruption;
using kelvane::base::SleepFor;
using kelvane::base::SleepInterruption;
using kelvane::base::ThisThreadInterrupted;

constexpr std::uint32_t kForever = std::numeric_limits<std::uint32_t>::max();  // 49 days

// A sleep no time can end: only the interruption does, and only on the
// thread that took it.
TEST(SleepInterruption, EndsTheSleepsOfTheThreadThatTookIt) {
    SleepInterruption interruption;
    std::atomic<bool> asleep{false};
    bool sleptTheWholeTime = true;
    bool interruptedThere = false;
    bool laterSleepSlept = true;
    std::thread sleeper([&] {
        const ScopedSleepInterruption interruptible(interruption);
        asleep = true;
        sleptTheWholeTime = SleepFor(kForever);
        interruptedThere = ThisThreadInterrupted();
        // Once interrupted, for good: a later sleep ends at once too.
        laterSleepSlept = SleepFor(kForever);
    });
    while (!asleep) std::this_thread::yield();

    interruption.Interrupt();
    sleeper.join();

    EXPECT_FALSE(sleptTheWholeTime);
    EXPECT_TRUE(interruptedThere);
    EXPECT_FALSE(laterSleepSlept);
    EXPECT_TRUE(interruption.Interrupted());
    // This thread took no interruption: its sleeps run their course.
    EXPECT_FALSE(ThisThreadInterrupted());
    EXPECT_TRUE(SleepFor(1));
}

TEST(SleepInterruption, LeavesASleepThatIsNotInterruptedItsWholeTime) {
    SleepInterruption interruption;
    const ScopedSleepInterruption interruptible(interruption);
    const kelvane::base::ScopedTimeCompression clock(1000);  // a microsecond
    EXPECT_TRUE(SleepFor(1));
    EXPECT_FALSE(ThisThreadInterrupted());
}

}  // namespace
