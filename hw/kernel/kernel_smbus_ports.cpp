#include "hw/kernel/kernel_smbus_ports.h"

#include "base/clock.h"

namespace kelvane::hw::kernel {
namespace {
constexpr std::uint8_t kNothingThere = 0xFF;
// The LM78's index register has seven bits; bit 7 reads as its busy flag.
constexpr std::uint8_t kIndexMask = 0x7F;
}  // namespace

KernelSmbusPorts::KernelSmbusPorts(I2cDevCalls& calls, int fd) : bus_(calls, fd) {}

std::uint8_t KernelSmbusPorts::ReadPortByte(std::uint16_t port) {
    if (kHostPorts.Contains(port)) return host_.Read(kHostPorts.Offset(port));
    if (port == kLm78IndexPort) return lm78Index_;
    if (port == kLm78DataPort)
        return bus_.ReadByteData(kLm78Address, lm78Index_).value_or(kNothingThere);
    return kNothingThere;
}

void KernelSmbusPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    if (kHostPorts.Contains(port)) {
        host_.Write(kHostPorts.Offset(port), value);
    } else if (port == kLm78IndexPort) {
        lm78Index_ = value & kIndexMask;
    }
}

void KernelSmbusPorts::Sleep(std::uint32_t milliseconds) { base::SleepFor(milliseconds); }

}  // namespace kelvane::hw::kernel
