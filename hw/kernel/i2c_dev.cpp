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
    int Open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }

    int UseAddress(int fd, std::uint8_t address) override {
        // FORCE, because a kernel driver (lm75 at 0x4C) holding the address
        // refuses a plain I2C_SLAVE with EBUSY. That is safe here: every
        // transfer made through this descriptor is a read through a command
        // byte, which changes nothing in the chip the driver relies on.
        return ::ioctl(fd, I2C_SLAVE_FORCE, static_cast<unsigned long>(address)) == 0 ? 0 : -errno;
    }

    // libi2c gives the value, or minus the errno of the failed transfer.
    int ReadByteData(int fd, std::uint8_t command) override {
        return i2c_smbus_read_byte_data(fd, command);
    }
    int ReadWordData(int fd, std::uint8_t command) override {
        return i2c_smbus_read_word_data(fd, command);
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
