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
    // Aims later transfers on `fd` at a 7-bit slave address.
    virtual Status UseAddress(int fd, std::uint8_t address) = 0;
    // The byte or the word read (the word's low byte first on the wire).
    virtual Result<std::uint8_t> ReadByteData(int fd, std::uint8_t command) = 0;
    virtual Result<std::uint16_t> ReadWordData(int fd, std::uint8_t command) = 0;
    virtual void Close(int fd) = 0;
};

// The machine's /dev/i2c-N, through i2c-tools' libi2c.
I2cDevCalls& SystemI2cDev();

// "/dev/i2c-N"
std::string I2cDevPath(int adapter);

}  // namespace kelvane::hw::kernel
