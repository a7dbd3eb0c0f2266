// SPDX-License-Identifier: MIT
#include "hw/hwmon/hwmon_ports.h"

#include <cmath>
#include <utility>

#include "io/port_map.h"

namespace kelvane::hw::hwmon {
namespace {

constexpr piix4::PortWindow kHostPorts{io::port_map::kHostBase};
static_assert(piix4::PortWindow::kPorts == io::port_map::kHostPorts);
// What an undriven ISA bus reads: the LM78 pair with nothing behind it.
constexpr std::uint8_t kNothingThere = 0xFF;
// The LM78's index register has seven bits; bit 7 reads as its busy flag.
constexpr std::uint8_t kIndexMask = 0x7F;
constexpr std::uint8_t kLm78Temperature = 0x27;
constexpr std::uint8_t kLm75Temperature = 0x00;
constexpr std::uint8_t kHalfDegree = 0x80;

}  // namespace

std::uint8_t RegisterByte(double celsius) {
    const double whole = std::floor(celsius);
    const int held = whole > INT8_MAX   ? INT8_MAX
                     : whole < INT8_MIN ? INT8_MIN
                                        : static_cast<int>(whole);
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(held));
}

std::uint8_t HalfDegreeByte(double celsius) {
    return celsius - std::floor(celsius) >= 0.5 ? kHalfDegree : 0;
}

HwmonPorts::HwmonPorts(SourceReader& reader, FrontSource lm78, FrontSource lm75)
    : reader_(reader), sources_{std::move(lm78), std::move(lm75)} {}

std::optional<double> HwmonPorts::ReadSource(io::Chip chip) {
    const std::size_t slot = Slot(chip);
    if (!sources_[slot].chosen) return std::nullopt;
    SourceReader::Result read = reader_.Read(chip);
    const std::lock_guard lock(mutex_);
    failure_[slot] = read.celsius ? std::string() : std::move(read.failure);
    return read.celsius;
}

piix4::TransferOutcome HwmonPorts::Bus::Run(const piix4::TransferRequest& request) {
    using piix4::Protocol;
    using piix4::TransferResult;
    if (!request.read) return {.result = TransferResult::kFailed};
    io::Chip chip;
    if (request.address == io::port_map::kLm78Address && request.protocol == Protocol::kByteData &&
        request.command == kLm78Temperature) {
        chip = io::Chip::kLm78;
    } else if (request.address == io::port_map::kLm75Address &&
               request.protocol == Protocol::kWordData && request.command == kLm75Temperature) {
        chip = io::Chip::kLm75;
    } else if (request.address == io::port_map::kLm78Address ||
               request.address == io::port_map::kLm75Address) {
        // The front holds the temperature registers only.
        return {.result = TransferResult::kFailed};
    } else {
        return {.result = TransferResult::kNoAcknowledge};
    }
    const std::optional<double> celsius = front_.ReadSource(chip);
    // No reading: the chip does not answer, as a failed kernel transfer.
    if (!celsius) return {.result = TransferResult::kNoAcknowledge};
    piix4::TransferOutcome outcome{.result = TransferResult::kDone,
                                   .data0 = RegisterByte(*celsius)};
    if (request.protocol == Protocol::kWordData) outcome.data1 = HalfDegreeByte(*celsius);
    return outcome;
}

std::uint8_t HwmonPorts::ReadPortByte(std::uint16_t port) {
    if (kHostPorts.Contains(port)) return host_.Read(kHostPorts.Offset(port));
    if (port == io::port_map::kLm78IndexPort) return lm78Index_;
    if (port == io::port_map::kLm78DataPort) {
        if (lm78Index_ != kLm78Temperature) return kNothingThere;
        const std::optional<double> celsius = ReadSource(io::Chip::kLm78);
        return celsius ? RegisterByte(*celsius) : kNothingThere;
    }
    return kNothingThere;
}

void HwmonPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    if (kHostPorts.Contains(port)) {
        host_.Write(kHostPorts.Offset(port), value);
    } else if (port == io::port_map::kLm78IndexPort) {
        lm78Index_ = value & kIndexMask;
    }
}

// Nothing to pace: a read is a sysfs file.
void HwmonPorts::Sleep(std::uint32_t /*milliseconds*/) {}

std::string HwmonPorts::NoAnswerReason(io::Chip chip) const {
    const std::size_t slot = Slot(chip);
    if (!sources_[slot].chosen) return sources_[slot].noSourceReason;
    const std::lock_guard lock(mutex_);
    return failure_[slot];
}

std::string HwmonPorts::SourceName(io::Chip chip) const {
    const FrontSource& source = sources_[Slot(chip)];
    return source.chosen ? source.name : io::PortBackend::SourceName(chip);
}

std::string HwmonPorts::SourceDescription(io::Chip chip) const {
    return sources_[Slot(chip)].description;
}

}  // namespace kelvane::hw::hwmon
