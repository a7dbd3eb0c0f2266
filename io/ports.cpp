#include "io/ports.h"

#include "io/absent_bus.h"

namespace kelvane::io {
namespace {
PortBackend* g_backend = nullptr;
}

void UsePortBackend(PortBackend& backend) { g_backend = &backend; }

PortBackend& CurrentPortBackend() { return g_backend ? *g_backend : AbsentBus(); }

}  // namespace kelvane::io

std::uint8_t ReadPortByte(std::uint16_t port) {
    return kelvane::io::CurrentPortBackend().ReadPortByte(port);
}

void WritePortByte(std::uint16_t port, std::uint8_t value) {
    kelvane::io::CurrentPortBackend().WritePortByte(port, value);
}

void Sleep(std::uint32_t milliseconds) { kelvane::io::CurrentPortBackend().Sleep(milliseconds); }
