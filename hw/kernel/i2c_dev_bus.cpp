#include "hw/kernel/i2c_dev_bus.h"

#include <cerrno>

namespace kelvane::hw::kernel {

using piix4::Protocol;
using piix4::TransferOutcome;
using piix4::TransferResult;

piix4::TransferResult ResultOfErrno(int error) {
    switch (error) {
        case ENXIO:  // the address was not acknowledged
        case EIO:    // nor a byte after it (some adapters say so)
            return TransferResult::kNoAcknowledge;
        case EAGAIN:  // arbitration lost to another master
            return TransferResult::kCollision;
        default:  // ETIMEDOUT, and whatever else went wrong part-way
            return TransferResult::kFailed;
    }
}

I2cDevBus::I2cDevBus(I2cDevCalls& calls, int fd) : calls_(calls), fd_(fd) {}

I2cDevBus::~I2cDevBus() { calls_.Close(fd_); }

Result<std::uint16_t> I2cDevBus::Read(std::uint8_t address, Protocol protocol,
                                      std::uint8_t command) {
    if (aimedAt_ != address) {
        if (const Status aimed = calls_.UseAddress(fd_, address); !aimed) {
            aimedAt_.reset();
            return aimed.error();
        }
        aimedAt_ = address;
    }
    if (protocol == Protocol::kWordData) return calls_.ReadWordData(fd_, command);
    const Result<std::uint8_t> byte = calls_.ReadByteData(fd_, command);
    if (!byte) return byte.error();
    return *byte;
}

TransferOutcome I2cDevBus::Run(const piix4::TransferRequest& request) {
    const bool readsData =
        request.protocol == Protocol::kByteData || request.protocol == Protocol::kWordData;
    if (!request.read || !readsData) return {.result = TransferResult::kFailed};

    const Result<std::uint16_t> value = Read(request.address, request.protocol, request.command);
    if (!value) return {.result = ResultOfErrno(value.error().code)};
    TransferOutcome outcome{.result = TransferResult::kDone,
                            .data0 = static_cast<std::uint8_t>(*value & 0xFF)};
    // The kernel's word holds the first byte on the wire in its low half.
    if (request.protocol == Protocol::kWordData) {
        outcome.data1 = static_cast<std::uint8_t>((*value >> 8) & 0xFF);
    }
    return outcome;
}

Result<std::uint8_t> I2cDevBus::ReadByteData(std::uint8_t address, std::uint8_t command) {
    const Result<std::uint16_t> value = Read(address, Protocol::kByteData, command);
    if (!value) return value.error();
    return static_cast<std::uint8_t>(*value & 0xFF);
}

}  // namespace kelvane::hw::kernel
