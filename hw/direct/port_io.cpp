// SPDX-License-Identifier: MIT
#include "hw/direct/port_io.h"

#include <cerrno>
#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Puts the kernel's port permission call and the port instructions behind PortIo, and tests and
// prints lists of port ranges. This macro, set on x86 alone, picks which body SystemPorts gets.
#define KELVANE_HAVE_PORT_IO 1
#endif

namespace kelvane::hw::direct {
namespace {

class SystemPorts final : public PortIo {
public:
#ifdef KELVANE_HAVE_PORT_IO
    Status Grant(std::uint16_t first, std::uint16_t count) override {
        // ioperm works per thread: threads started later inherit the grant, those already running
        // do not get it.
        if (ioperm(first, count, 1) != 0) return Error(errno);
        return {};
    }
    std::uint8_t In(std::uint16_t port) override { return inb(port); }
    // outb takes the value first and the port second.
    void Out(std::uint16_t port, std::uint8_t value) override { outb(value, port); }
#else
    Status Grant(std::uint16_t, std::uint16_t) override { return Error(ENODEV); }
    std::uint8_t In(std::uint16_t) override { return 0xFF; }
    void Out(std::uint16_t, std::uint8_t) override {}
#endif
};

}  // namespace

PortIo& SystemPortIo() {
    static SystemPorts ports;
    return ports;
}

bool MachineHasPortIo() {
#ifdef KELVANE_HAVE_PORT_IO
    return true;
#else
    return false;
#endif
}

bool InRanges(std::span<const PortRange> ranges, std::uint16_t port) {
    for (const PortRange& range : ranges) {
        // For first 0x295 and count 2, port 0x296 gives 1 and is inside, 0x297 gives 2 and is not.
        // A count of 0 holds no port.
        if (port >= range.first && port - range.first < range.count) return true;
    }
    return false;
}

std::string DescribePorts(std::span<const PortRange> ranges) {
    std::string text;
    for (const PortRange& range : ranges) {
        char buffer[32];
        const unsigned first = range.first;
        const unsigned last = range.first + range.count - 1;
        // For a single port the short format leaves the second number unused, which printf allows.
        std::snprintf(buffer, sizeof buffer, first == last ? "0x%X" : "0x%X-0x%X", first, last);
        text += (text.empty() ? "" : ", ") + std::string(buffer);
    }
    return text;
}

}  // namespace kelvane::hw::direct
