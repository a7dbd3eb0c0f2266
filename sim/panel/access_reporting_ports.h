// SPDX-License-Identifier: MIT
#pragma once
// A port backend that passes every access on to another one and says that
// it happened, so that the panel can show the board's access count without
// asking it over and over. (An ISA read makes no SMBus transaction, so the
// board's transaction listener alone would miss it.)

#include <cstdint>
#include <functional>
#include <utility>

#include "io/ports.h"

namespace kelvane::sim::panel {

class AccessReportingPorts final : public io::PortBackend {
public:
    AccessReportingPorts(io::PortBackend& ports, std::function<void()> accessed)
        : ports_(ports), accessed_(std::move(accessed)) {}

    std::uint8_t ReadPortByte(std::uint16_t port) override {
        const std::uint8_t value = ports_.ReadPortByte(port);
        accessed_();
        return value;
    }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        ports_.WritePortByte(port, value);
        accessed_();
    }
    // Sleeps pace the bus and are no access.
    void Sleep(std::uint32_t milliseconds) override { ports_.Sleep(milliseconds); }

private:
    io::PortBackend& ports_;
    std::function<void()> accessed_;
};

}  // namespace kelvane::sim::panel
