// SPDX-License-Identifier: MIT
#include "hw/hwmon/hwmon_ports.h"

#include <cmath>
#include <utility>

#include "base/clock.h"
#include "hw/piix4/board_ports.h"
#include "io/port_map.h"

namespace kelvane::hw::hwmon {
namespace {

// Answers the monitor's port accesses from temperature sources. A port is decoded against this
// layout: host registers go to host_, which is built over bus_, while the LM78's index and data
// ports are handled here. Bus::Run and ReadLm78Register are the two ways to a temperature, and
// both end in ReadSource or, for a chip marked as itself, on the fallback bus. The data port
// answers for the register last written to the index port, so the index has to be written first.
constexpr piix4::BoardPortLayout kLayout{.hostBase = io::port_map::kHostBase,
                                         .lm78IndexPort = io::port_map::kLm78IndexPort,
                                         .lm78DataPort = io::port_map::kLm78DataPort};
// The port decoder and the port map each state how many ports the host takes; the build stops if
// they come to differ.
static_assert(piix4::kHostPorts == io::port_map::kHostPorts);
// What an undriven ISA bus reads: the LM78 pair with nothing behind it.
constexpr std::uint8_t kNothingThere = 0xFF;
// The LM78's index register has seven bits; bit 7 reads as its busy flag.
constexpr std::uint8_t kIndexMask = 0x7F;
constexpr std::uint8_t kLm78Temperature = io::port_map::kLm78TemperatureRegister;
constexpr std::uint8_t kLm75Temperature = io::port_map::kLm75TemperatureRegister;
constexpr std::uint8_t kHalfDegree = 0x80;

}  // namespace

std::uint8_t RegisterByte(double celsius) {
    const double whole = std::floor(celsius);
    // Clamped while still a double, since converting one that int cannot hold is undefined: 200.0
    // is held at 127, and 45.7 gives 45.
    const int held = whole > INT8_MAX   ? INT8_MAX
                     : whole < INT8_MIN ? INT8_MIN
                                        : static_cast<int>(whole);
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(held));
}

std::uint8_t HalfDegreeByte(double celsius) {
    // Measured from the floor, as in RegisterByte, so the two bytes agree below zero too: -0.25
    // gives a whole degree of -1 and a rest of 0.75, so the pair reads -0.5.
    return celsius - std::floor(celsius) >= 0.5 ? kHalfDegree : 0;
}

HwmonPorts::HwmonPorts(SourceReader& reader, FrontSource lm78, FrontSource lm75,
                       piix4::TransferBus* fallback)
    : reader_(reader), sources_{std::move(lm78), std::move(lm75)}, fallback_(fallback) {}

std::optional<double> HwmonPorts::ReadSource(io::Chip chip) {
    const std::size_t slot = Slot(chip);
    if (!sources_[slot].chosen) return std::nullopt;
    // Read before the lock is taken, so a slow source does not hold up a thread asking for
    // NoAnswerReason.
    SourceReader::Result read = reader_.Read(chip);
    const std::lock_guard lock(mutex_);
    // A good reading clears the reason left by an earlier failure.
    failure_[slot] = read.celsius ? std::string() : std::move(read.failure);
    return read.celsius;
}

piix4::TransferOutcome HwmonPorts::Bus::Run(const piix4::TransferRequest& request) {
    using piix4::Protocol;
    using piix4::TransferResult;
    if (!request.read) return {.result = TransferResult::kFailed};
    // A chip with no source of its own is itself, on the other bus.
    const auto onFallback = [this](io::Chip chip) {
        // Both must hold: without a fallback bus, the request goes on to the register checks
        // below.
        return front_.sources_[Slot(chip)].itself && front_.fallback_;
    };
    if ((request.address == io::port_map::kLm78Address && onFallback(io::Chip::kLm78)) ||
        (request.address == io::port_map::kLm75Address && onFallback(io::Chip::kLm75))) {
        // Passed on whole, so a chip read this way can be asked for registers other than its
        // temperature.
        return front_.fallback_->Run(request);
    }
    // Left unset on purpose: the branches below that do not choose a chip return.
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
        // No chip lives at this address, so nothing acknowledges, whereas a known chip asked for
        // another register fails the transfer.
        return {.result = TransferResult::kNoAcknowledge};
    }
    const std::optional<double> celsius = front_.ReadSource(chip);
    // No reading: the chip does not answer, as a failed kernel transfer.
    if (!celsius) return {.result = TransferResult::kNoAcknowledge};
    piix4::TransferOutcome outcome{.result = TransferResult::kDone,
                                   .data0 = RegisterByte(*celsius)};
    // The LM75 sends two bytes: 45.5 goes out as 45 and 0x80, the first being the whole degrees.
    if (request.protocol == Protocol::kWordData) outcome.data1 = HalfDegreeByte(*celsius);
    return outcome;
}

std::uint8_t HwmonPorts::ReadPortByte(std::uint16_t port) {
    const piix4::DecodedPort decoded = piix4::DecodePort(kLayout, port);
    switch (decoded.target) {
        case piix4::PortTarget::kHostRegister:
            return host_.Read(decoded.hostOffset);
        case piix4::PortTarget::kLm78Index:
            return lm78Index_;
        case piix4::PortTarget::kLm78Data:
            return ReadLm78Register();
        case piix4::PortTarget::kNothing:
            break;
    }
    return kNothingThere;
}

std::uint8_t HwmonPorts::ReadLm78Register() {
    if (sources_[Slot(io::Chip::kLm78)].itself) {
        // The chip itself, through the other bus, where it has one.
        if (!fallback_) return kNothingThere;
        // The index the monitor last wrote becomes the SMBus command, so the port pair reads the
        // real chip's registers.
        const piix4::TransferOutcome outcome =
            fallback_->Run({.address = io::port_map::kLm78Address,
                            .read = true,
                            .protocol = piix4::Protocol::kByteData,
                            .command = lm78Index_});
        return outcome.result == piix4::TransferResult::kDone && outcome.data0 ? *outcome.data0
                                                                               : kNothingThere;
    }
    // Checked before ReadSource, so that reading another register neither touches the source nor
    // changes the failure noted for it.
    if (!sources_[Slot(io::Chip::kLm78)].chosen || lm78Index_ != kLm78Temperature) {
        return kNothingThere;
    }
    const std::optional<double> celsius = ReadSource(io::Chip::kLm78);
    return celsius ? RegisterByte(*celsius) : kNothingThere;
}

void HwmonPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    const piix4::DecodedPort decoded = piix4::DecodePort(kLayout, port);
    switch (decoded.target) {
        case piix4::PortTarget::kHostRegister:
            host_.Write(decoded.hostOffset, value);
            break;
        case piix4::PortTarget::kLm78Index:
            // Bit 7 is dropped, so the busy flag reads back clear: writing 0xA7 selects 0x27.
            lm78Index_ = value & kIndexMask;
            break;
        case piix4::PortTarget::kLm78Data:  // the road only reads
        case piix4::PortTarget::kNothing:
            break;
    }
}

// Nothing to pace where every read is a sysfs file.
void HwmonPorts::Sleep(std::uint32_t milliseconds) {
    if (fallback_) base::SleepFor(milliseconds);
}

std::string HwmonPorts::NoAnswerReason(io::Chip chip) const {
    const std::size_t slot = Slot(chip);
    // sources_ is const and needs no lock; failure_ does, as ReadSource rewrites it. The result is
    // a copy made under the lock, and is empty before the first read and after a good one.
    if (!sources_[slot].chosen) return sources_[slot].noSourceReason;
    const std::lock_guard lock(mutex_);
    return failure_[slot];
}

std::string HwmonPorts::SourceName(io::Chip chip) const {
    const FrontSource& source = sources_[Slot(chip)];
    // With no source chosen, the name is the one the base class gives the chip.
    return source.chosen ? source.name : io::PortBackend::SourceName(chip);
}

std::string HwmonPorts::SourceDescription(io::Chip chip) const {
    return sources_[Slot(chip)].description;
}

}  // namespace kelvane::hw::hwmon
