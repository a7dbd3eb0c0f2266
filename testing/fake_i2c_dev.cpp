#include "testing/fake_i2c_dev.h"

#include <cerrno>

namespace kelvane::testing {

using hw::piix4::Protocol;
using hw::piix4::TransferResult;

void PrintTo(const I2cCall& call, std::ostream* out) {
    static const char* const kNames[] = {"open", "use address", "read byte data", "read word data",
                                         "close"};
    *out << kNames[call.kind] << " 0x" << std::hex << call.argument << std::dec;
}

int FakeI2cDev::Open(const std::string& path) {
    opened.push_back(path);
    const auto it = opens_.find(path);
    const int result = it == opens_.end() ? -ENOENT : it->second;
    calls.push_back({I2cCall::kOpen, result});
    return result == 0 ? kFd : result;
}

int FakeI2cDev::UseAddress(int, std::uint8_t address) {
    calls.push_back({I2cCall::kUseAddress, address});
    address_ = useAddressResult_ == 0 ? address : -1;
    return useAddressResult_;
}

int FakeI2cDev::ReadByteData(int, std::uint8_t command) {
    calls.push_back({I2cCall::kReadByteData, command});
    return Read(false, command);
}

int FakeI2cDev::ReadWordData(int, std::uint8_t command) {
    calls.push_back({I2cCall::kReadWordData, command});
    return Read(true, command);
}

void FakeI2cDev::Close(int fd) { calls.push_back({I2cCall::kClose, fd}); }

int FakeI2cDev::Read(bool word, std::uint8_t command) {
    if (address_ < 0) return -EINVAL;  // the kernel needs an address first
    const auto address = static_cast<std::uint8_t>(address_);
    if (const auto it = replies_.find({word, address, command}); it != replies_.end()) {
        return it->second;
    }
    if (!wire_) return -ENXIO;
    const hw::piix4::TransferOutcome outcome =
        wire_->Run({.address = address,
                    .read = true,
                    .protocol = word ? Protocol::kWordData : Protocol::kByteData,
                    .command = command});
    switch (outcome.result) {
        case TransferResult::kDone:
            return outcome.data0.value_or(0xFF) | (word ? outcome.data1.value_or(0xFF) << 8 : 0);
        case TransferResult::kNoAcknowledge:
            return -ENXIO;
        case TransferResult::kCollision:
            return -EAGAIN;
        case TransferResult::kFailed:
            return -ETIMEDOUT;
    }
    return -EIO;
}

}  // namespace kelvane::testing
