// SPDX-License-Identifier: MIT
#pragma once
// A fake kernel behind /dev/i2c-N: opening answers from a table of paths,
// every call is recorded, and each read answers from a table of replies or
// from a bus of device models on the other side (the kernel's word holding
// the first byte on the wire in its low half). The adapter can do what a
// PIIX4's can unless told otherwise, and an address a driver holds refuses
// a plain aim with EBUSY, as the kernel does.

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hw/kernel/i2c_dev.h"
#include "hw/piix4/smbus_transfer.h"
#include "hw/result.h"

namespace kelvane::testing {

struct I2cCall {
    enum Kind {
        kOpen,
        kFunctionality,
        kUseAddress,
        kForceAddress,
        kReadByteData,
        kReadWordData,
        kClose
    };
    Kind kind;
    int argument;  // the address for kUseAddress (I2C_SLAVE) and kForceAddress
                   // (I2C_SLAVE_FORCE), the command for reads, the errno of kOpen
                   // (0: opened), the fd for kClose and kFunctionality
    friend bool operator==(const I2cCall&, const I2cCall&) = default;
};
void PrintTo(const I2cCall& call, std::ostream* out);

class FakeI2cDev final : public hw::kernel::I2cDevCalls {
public:
    static constexpr int kFd = 7;

    // Paths that open (to kFd) with 0, or fail with this errno; any other
    // path fails with ENOENT.
    void SetOpen(const std::string& path, int error) { opens_[path] = error; }
    // What a read of `command` at the aimed address gives: the word (of
    // which a byte read takes the low byte), or the errno it fails with.
    void Reply(bool word, std::uint8_t address, std::uint8_t command,
               hw::Result<std::uint16_t> result) {
        replies_.insert_or_assign({word, address, command}, std::move(result));
    }
    // Reads not in the table are run on these devices instead (or fail with ENXIO).
    void SetWire(hw::piix4::TransferBus* wire) { wire_ = wire; }
    // Aiming fails with this errno; 0 aims.
    void FailUseAddress(int error) { useAddressError_ = error; }
    // What I2C_FUNCS gives (a PIIX4's mask by default), or the errno it fails with.
    void SetFunctionality(hw::Result<unsigned long> functionality) {
        functionality_ = std::move(functionality);
    }
    // A kernel driver holds the address: a plain aim at it fails with EBUSY.
    void HoldAddress(std::uint8_t address) { held_.insert(address); }

    hw::Result<int> Open(const std::string& path) override;
    hw::Result<unsigned long> Functionality(int fd) override;
    hw::Status UseAddress(int fd, std::uint8_t address, bool force) override;
    hw::Result<std::uint8_t> ReadByteData(int fd, std::uint8_t command) override;
    hw::Result<std::uint16_t> ReadWordData(int fd, std::uint8_t command) override;
    void Close(int fd) override;

    std::vector<I2cCall> calls;
    std::vector<std::string> opened;

private:
    hw::Result<std::uint16_t> Read(bool word, std::uint8_t command);

    std::map<std::string, int> opens_;
    std::map<std::tuple<bool, std::uint8_t, std::uint8_t>, hw::Result<std::uint16_t>> replies_;
    hw::piix4::TransferBus* wire_ = nullptr;
    int useAddressError_ = 0;
    // i2c-piix4's: quick, byte, byte data, word data, block data.
    hw::Result<unsigned long> functionality_ =
        0x00010000UL | 0x00060000UL | 0x00180000UL | 0x00600000UL | 0x03000000UL;
    std::set<std::uint8_t> held_;
    int address_ = -1;
};

}  // namespace kelvane::testing
