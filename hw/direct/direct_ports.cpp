// SPDX-License-Identifier: MIT
#include "hw/direct/direct_ports.h"

#include <cerrno>
#include <utility>

#include "base/clock.h"

namespace kelvane::hw::direct {

// Turns port ranges into a backend. OpenDirectPorts gets a grant for each range first and only
// then builds the object, which checks each access against its own copy of the list before it
// reaches PortIo. The constructor asks for nothing itself, so a range handed to it without a grant
// would still pass the check.
DirectPorts::DirectPorts(PortIo& io, std::vector<PortRange> granted)
    : io_(io), granted_(std::move(granted)) {}

std::uint8_t DirectPorts::ReadPortByte(std::uint16_t port) {
    return InRanges(granted_, port) ? io_.In(port) : 0xFF;
}

void DirectPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    if (InRanges(granted_, port)) io_.Out(port, value);
}

void DirectPorts::Sleep(std::uint32_t milliseconds) { base::SleepFor(milliseconds); }

Result<std::unique_ptr<io::PortBackend>> OpenDirectPorts(std::span<const PortRange> ranges,
                                                         PortIo& io) {
    for (const PortRange& range : ranges) {
        // Ranges granted before a refusal stay granted; nothing here gives them back.
        if (const Status granted = io.Grant(range.first, range.count); !granted) {
            return granted.error();
        }
    }
    // The ranges are copied, so the span need only last for this call, while io is kept by
    // reference.
    return std::make_unique<DirectPorts>(io, std::vector<PortRange>(ranges.begin(), ranges.end()));
}

std::string PortAccessAdvice(int error, const std::string& programPath) {
    // ENOSYS and ENODEV come first because no capability helps there; other errors, such as EPERM,
    // get the setcap advice.
    if (error == ENOSYS) {
        return "This kernel has no user-mode port access; run kelvane-sim for the simulated "
               "board.";
    }
    if (error == ENODEV) {
        return "I/O ports exist only on x86 machines; run kelvane-sim for the simulated board.";
    }
    return "Grant it with: sudo setcap cap_sys_rawio+ep " + programPath +
           ", or run kelvane-sim for the simulated board.";
}

}  // namespace kelvane::hw::direct
