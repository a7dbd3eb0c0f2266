#include "io/absent_bus.h"

#include "base/clock.h"

namespace kelvane::io {

std::uint8_t AbsentBusBackend::ReadPortByte(std::uint16_t) { return 0xFF; }

void AbsentBusBackend::WritePortByte(std::uint16_t, std::uint8_t) {}

void AbsentBusBackend::Sleep(std::uint32_t milliseconds) { base::SleepFor(milliseconds); }

PortBackend& AbsentBus() {
    static AbsentBusBackend bus;
    return bus;
}

}  // namespace kelvane::io
