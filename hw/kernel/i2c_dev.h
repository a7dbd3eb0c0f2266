// SPDX-License-Identifier: MIT
#pragma once
// The kernel's i2c-dev interface, as the calls the kernel road makes on it.
// Each gives what the kernel gave, or the errno it failed with, so tests
// can stand a fake kernel behind the road.

#include <cstdint>
#include <string>

#include "hw/result.h"

namespace kelvane::hw::kernel {

class I2cDevCalls {
public:
    virtual ~I2cDevCalls() = default;
    // A descriptor for the device file.
    virtual Result<int> Open(const std::string& path) = 0;
    // What the adapter can do: I2C_FUNCS's mask (linux/i2c.h's I2C_FUNC_*).
    virtual Result<unsigned long> Functionality(int fd) = 0;
    // Aims later transfers on `fd` at a 7-bit slave address: I2C_SLAVE,
    // which fails with EBUSY while a kernel driver holds the address, or
    // with `force` I2C_SLAVE_FORCE, which does not.
    virtual Status UseAddress(int fd, std::uint8_t address, bool force) = 0;
    // The byte or the word read (the word's low byte first on the wire).
    virtual Result<std::uint8_t> ReadByteData(int fd, std::uint8_t command) = 0;
    virtual Result<std::uint16_t> ReadWordData(int fd, std::uint8_t command) = 0;
    virtual void Close(int fd) = 0;
};

// The machine's /dev/i2c-N, through i2c-tools' libi2c.
I2cDevCalls& SystemI2cDev();

// "/dev/i2c-N"
std::string I2cDevPath(int adapter);

// The two reads the road makes, as an adapter's functionality has them.
struct AdapterReads {
    bool byteData = true;  // SMBus read byte data: the LM78
    bool wordData = true;  // SMBus read word data: the LM75

    friend bool operator==(const AdapterReads&, const AdapterReads&) = default;
};
AdapterReads ReadsOf(unsigned long functionality);

}  // namespace kelvane::hw::kernel
