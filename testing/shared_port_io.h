// SPDX-License-Identifier: MIT
#pragma once
// A port fake in memory shared with the processes forked after it, so that
// a port keeper's traffic shows in the test: each port answers from a
// script (the last byte repeats), or reads back what was last written to it
// (as the host's address register does; 0x00 before any write), else reads
// 0xFF; and every read, write, grant and window-side sleep lands in one
// log, in order.
// Once made it neither allocates nor calls the kernel (but to name the
// process asking for a grant), as the keeper's seccomp filter requires.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "hw/direct/port_io.h"
#include "testing/fake_ports.h"

namespace kelvane::testing {

class SharedPortIo final : public hw::direct::PortIo {
public:
    SharedPortIo();
    // In a file instead, made afresh, so that a process run from a program
    // (not forked from the test) can hold it and the test read its log.
    explicit SharedPortIo(const std::filesystem::path& file);
    // The log of the ports held in `file`, as it stands.
    static std::vector<PortEvent> EventsIn(const std::filesystem::path& file);
    ~SharedPortIo() override;
    SharedPortIo(const SharedPortIo&) = delete;
    SharedPortIo& operator=(const SharedPortIo&) = delete;

    void Script(std::uint16_t port, const std::vector<std::uint8_t>& bytes);
    // The port reads back its last write, unless scripted.
    void Echo(std::uint16_t port);
    void Refuse(int error);  // every grant fails with it

    hw::Status Grant(std::uint16_t first, std::uint16_t count) override;
    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;
    void RecordSleep(std::uint32_t milliseconds);

    std::vector<PortEvent> Events() const;
    std::vector<hw::direct::PortRange> Grants() const;
    pid_t GrantedBy() const;  // the process that asked, 0 if none did

private:
    struct Shared;
    void Log(PortEvent event);
    Shared* shared_;
};

}  // namespace kelvane::testing
