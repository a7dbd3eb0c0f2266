// SPDX-License-Identifier: MIT
#include "fuzz/input_bus.h"

#include <cstdio>
#include <cstdlib>

#include "monitor/smbus_registers.h"

namespace kelvane::fuzz {

std::uint8_t InputBus::ReadPortByte(std::uint16_t port) {
    const std::uint8_t value = front_ < back_ ? data_[front_++] : 0x00;
    if (port != SMB_STATUS) {
        EndWait();
    } else if (++waitPasses_ > SMB_WAIT_POLLS) {
        std::fprintf(stderr, "a status wait went on past %u passes\n", SMB_WAIT_POLLS);
        std::abort();
    }
    hostGone_ = port == SMB_STATUS && value == SMB_ABSENT_STATUS;
    return value;
}

void InputBus::WritePortByte(std::uint16_t port, std::uint8_t) {
    // A status of all ones means nothing drives the bus: the wait must end
    // there, without writing it back.
    if (port == SMB_STATUS && hostGone_) {
        std::fprintf(stderr, "a status wait went on after the host read as gone\n");
        std::abort();
    }
    hostGone_ = false;
    if (port != SMB_STATUS) EndWait();
}

void InputBus::Sleep(std::uint32_t milliseconds) {
    hostGone_ = false;
    EndWait();
    slept_ += milliseconds;
}

std::optional<std::uint8_t> InputBus::NextAction() {
    if (back_ <= front_) return std::nullopt;
    return data_[--back_];
}

}  // namespace kelvane::fuzz
