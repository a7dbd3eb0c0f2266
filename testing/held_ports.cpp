// SPDX-License-Identifier: MIT
#include "testing/held_ports.h"

#include <utility>

#include "base/clock.h"

namespace kelvane::testing {

// Answers reads from an inner script and logs each access under one mutex, so the bus thread can
// work while the test thread looks on. A sleep is logged at once or, while sleeps are held, raises
// holding_, signals and blocks until released or interrupted. A test calls HoldSleeps, then
// WaitUntilHeld, then Release: a held sleep clears released_ as it starts, so an earlier Release
// is lost.
void HeldPorts::Script(std::uint16_t port, std::vector<std::uint8_t> bytes) {
    const std::lock_guard lock(mutex_);
    script_.Script(port, std::move(bytes));
}

std::uint8_t HeldPorts::ReadPortByte(std::uint16_t port) {
    std::uint8_t value;
    {
        // The lock ends before Record, which takes the same non-recursive mutex and would
        // deadlock.
        const std::lock_guard lock(mutex_);
        value = script_.ReadPortByte(port);
    }
    Record(Read(port, value));
    return value;
}

void HeldPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    Record(Write(port, value));
}

void HeldPorts::Sleep(std::uint32_t milliseconds) {
    std::unique_lock lock(mutex_);
    if (!hold_) {
        lock.unlock();
        Record(Slept(milliseconds));
        return;
    }
    holding_ = true;
    released_ = false;
    changed_.notify_all();
    // The interruption has a wake-up of its own, which this cannot share:
    // look at it every millisecond. Time passing alone never ends the wait.
    while (!released_ && !base::ThisThreadInterrupted()) {
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    // A sleep both released and interrupted counts as released.
    const SleepEnd end = released_ ? SleepEnd::kReleased : SleepEnd::kInterrupted;
    holding_ = false;
    changed_.notify_all();
    lock.unlock();
    Record(Slept(milliseconds), end);
}

void HeldPorts::HoldSleeps(bool hold) {
    const std::lock_guard lock(mutex_);
    hold_ = hold;
}

bool HeldPorts::WaitUntilHeld(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return holding_; });
}

bool HeldPorts::Holding() const {
    const std::lock_guard lock(mutex_);
    return holding_;
}

void HeldPorts::Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

void HeldPorts::MarkWindowGone() {
    const std::lock_guard lock(mutex_);
    windowGone_ = true;
}

std::vector<HeldPorts::Access> HeldPorts::Accesses() const {
    const std::lock_guard lock(mutex_);
    return accesses_;
}

std::size_t HeldPorts::Count(PortEvent::Kind kind, std::uint16_t port) const {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    // For kSleep, port is matched against the milliseconds: Count(kSleep, 50) counts sleeps of 50
    // ms.
    for (const Access& a : accesses_) count += a.event.kind == kind && a.event.port == port;
    return count;
}

void HeldPorts::Record(const PortEvent& event, SleepEnd end) {
    const std::lock_guard lock(mutex_);
    // A held sleep reaches here after it ends, so it carries the window mark of that moment, not
    // of its start.
    accesses_.push_back({event, windowGone_, end});
}

}  // namespace kelvane::testing
