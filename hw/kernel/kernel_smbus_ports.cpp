// SPDX-License-Identifier: MIT
#include "hw/kernel/kernel_smbus_ports.h"

#include <utility>

#include "base/clock.h"
#include "hw/piix4/smbus_transfer.h"

namespace kelvane::hw::kernel {
namespace {
// Serves port accesses from a modelled host and kernel reads. The host's window goes to host_,
// which runs its transfers on bus_, while the LM78 pair goes to bus_ directly, so both share one
// descriptor and its current slave address. Ports outside these read as 0xFF and ignore writes.
constexpr std::uint8_t kNothingThere = 0xFF;
// The LM78's index register has seven bits; bit 7 reads as its busy flag.
constexpr std::uint8_t kIndexMask = 0x7F;
}  // namespace

KernelSmbusPorts::KernelSmbusPorts(I2cDevCalls& calls, int fd, KernelRoadSettings settings)
    : lm78Reason_(std::move(settings.lm78Reason)),
      lm75Reason_(std::move(settings.lm75Reason)),
      bus_(calls, fd, settings.reads, std::move(settings.forcing)) {}

std::uint8_t KernelSmbusPorts::ReadPortByte(std::uint16_t port) {
    if (kHostPorts.Contains(port)) {
        const std::uint8_t offset = kHostPorts.Offset(port);
        const std::uint8_t value = host_.Read(offset);
        // host_ knows nothing of the hang and would report the transfer as ended, so the busy flag
        // is laid over its status here.
        if (offset == piix4::Piix4Host::kStatusOffset && hostHung_) {
            return value | piix4::kHostBusy;
        }
        return value;
    }
    if (port == kLm78IndexPort) return lm78Index_;
    if (port == kLm78DataPort)
        return bus_.ReadByteData(kLm78Address, lm78Index_).value_or(kNothingThere);
    return kNothingThere;
}

void KernelSmbusPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    if (kHostPorts.Contains(port)) {
        const std::uint8_t offset = kHostPorts.Offset(port);
        if (offset == piix4::Piix4Host::kAddressOffset) hostHung_ = false;
        host_.Write(offset, value);
        // The transfer runs inside the control write above, so its timeout is known by now. Asking
        // also clears it, so a later control write that starts nothing cannot report it again.
        if (offset == piix4::Piix4Host::kControlOffset && bus_.TakeTimedOut()) hostHung_ = true;
    } else if (port == kLm78IndexPort) {
        // A write of 0x9A is kept as 0x1A, so reading the index port back never shows the chip as
        // busy.
        lm78Index_ = value & kIndexMask;
    }
}

void KernelSmbusPorts::Sleep(std::uint32_t milliseconds) { base::SleepFor(milliseconds); }

std::string KernelSmbusPorts::NoAnswerReason(io::Chip chip) const {
    return chip == io::Chip::kLm78 ? lm78Reason_ : lm75Reason_;
}

}  // namespace kelvane::hw::kernel
