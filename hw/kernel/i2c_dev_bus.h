#pragma once
// The kernel's SMBus behind the PIIX4 host's registers: each transfer the
// host starts is one transfer through /dev/i2c-N, so the kernel serialises
// it with its own drivers' transfers. The road only ever reads: anything
// but a byte-data or word-data read ends as FAILED without reaching the
// kernel.

#include <cstdint>
#include <optional>

#include "hw/kernel/i2c_dev.h"
#include "hw/piix4/smbus_transfer.h"
#include "hw/result.h"

namespace kelvane::hw::kernel {

class I2cDevBus final : public piix4::TransferBus {
public:
    // Takes the open descriptor and closes it; the calls must outlive the bus.
    I2cDevBus(I2cDevCalls& calls, int fd);
    ~I2cDevBus() override;
    I2cDevBus(const I2cDevBus&) = delete;
    I2cDevBus& operator=(const I2cDevBus&) = delete;

    piix4::TransferOutcome Run(const piix4::TransferRequest& request) override;

    // One byte-data read, outside the host's registers.
    Result<std::uint8_t> ReadByteData(std::uint8_t address, std::uint8_t command);

private:
    // The kernel's byte or word.
    Result<std::uint16_t> Read(std::uint8_t address, piix4::Protocol protocol,
                               std::uint8_t command);

    I2cDevCalls& calls_;
    int fd_;
    std::optional<std::uint8_t> aimedAt_;  // the slave address the descriptor uses now
};

// How the host reports a kernel transfer that failed with this errno.
piix4::TransferResult ResultOfErrno(int error);

}  // namespace kelvane::hw::kernel
