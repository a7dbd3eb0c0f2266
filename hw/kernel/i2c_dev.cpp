// SPDX-License-Identifier: MIT
#include "hw/kernel/i2c_dev.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <i2c/smbus.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
}

namespace kelvane::hw::kernel {
namespace {

// Carries out the i2c-dev calls with open, ioctl and libi2c, and turns each reported failure into
// an Error holding a positive errno. It keeps no state: the slave address belongs to the open
// descriptor, so UseAddress must come before the reads on that descriptor, and whoever called Open
// must call Close.
class SystemCalls final : public I2cDevCalls {
public:
    Result<int> Open(const std::string& path) override {
        // O_CLOEXEC keeps the adapter's descriptor out of programs this process starts.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return Error(errno);
        return fd;
    }

    Result<unsigned long> Functionality(int fd) override {
        unsigned long functionality = 0;
        if (::ioctl(fd, I2C_FUNCS, &functionality) != 0) return Error(errno);
        return functionality;
    }

    Status UseAddress(int fd, std::uint8_t address, bool force) override {
        const unsigned long request = force ? I2C_SLAVE_FORCE : I2C_SLAVE;
        if (::ioctl(fd, request, static_cast<unsigned long>(address)) != 0) return Error(errno);
        return {};
    }

    // libi2c gives the value, or minus the errno of the failed transfer.
    Result<std::uint8_t> ReadByteData(int fd, std::uint8_t command) override {
        // The wider signed type keeps data and failures apart: a byte of 0xFF arrives as 255,
        // while -6 is a failure and becomes Error(6).
        const std::int32_t value = i2c_smbus_read_byte_data(fd, command);
        if (value < 0) return Error(-value);
        return static_cast<std::uint8_t>(value & 0xFF);
    }
    Result<std::uint16_t> ReadWordData(int fd, std::uint8_t command) override {
        const std::int32_t value = i2c_smbus_read_word_data(fd, command);
        if (value < 0) return Error(-value);
        return static_cast<std::uint16_t>(value & 0xFFFF);
    }

    void Close(int fd) override { ::close(fd); }
};

}  // namespace

I2cDevCalls& SystemI2cDev() {
    static SystemCalls calls;
    return calls;
}

std::string I2cDevPath(int adapter) { return "/dev/i2c-" + std::to_string(adapter); }

// The two reads are tested separately, as an adapter may offer one without the other. A mask of 0
// gives false for both, unlike a default AdapterReads, which has both true.
AdapterReads ReadsOf(unsigned long functionality) {
    return {.byteData = (functionality & I2C_FUNC_SMBUS_READ_BYTE_DATA) != 0,
            .wordData = (functionality & I2C_FUNC_SMBUS_READ_WORD_DATA) != 0};
}

}  // namespace kelvane::hw::kernel
