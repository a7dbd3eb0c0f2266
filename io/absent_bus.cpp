// SPDX-License-Identifier: MIT
#include "io/absent_bus.h"

#include <utility>

#include "base/clock.h"

namespace kelvane::io {

// Satisfies the port interface without touching hardware, so code written for a real bus runs
// unchanged and finds no chip.
AbsentBusBackend::AbsentBusBackend(std::string lm78Reason, std::string lm75Reason)
    : lm78Reason_(std::move(lm78Reason)), lm75Reason_(std::move(lm75Reason)) {}

std::uint8_t AbsentBusBackend::ReadPortByte(std::uint16_t) { return 0xFF; }

void AbsentBusBackend::WritePortByte(std::uint16_t, std::uint8_t) {}

void AbsentBusBackend::Sleep(std::uint32_t milliseconds) { base::SleepFor(milliseconds); }

std::string AbsentBusBackend::NoAnswerReason(Chip chip) const {
    return chip == Chip::kLm78 ? lm78Reason_ : lm75Reason_;
}

// Built on the first call, which C++ makes thread-safe, and shared by all callers; both its
// reasons are empty.
PortBackend& AbsentBus() {
    static AbsentBusBackend bus;
    return bus;
}

}  // namespace kelvane::io
