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

struct DirectPortsOpening {
    std::unique_ptr<io::PortBackend> ports;  // set when every range was granted
    int error = 0;                           // else the errno of the refusal
};

// Asks for every range; call it before any thread exists. Dropping the
// capability that allowed it is the caller's next step.
DirectPortsOpening OpenDirectPorts(std::span<const PortRange> ranges, PortIo& io);

// What to do about a refusal: "Grant it with: ..." or why it cannot be.
std::string PortAccessAdvice(int error, const std::string& programPath);

}  // namespace kelvane::hw::direct
