#pragma once
// A bus with nothing on it: every port reads 0xFF, writes go nowhere, and
// sleeps still take their (possibly compressed) time.

#include "io/ports.h"

namespace kelvane::io {

class AbsentBusBackend final : public PortBackend {
public:
    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;
};

PortBackend& AbsentBus();

}  // namespace kelvane::io
