// SPDX-License-Identifier: MIT
#pragma once
// A port backend for tests: each port answers from a script, and every
// read, write and sleep is recorded in order. Nothing really sleeps.

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <vector>

#include "io/ports.h"

namespace kelvane::testing {

struct PortEvent {
    enum Kind { kRead, kWrite, kSleep };
    Kind kind;
    std::uint32_t port;  // the sleep's milliseconds for kSleep
    std::uint8_t value;  // the byte read or written; 0 for kSleep

    friend bool operator==(const PortEvent&, const PortEvent&) = default;
};
PortEvent Read(std::uint16_t port, std::uint8_t value);
PortEvent Write(std::uint16_t port, std::uint8_t value);
PortEvent Slept(std::uint32_t milliseconds);
void PrintTo(const PortEvent& event, std::ostream* out);

class FakePorts final : public io::PortBackend {
public:
    // Reads of `port` return these bytes in turn; the last one repeats.
    void Script(std::uint16_t port, std::vector<std::uint8_t> bytes);
    // What an unscripted port reads (0xFF, an empty bus, by default).
    void SetUnscripted(std::uint8_t value) { unscripted_ = value; }

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;

    const std::vector<PortEvent>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    std::size_t Count(PortEvent::Kind kind, std::uint16_t port) const;
    std::uint32_t SleptMilliseconds() const;

private:
    std::map<std::uint16_t, std::deque<std::uint8_t>> scripts_;
    std::uint8_t unscripted_ = 0xFF;
    std::vector<PortEvent> events_;
};

using io::ScopedPorts;

}  // namespace kelvane::testing
