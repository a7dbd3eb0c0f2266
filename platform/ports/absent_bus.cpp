/*
 * Models a bus where nothing answers: reads give all ones, writes vanish, and sleeps still go to
 * the program's clock.
 */
#include "platform/ports/absent_bus.h"

#include "platform/clock.h"

namespace platform {

std::uint8_t AbsentBusBackend::ReadPortByte(std::uint16_t) { return 0xFF; }

void AbsentBusBackend::WritePortByte(std::uint16_t, std::uint8_t) {}

void AbsentBusBackend::Sleep(std::uint32_t milliseconds) { SleepFor(milliseconds); }

PortBackend& AbsentBus() {
    static AbsentBusBackend bus;
    return bus;
}

}  // namespace platform
