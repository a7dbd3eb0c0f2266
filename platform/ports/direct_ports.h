#pragma once
// The real x86 ports. Access is asked for exactly the given ranges, then
// every capability is dropped, so the rest of the program runs with no
// rights beyond those ports. Call it first thing in main, before any thread
// or window exists.

#include <cstdint>
#include <ostream>
#include <span>

#include "platform/ports/ports.h"

namespace platform {

struct PortRange {
    std::uint16_t first;
    std::uint16_t count;
};

// Returns the direct backend when every range was granted. Otherwise writes
// one line to `diagnostics` saying which ports, why and what to do, and
// returns a bus where nothing answers.
PortBackend& OpenDirectPorts(std::span<const PortRange> ranges, const char* programPath,
                             std::ostream& diagnostics);

}  // namespace platform
