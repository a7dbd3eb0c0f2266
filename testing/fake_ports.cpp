// SPDX-License-Identifier: MIT
#include "testing/fake_ports.h"

#include <cstdio>

namespace kelvane::testing {

// Scripted bytes answer the port reads, and each read, write and sleep is added to one list in the
// order it happens, which the counting methods then search. These three helpers build the entries
// for that list; a sleep has no port, so its milliseconds take that place.
PortEvent Read(std::uint16_t port, std::uint8_t value) { return {PortEvent::kRead, port, value}; }
PortEvent Write(std::uint16_t port, std::uint8_t value) { return {PortEvent::kWrite, port, value}; }
PortEvent Slept(std::uint32_t milliseconds) { return {PortEvent::kSleep, milliseconds, 0}; }

void PrintTo(const PortEvent& event, std::ostream* out) {
    char text[48];
    switch (event.kind) {
        case PortEvent::kRead:
            std::snprintf(text, sizeof text, "read 0x%X -> 0x%02X", event.port, event.value);
            break;
        case PortEvent::kWrite:
            std::snprintf(text, sizeof text, "write 0x%02X -> 0x%X", event.value, event.port);
            break;
        case PortEvent::kSleep:
            std::snprintf(text, sizeof text, "sleep %u ms", event.port);
            break;
    }
    *out << text;
}

// Replaces whatever was left of an earlier script for the port.
void FakePorts::Script(std::uint16_t port, std::vector<std::uint8_t> bytes) {
    scripts_[port] = std::deque<std::uint8_t>(bytes.begin(), bytes.end());
}

std::uint8_t FakePorts::ReadPortByte(std::uint16_t port) {
    std::uint8_t value = unscripted_;
    if (auto it = scripts_.find(port); it != scripts_.end() && !it->second.empty()) {
        value = it->second.front();
        // The last byte is never removed and repeats for good: a script of 0x01, 0x00 reads 0x01
        // once and 0x00 from then on. An empty script reads like a port without one.
        if (it->second.size() > 1) it->second.pop_front();
    }
    events_.push_back(Read(port, value));
    return value;
}

// Only recorded: a write doesn't change what the port reads next.
void FakePorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    events_.push_back(Write(port, value));
}

// Returns at once, so waits in the code under test cost no time.
void FakePorts::Sleep(std::uint32_t milliseconds) { events_.push_back(Slept(milliseconds)); }

// For sleeps `port` is compared with the duration, so Count(kSleep, 10) gives the number of 10 ms
// sleeps.
std::size_t FakePorts::Count(PortEvent::Kind kind, std::uint16_t port) const {
    std::size_t count = 0;
    for (const PortEvent& e : events_) count += e.kind == kind && e.port == port;
    return count;
}

std::uint32_t FakePorts::SleptMilliseconds() const {
    std::uint32_t total = 0;
    for (const PortEvent& e : events_) total += e.kind == PortEvent::kSleep ? e.port : 0;
    return total;
}

}  // namespace kelvane::testing
