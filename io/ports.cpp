// SPDX-License-Identifier: MIT
#include "io/ports.h"

#include "io/absent_bus.h"

namespace kelvane::io {
namespace {
// Routes the free port functions to a backend looked up afresh on each call: the calling thread's
// own if it has one, else the process's, else the absent bus. Neither pointer owns what it points
// to.
PortBackend* g_backend = nullptr;
thread_local PortBackend* t_backend = nullptr;
}  // namespace

void UsePortBackend(PortBackend& backend) { g_backend = &backend; }

PortBackend& CurrentPortBackend() {
    if (t_backend) return *t_backend;
    return g_backend ? *g_backend : AbsentBus();
}

ScopedThreadPorts::ScopedThreadPorts(PortBackend& backend) { t_backend = &backend; }

// Resets to none instead of restoring an earlier backend, which is why these objects must not
// nest.
ScopedThreadPorts::~ScopedThreadPorts() { t_backend = nullptr; }

}  // namespace kelvane::io

std::uint8_t ReadPortByte(std::uint16_t port) {
    return kelvane::io::CurrentPortBackend().ReadPortByte(port);
}

void WritePortByte(std::uint16_t port, std::uint8_t value) {
    kelvane::io::CurrentPortBackend().WritePortByte(port, value);
}

void Sleep(std::uint32_t milliseconds) { kelvane::io::CurrentPortBackend().Sleep(milliseconds); }
