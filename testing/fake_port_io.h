// SPDX-License-Identifier: MIT
#pragma once
// The port instructions and ioperm, faked: grants are recorded (or refused
// with a chosen errno), each port reads a set value, every access is logged.

#include <cstdint>
#include <map>
#include <vector>

#include "hw/direct/port_io.h"

namespace kelvane::testing {

class FakePortIo final : public hw::direct::PortIo {
public:
    struct Access {
        bool write;
        std::uint16_t port;
        std::uint8_t value;
        friend bool operator==(const Access&, const Access&) = default;
    };

    hw::Status Grant(std::uint16_t first, std::uint16_t count) override {
        grants.push_back({first, count});
        if (refuse != 0) return hw::Error(refuse);
        return {};
    }
    std::uint8_t In(std::uint16_t port) override {
        const auto it = values_.find(port);
        const std::uint8_t value = it == values_.end() ? 0xFF : it->second;
        log.push_back({false, port, value});
        return value;
    }
    void Out(std::uint16_t port, std::uint8_t value) override {
        log.push_back({true, port, value});
    }

    void SetValue(std::uint16_t port, std::uint8_t value) { values_[port] = value; }

    int refuse = 0;  // the errno every Grant gives; 0 grants
    std::vector<hw::direct::PortRange> grants;
    std::vector<Access> log;

private:
    std::map<std::uint16_t, std::uint8_t> values_;
};

}  // namespace kelvane::testing
