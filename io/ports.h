// SPDX-License-Identifier: MIT
#pragma once
// Byte-wide x86 port I/O and the millisecond sleep that paces the bus.
// Everything goes through one backend, chosen once at start: the real
// ports, the simulated board, or a test fake.

#include <cstdint>
#include <string>

namespace kelvane::io {

// The two sensor chips, as a road names them when it tells why one of
// them cannot answer.
enum class Chip { kLm78, kLm75 };

class PortBackend {
public:
    virtual ~PortBackend() = default;
    virtual std::uint8_t ReadPortByte(std::uint16_t port) = 0;
    virtual void WritePortByte(std::uint16_t port, std::uint8_t value) = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;

    // Why `chip` cannot answer on this road, as one line for the user
    // (what was tried, what failed, what to do); empty when nothing known
    // stands in its way. It may change while the program runs (a road that
    // stops), and may be asked from another thread than the one making
    // the port accesses.
    virtual std::string NoAnswerReason(Chip /*chip*/) const { return {}; }

    // Where this road's reading of `chip` comes from: a short name for
    // logs and metrics ("LM78", "coretemp-isa-0000/temp1") and a sentence
    // for the user ("LM75 at 0x4C, read from the kernel's lm75 driver"),
    // empty where the chip is read itself at its usual place. Asked once the
    // road is chosen, from any thread.
    virtual std::string SourceName(Chip chip) const {
        return chip == Chip::kLm78 ? "LM78" : "LM75";
    }
    virtual std::string SourceDescription(Chip /*chip*/) const { return {}; }
};

// The backend must outlive every port access made through it. Until one is
// chosen, the ports behave as a bus where nothing answers. The choice is
// the process's, made on the window's thread; a thread may put one of its
// own in front of it (ScopedThreadPorts).
void UsePortBackend(PortBackend& backend);
PortBackend& CurrentPortBackend();

// Uses a backend for the life of the object, then the one before.
class ScopedPorts {
public:
    explicit ScopedPorts(PortBackend& backend) : previous_(CurrentPortBackend()) {
        UsePortBackend(backend);
    }
    ~ScopedPorts() { UsePortBackend(previous_); }
    ScopedPorts(const ScopedPorts&) = delete;
    ScopedPorts& operator=(const ScopedPorts&) = delete;

private:
    PortBackend& previous_;
};

// The calling thread's port accesses go to `backend` for the life of the
// object, whatever the process uses: the bus thread's conversations, which
// shutdown can cut off. Not nested.
class ScopedThreadPorts {
public:
    explicit ScopedThreadPorts(PortBackend& backend);
    ~ScopedThreadPorts();
    ScopedThreadPorts(const ScopedThreadPorts&) = delete;
    ScopedThreadPorts& operator=(const ScopedThreadPorts&) = delete;
};

}  // namespace kelvane::io

std::uint8_t ReadPortByte(std::uint16_t port);
void WritePortByte(std::uint16_t port, std::uint8_t value);
void Sleep(std::uint32_t milliseconds);
