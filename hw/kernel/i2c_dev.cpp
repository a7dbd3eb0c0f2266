#include "hw/kernel/i2c_dev.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <i2c/smbus.h>
#include <linux/i2c-dev.h>
}

namespace kelvane::hw::kernel {
namespace {

class SystemCalls final : public I2cDevCalls {
public:
    Result<int> Open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return Error(errno);
        return fd;
    }

    Status UseAddress(int fd, std::uint8_t address) override {
        // FORCE, because a kernel driver (lm75 at 0x4C) holding the address
        // refuses a plain I2C_SLAVE with EBUSY. That is safe here: every
        // transfer made through this descriptor is a read through a command
        // byte, which changes nothing in the chip the driver relies on.
        if (::ioctl(fd, I2C_SLAVE_FORCE, static_cast<unsigned long>(address)) != 0) {
            return Error(errno);
        }
        return {};
    }

    // libi2c gives the value, or minus the errno of the failed transfer.
    Result<std::uint8_t> ReadByteData(int fd, std::uint8_t command) override {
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

}  // namespace kelvane::hw::kernel
