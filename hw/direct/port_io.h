// SPDX-License-Identifier: MIT
#pragma once
// The x86 port instructions and the kernel call that permits them, as one
// seam: the direct road and the port keeper use the machine's, tests a fake.

#include <cstdint>
#include <span>
#include <string>

#include "hw/result.h"

namespace kelvane::hw::direct {

struct PortRange {
    std::uint16_t first;
    std::uint16_t count;

    friend bool operator==(const PortRange&, const PortRange&) = default;
};

class PortIo {
public:
    virtual ~PortIo() = default;
    // Asks the kernel for access to `count` ports from `first`.
    virtual Status Grant(std::uint16_t first, std::uint16_t count) = 0;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

// The machine's own (ioperm, inb, outb). On a machine without x86 ports,
// Grant fails with ENODEV and nothing else is ever called.
PortIo& SystemPortIo();
bool MachineHasPortIo();

bool InRanges(std::span<const PortRange> ranges, std::uint16_t port);
// "0x295-0x296, 0x5F00-0x5F05"
std::string DescribePorts(std::span<const PortRange> ranges);

}  // namespace kelvane::hw::direct
