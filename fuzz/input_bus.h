// SPDX-License-Identifier: MIT
#pragma once
// The fuzzer's bytes as the whole bus: every port read (host status, data
// 0, the ISA data port) is the next byte from the front of the input, and
// the user's actions come from its far end (the last byte first says where
// the bus work runs). Once the two meet, reads give 0x00 (an idle host, an
// empty register), so every status wait ends. The bus thread reads from
// the front only while the user waits for it.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/ports.h"

namespace kelvane::fuzz {

class InputBus final : public io::PortBackend {
public:
    InputBus(const std::uint8_t* data, std::size_t size) : data_(data), front_(0), back_(size) {}

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    // Counted, not slept: the fuzzer wants executions, not pacing.
    void Sleep(std::uint32_t milliseconds) override;

    // The user's next action; none once the input is used up.
    std::optional<std::uint8_t> NextAction();

    std::uint64_t SleptMilliseconds() const { return slept_; }

private:
    // A status wait is a run of status reads, each written back; anything
    // else ends it. One that outlasts its pass bound, or goes on after a
    // status of 0xFF, is reported.
    void EndWait() { waitPasses_ = 0; }

    const std::uint8_t* data_;
    std::size_t front_;
    std::size_t back_;
    std::uint32_t waitPasses_ = 0;
    bool hostGone_ = false;  // the last access read the status as 0xFF
    std::uint64_t slept_ = 0;
};

}  // namespace kelvane::fuzz
