#pragma once
// A fake kernel behind /dev/i2c-N: opening answers from a table of paths,
// every call is recorded, and each read answers from a table of replies or
// from a bus of device models on the other side (the kernel's word holding
// the first byte on the wire in its low half).

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "hw/kernel/i2c_dev.h"
#include "hw/piix4/smbus_transfer.h"

namespace kelvane::testing {

struct I2cCall {
    enum Kind { kOpen, kUseAddress, kReadByteData, kReadWordData, kClose };
    Kind kind;
    int argument;  // the address for kUseAddress, the command for reads, else the fd
    friend bool operator==(const I2cCall&, const I2cCall&) = default;
};
void PrintTo(const I2cCall& call, std::ostream* out);

class FakeI2cDev final : public hw::kernel::I2cDevCalls {
public:
    static constexpr int kFd = 7;

    // Paths that open (to kFd), or fail with -errno; any other path: -ENOENT.
    void SetOpen(const std::string& path, int result) { opens_[path] = result; }
    // What a read of `command` at the aimed address gives: a value or -errno.
    void Reply(bool word, std::uint8_t address, std::uint8_t command, int result) {
        replies_[{word, address, command}] = result;
    }
    // Reads not in the table are run on these devices instead (or -ENXIO).
    void SetWire(hw::piix4::TransferBus* wire) { wire_ = wire; }
    void FailUseAddress(int result) { useAddressResult_ = result; }

    int Open(const std::string& path) override;
    int UseAddress(int fd, std::uint8_t address) override;
    int ReadByteData(int fd, std::uint8_t command) override;
    int ReadWordData(int fd, std::uint8_t command) override;
    void Close(int fd) override;

    std::vector<I2cCall> calls;
    std::vector<std::string> opened;

private:
    int Read(bool word, std::uint8_t command);

    std::map<std::string, int> opens_;
    std::map<std::tuple<bool, std::uint8_t, std::uint8_t>, int> replies_;
    hw::piix4::TransferBus* wire_ = nullptr;
    int useAddressResult_ = 0;
    int address_ = -1;
};

}  // namespace kelvane::testing
