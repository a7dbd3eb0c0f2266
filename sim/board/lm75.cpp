// SPDX-License-Identifier: MIT
#include "sim/board/lm75.h"

#include "sim/board/celsius.h"

namespace kelvane::sim::board {

void Lm75::SetTemperature(double celsius) {
    if (const auto steps = ToSteps(celsius, 2)) halfDegrees_ = *steps;
}

std::uint16_t Lm75::Encode(int halfDegrees) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(halfDegrees * 128));
}

bool Lm75::Acknowledges(std::uint8_t address) const { return present_ && address == kAddress; }

void Lm75::BeginWrite() {
    expectPointer_ = true;
    byteIndex_ = 0;
}

void Lm75::BeginRead() {
    byteIndex_ = 0;
    // A read of the temperature register is what the monitor's polling
    // amounts to, so that is when the chip takes a fresh conversion.
    if (pointer_ == kTemperature && source_) {
        if (const auto celsius = source_()) SetTemperature(*celsius);
    }
}

void Lm75::WriteByte(std::uint8_t value) {
    if (expectPointer_) {
        // Only the low two bits select a register; the rest must be zero.
        pointer_ = value & 0x03;
        expectPointer_ = false;
        return;
    }
    const unsigned index = byteIndex_++;
    switch (pointer_) {
        case kTemperature:
            break;  // read-only
        case kConfiguration:
            if (index == 0) configuration_ = value;
            break;
        case kThyst:
        case kTos: {
            std::uint16_t& limit = pointer_ == kThyst ? thyst_ : tos_;
            // A one-byte write sets whole degrees; the second byte carries
            // only the half-degree bit.
            if (index == 0) limit = static_cast<std::uint16_t>(value << 8);
            if (index == 1) limit = static_cast<std::uint16_t>((limit & 0xFF00) | (value & 0x80));
            break;
        }
    }
}

std::uint16_t Lm75::RegisterWord() const {
    switch (pointer_) {
        case kTemperature:
            if (temperatureByte_) return static_cast<std::uint16_t>(*temperatureByte_ << 8);
            return Encode(halfDegrees_);
        case kConfiguration:
            // A one-byte register repeats its byte on a longer read.
            return static_cast<std::uint16_t>(configuration_ << 8 | configuration_);
        case kThyst:
            return thyst_;
        default:
            return tos_;
    }
}

std::uint8_t Lm75::ReadByte() {
    const std::uint16_t word = RegisterWord();
    const bool msb = byteIndex_++ % 2 == 0;
    return static_cast<std::uint8_t>(msb ? word >> 8 : word & 0xFF);
}

}  // namespace kelvane::sim::board
