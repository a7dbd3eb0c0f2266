// SPDX-License-Identifier: MIT
#include "sim/board/faulty_host.h"

namespace kelvane::sim::board {
using hw::piix4::Piix4Host;

std::uint8_t FaultyHost::Read(std::uint8_t offset) {
    if (offset == Piix4Host::kStatusOffset) {
        const std::uint8_t stuckBits = errorBitStuck_ ? hw::piix4::kBusError : 0;
        // A wedged host is not asked: its status read would count down.
        if (stuckBusy_) {
            return static_cast<std::uint8_t>(host_.LatchedBits() | stuckBits |
                                             hw::piix4::kHostBusy);
        }
        return static_cast<std::uint8_t>(host_.Read(offset) | stuckBits);
    }
    if (offset == Piix4Host::kData0Offset && garbageInData0_) return JunkByte(host_.Read(offset));
    return host_.Read(offset);
}

void FaultyHost::Write(std::uint8_t offset, std::uint8_t value) {
    // A host that reads busy or latched starts nothing; the control
    // register reads the same either way, its start bit reading 0.
    if (offset == Piix4Host::kControlOffset && (stuckBusy_ || errorBitStuck_)) {
        value &= static_cast<std::uint8_t>(~Piix4Host::kStartBit);
    }
    host_.Write(offset, value);
}

std::uint8_t FaultyHost::JunkByte(std::uint8_t real) {
    // xorshift32; never the real byte and never the same junk twice running,
    // so a reader that retries sees it change.
    std::uint8_t junk;
    do {
        junkState_ ^= junkState_ << 13;
        junkState_ ^= junkState_ >> 17;
        junkState_ ^= junkState_ << 5;
        junk = static_cast<std::uint8_t>(junkState_);
    } while (junk == real || junk == lastJunk_);
    lastJunk_ = junk;
    return junk;
}

}  // namespace kelvane::sim::board
