// SPDX-License-Identifier: MIT
#pragma once
// The real x86 ports, asked for range by range. Only the granted ranges are
// ever touched: any other port reads 0xFF and its writes go nowhere, as on
// a bus where nothing answers.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hw/direct/port_io.h"
#include "hw/result.h"
#include "io/ports.h"

namespace kelvane::hw::direct {

class DirectPorts final : public io::PortBackend {
public:
    // `io` must outlive the backend.
    DirectPorts(PortIo& io, std::vector<PortRange> granted);

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    PortIo& io_;
    std::vector<PortRange> granted_;
};

// Asks for every range, and fails with the first refusal; call it before
// any thread exists. Dropping the capability that allowed it is the
// caller's next step.
Result<std::unique_ptr<io::PortBackend>> OpenDirectPorts(std::span<const PortRange> ranges,
                                                         PortIo& io);

// What to do about a refusal with this errno: "Grant it with: ..." or why
// it cannot be.
std::string PortAccessAdvice(int error, const std::string& programPath);

}  // namespace kelvane::hw::direct
