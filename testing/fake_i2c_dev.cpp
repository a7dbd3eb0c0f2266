// SPDX-License-Identifier: MIT
#include "testing/fake_i2c_dev.h"

#include <cerrno>

namespace kelvane::testing {

using hw::piix4::Protocol;
using hw::piix4::TransferResult;

// The names follow the order of I2cCall::Kind and must change with it. The argument is printed in
// hexadecimal whatever it means, so an open that failed with ENOENT (2) reads "open 0x2"; the
// stream is then set back to decimal.
void PrintTo(const I2cCall& call, std::ostream* out) {
    static const char* const kNames[] = {"open",          "functionality",  "use address",
                                         "force address", "read byte data", "read word data",
                                         "close"};
    *out << kNames[call.kind] << " 0x" << std::hex << call.argument << std::dec;
}

// A recorded call holds only a number, so the path goes to `opened` and the outcome to `calls`.
// Both are noted for failed opens too.
hw::Result<int> FakeI2cDev::Open(const std::string& path) {
    opened.push_back(path);
    const auto it = opens_.find(path);
    const int error = it == opens_.end() ? ENOENT : it->second;
    calls.push_back({I2cCall::kOpen, error});
    if (error != 0) return hw::Error(error);
    return kFd;
}

hw::Result<unsigned long> FakeI2cDev::Functionality(int fd) {
    calls.push_back({I2cCall::kFunctionality, fd});
    return functionality_;
}

hw::Status FakeI2cDev::UseAddress(int, std::uint8_t address, bool force) {
    calls.push_back({force ? I2cCall::kForceAddress : I2cCall::kUseAddress, address});
    // A set error wins over everything, forced aims included; a held address stops only the plain
    // aim.
    const int error = useAddressError_ != 0            ? useAddressError_
                      : !force && held_.count(address) ? EBUSY
                                                       : 0;
    // A failed aim also drops the earlier address, so reads after it fail instead of reaching the
    // chip aimed at before.
    address_ = error == 0 ? address : -1;
    if (error != 0) return hw::Error(error);
    return {};
}

// The call is logged here and not in Read, which both widths share. A word of 0x1234 from the
// table gives the byte 0x34.
hw::Result<std::uint8_t> FakeI2cDev::ReadByteData(int, std::uint8_t command) {
    calls.push_back({I2cCall::kReadByteData, command});
    const hw::Result<std::uint16_t> value = Read(false, command);
    if (!value) return value.error();
    return static_cast<std::uint8_t>(*value & 0xFF);
}

hw::Result<std::uint16_t> FakeI2cDev::ReadWordData(int, std::uint8_t command) {
    calls.push_back({I2cCall::kReadWordData, command});
    return Read(true, command);
}

void FakeI2cDev::Close(int fd) { calls.push_back({I2cCall::kClose, fd}); }

// The table comes before the wire, so a test can override single registers of a device model.
hw::Result<std::uint16_t> FakeI2cDev::Read(bool word, std::uint8_t command) {
    if (address_ < 0) return hw::Error(EINVAL);  // the kernel needs an address first
    const auto address = static_cast<std::uint8_t>(address_);
    // The width is part of the key: a reply set for byte reads doesn't answer a word read of the
    // same command.
    if (const auto it = replies_.find({word, address, command}); it != replies_.end()) {
        return it->second;
    }
    if (!wire_) return hw::Error(ENXIO);
    const hw::piix4::TransferOutcome outcome =
        wire_->Run({.address = address,
                    .read = true,
                    .protocol = word ? Protocol::kWordData : Protocol::kByteData,
                    .command = command});
    switch (outcome.result) {
        case TransferResult::kDone:
            // Bytes 0x12 then 0x34 on the wire make the word 0x3412. A byte the outcome lacks
            // counts as 0xFF.
            return static_cast<std::uint16_t>(outcome.data0.value_or(0xFF) |
                                              (word ? outcome.data1.value_or(0xFF) << 8 : 0));
        case TransferResult::kNoAcknowledge:
            return hw::Error(ENXIO);
        case TransferResult::kCollision:
            return hw::Error(EAGAIN);
        case TransferResult::kFailed:
            return hw::Error(ETIMEDOUT);
    }
    return hw::Error(EIO);
}

}  // namespace kelvane::testing
