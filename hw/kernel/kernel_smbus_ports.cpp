// SPDX-License-Identifier: MIT
#include "hw/kernel/kernel_smbus_ports.h"

#include <utility>

#include "base/clock.h"
#include "hw/piix4/smbus_transfer.h"

namespace kelvane::hw::kernel {
namespace {
constexpr std::uint8_t kNothingThere = 0xFF;
// The LM78's index register has seven bits; bit 7 reads as its busy flag.
constexpr std::uint8_t kIndexMask = 0x7F;
}  // namespace

// The bus keeps its default of reading addresses a driver holds, after telling `forcing`. `host_`
// is built on `bus_`, so `bus_` must stay declared before it.
KernelSmbusPorts::KernelSmbusPorts(I2cDevCalls& calls, int fd, KernelRoadSettings settings)
    : lm78Reason_(std::move(settings.lm78Reason)),
      lm75Reason_(std::move(settings.lm75Reason)),
      bus_(calls, fd, settings.reads, std::move(settings.forcing)) {}

std::uint8_t KernelSmbusPorts::ReadPortByte(std::uint16_t port) {
    const piix4::DecodedPort decoded = piix4::DecodePort(kLayout, port);
    switch (decoded.target) {
        case piix4::PortTarget::kHostRegister: {
            const std::uint8_t value = host_.Read(decoded.hostOffset);
            // Only the status register shows the hang: the busy bit is added to what the host
            // gives, so a latched 0x10 reads as 0x11.
            if (decoded.hostOffset == piix4::Piix4Host::kStatusOffset && hostHung_) {
                return value | piix4::kHostBusy;
            }
            return value;
        }
        case piix4::PortTarget::kLm78Index:
            return lm78Index_;
        case piix4::PortTarget::kLm78Data:
            // Goes round the host, so its registers and `hostHung_` stay as they are. A register
            // that really holds 0xFF looks the same as a failed read.
            return bus_.ReadByteData(kLm78Address, lm78Index_).value_or(kNothingThere);
        case piix4::PortTarget::kNothing:
            break;
    }
    return kNothingThere;
}

void KernelSmbusPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    const piix4::DecodedPort decoded = piix4::DecodePort(kLayout, port);
    switch (decoded.target) {
        case piix4::PortTarget::kHostRegister:
            if (decoded.hostOffset == piix4::Piix4Host::kAddressOffset) hostHung_ = false;
            host_.Write(decoded.hostOffset, value);
            // A start runs the whole transfer inside the Write above, so the timeout is known only
            // after it. Taking the flag clears it, so a later control write that starts nothing
            // cannot report the same timeout again.
            if (decoded.hostOffset == piix4::Piix4Host::kControlOffset && bus_.TakeTimedOut()) {
                hostHung_ = true;
            }
            break;
        case piix4::PortTarget::kLm78Index:
            // Writing 0xA0 stores 0x20, and the index port then reads back 0x20, never busy.
            lm78Index_ = value & kIndexMask;
            break;
        case piix4::PortTarget::kLm78Data:  // the road only reads
        case piix4::PortTarget::kNothing:
            break;
    }
}

void KernelSmbusPorts::Sleep(std::uint32_t milliseconds) { base::SleepFor(milliseconds); }

std::string KernelSmbusPorts::NoAnswerReason(io::Chip chip) const {
    return chip == io::Chip::kLm78 ? lm78Reason_ : lm75Reason_;
}

}  // namespace kelvane::hw::kernel
