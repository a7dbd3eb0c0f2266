/*
 * Routes the free port functions through one process-wide backend pointer. Until UsePortBackend
 * sets it, calls reach the absent bus. Only the address is kept, so the backend must outlive its
 * use.
 */
#include "platform/ports/ports.h"

#include "platform/ports/absent_bus.h"

namespace platform {
namespace {
PortBackend* g_backend = nullptr;
}

void UsePortBackend(PortBackend& backend) { g_backend = &backend; }

PortBackend& CurrentPortBackend() { return g_backend ? *g_backend : AbsentBus(); }

}  // namespace platform

std::uint8_t ReadPortByte(std::uint16_t port) {
    return platform::CurrentPortBackend().ReadPortByte(port);
}

void WritePortByte(std::uint16_t port, std::uint8_t value) {
    platform::CurrentPortBackend().WritePortByte(port, value);
}

void Sleep(std::uint32_t milliseconds) { platform::CurrentPortBackend().Sleep(milliseconds); }
