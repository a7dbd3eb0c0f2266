// SPDX-License-Identifier: MIT
#include "sim/board/faulty_chips.h"

namespace kelvane::sim::board {
namespace {
constexpr std::uint8_t kFloating = 0xFF;  // an undriven ISA bus reads high
}  // namespace

// Refusing the address is enough: DeviceBus leaves such a device out of the transfer, so the
// forwarded begin and byte calls never reach it.
bool FaultyDevice::Acknowledges(std::uint8_t address) const {
    return !stopsAnswering_ && device_.Acknowledges(address);
}

std::uint8_t FaultyIsaPair::ReadIndexPort() const {
    return stopsAnswering_ ? kFloating : lm78_.ReadIndexPort();
}

void FaultyIsaPair::WriteIndexPort(std::uint8_t value) {
    if (!stopsAnswering_) lm78_.WriteIndexPort(value);
}

// The chip is not asked, so a temperature read takes no new value from its source.
std::uint8_t FaultyIsaPair::ReadDataPort() {
    return stopsAnswering_ ? kFloating : lm78_.ReadDataPort();
}

void FaultyIsaPair::WriteDataPort(std::uint8_t value) {
    if (!stopsAnswering_) lm78_.WriteDataPort(value);
}

}  // namespace kelvane::sim::board
