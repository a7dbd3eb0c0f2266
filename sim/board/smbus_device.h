// SPDX-License-Identifier: MIT
#pragma once
// What the SMBus host sees of a device: whether it acknowledges its address,
// and the bytes it takes and sends after that. Each transfer starts with a
// write phase (the command byte, then any data), a read phase, or a write
// phase followed by a repeated start and a read phase.

#include <cstdint>

namespace kelvane::sim::board {

class SmbusDevice {
public:
    virtual ~SmbusDevice() = default;

    // address is the 7-bit slave address.
    virtual bool Acknowledges(std::uint8_t address) const = 0;

    // A start (or repeated start) addressed to this device.
    virtual void BeginWrite() = 0;
    virtual void BeginRead() = 0;

    virtual void WriteByte(std::uint8_t value) = 0;
    virtual std::uint8_t ReadByte() = 0;
};

}  // namespace kelvane::sim::board
