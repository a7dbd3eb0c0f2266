// SPDX-License-Identifier: MIT
#include "sim/board/lm78.h"

#include "sim/board/celsius.h"

namespace kelvane::sim::board {
namespace {
constexpr std::uint8_t kIndexMask = 0x7F;  // bit 7 of the index port is the busy bit
constexpr std::uint8_t kAddressMask = 0x7F;
constexpr std::uint8_t kFloating = 0xFF;
}  // namespace

Lm78::Lm78() {
    registers_[kConfigurationRegister] = 0x08;
    registers_[kSerialAddressRegister] = kDefaultAddress;
    registers_[kChipIdRegister] = 0x00;
}

void Lm78::SetTemperature(double celsius) {
    if (const auto steps = ToSteps(celsius, 1)) degrees_ = *steps;
}

std::uint8_t Lm78::ReadIndexPort() const {
    // The chip never has a conversion in progress that blocks the port, so
    // the busy bit reads clear.
    return isaPresent_ ? isaIndex_ : kFloating;
}

void Lm78::WriteIndexPort(std::uint8_t value) {
    if (isaPresent_) isaIndex_ = value & kIndexMask;
}

std::uint8_t Lm78::ReadDataPort() { return isaPresent_ ? ReadRegister(isaIndex_) : kFloating; }

void Lm78::WriteDataPort(std::uint8_t value) {
    if (isaPresent_) WriteRegister(isaIndex_, value);
}

// The serial address register holds the address in its low seven bits; a
// write to it takes effect from the next transfer.
bool Lm78::Acknowledges(std::uint8_t address) const {
    return smbusPresent_ && address == (registers_[kSerialAddressRegister] & kAddressMask);
}

void Lm78::BeginWrite() { expectPointer_ = true; }

void Lm78::WriteByte(std::uint8_t value) {
    if (expectPointer_) {
        smbusPointer_ = value & kIndexMask;
        expectPointer_ = false;
    } else {
        WriteRegister(smbusPointer_, value);
    }
}

std::uint8_t Lm78::ReadByte() { return ReadRegister(smbusPointer_); }

std::uint8_t Lm78::ReadRegister(std::uint8_t index) {
    if (index == kTemperatureRegister) {
        // Each read is a fresh conversion of whatever the source now says.
        if (source_) {
            if (const auto celsius = source_()) SetTemperature(*celsius);
        }
        return temperatureByte_.value_or(static_cast<std::uint8_t>(degrees_));
    }
    return registers_[index];
}

void Lm78::WriteRegister(std::uint8_t index, std::uint8_t value) {
    switch (index) {
        case kTemperatureRegister:
        case kChipIdRegister:
            break;  // read-only
        default:
            registers_[index] = value;
    }
}

}  // namespace kelvane::sim::board
