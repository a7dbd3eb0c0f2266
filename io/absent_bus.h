// SPDX-License-Identifier: MIT
#pragma once
// A bus with nothing on it: every port reads 0xFF, writes go nowhere, and
// sleeps still take their (possibly compressed) time. A road that reached
// no chip gives one that says why, per chip.

#include <string>

#include "io/ports.h"

namespace kelvane::io {

class AbsentBusBackend final : public PortBackend {
public:
    AbsentBusBackend() = default;
    // The line that told why each chip cannot answer (empty: nothing known).
    AbsentBusBackend(std::string lm78Reason, std::string lm75Reason);

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;
    std::string NoAnswerReason(Chip chip) const override;

private:
    // Set once, so any thread may read them.
    const std::string lm78Reason_;
    const std::string lm75Reason_;
};

PortBackend& AbsentBus();

}  // namespace kelvane::io
