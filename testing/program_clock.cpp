// SPDX-License-Identifier: MIT
#include "testing/program_clock.h"

#include "base/clock.h"
#include "testing/board_ports.h"

namespace kelvane::testing {

ProgramClock::ProgramClock() {
    // The waits' bound is not compressed, so neither is the clock they read.
    base::SetSteadyClock([this] {
        return base::SteadyTime(std::chrono::duration_cast<base::SteadyTime::duration>(Now()));
    });
}

ProgramClock::~ProgramClock() { base::SetSteadyClock(nullptr); }

std::uint8_t ClockedPorts::ReadPortByte(std::uint16_t port) {
    if (port == board_ports::kStatus) clock_.Advance(kStatusPass);
    return ports_.ReadPortByte(port);
}

void ClockedPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    ports_.WritePortByte(port, value);
}

void ClockedPorts::Sleep(std::uint32_t milliseconds) {
    clock_.Advance(std::chrono::milliseconds(milliseconds));
    ports_.Sleep(milliseconds);
}

}  // namespace kelvane::testing
