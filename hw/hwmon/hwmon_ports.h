// SPDX-License-Identifier: MIT
#pragma once
// The hwmon road's register front: to the monitor, the PIIX4 host at its
// usual ports with an LM78 (temperature register 0x27, on the SMBus at 0x2D
// and behind the ISA pair) and an LM75 (register 0 at 0x4C), whose
// temperature registers hold what each chosen source reads now. A source
// with no reading is a chip that does not answer. No real port is touched,
// and nothing waits: the road has no bus to pace. (Where the kernel's
// SMBus reaches a chip that no driver holds, the front reads that chip
// itself there: see the fallback.)

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "hw/hwmon/hwmon_sensors.h"
#include "hw/piix4/piix4_host.h"
#include "io/ports.h"

namespace kelvane::hw::hwmon {

// What stands behind one chip's temperature register.
class SourceReader {
public:
    virtual ~SourceReader() = default;
    // A fresh reading of the chip's source, with why there is none (one
    // line for the user) when it has none.
    struct Result {
        std::optional<double> celsius = std::nullopt;
        std::string failure = {};
    };
    virtual Result Read(io::Chip chip) = 0;
};

// How a reading is shown to the user, chosen at start.
struct FrontSource {
    bool chosen = false;              // a source stands behind the chip
    bool itself = false;              // the chip itself, read on the fallback bus
    std::string name = {};            // "nct6798-isa-0290/temp1"
    std::string description = {};     // "nct6798-isa-0290 SYSTIN, read from the kernel's ..."
    std::string noSourceReason = {};  // why none does, when none
};

// The byte a chip's temperature register holds for `celsius`: the whole
// degree below, two's complement (-0.5 C reads 0xFF, as the LM75's own
// byte), held at the register's ends.
std::uint8_t RegisterByte(double celsius);
// The LM75's second byte: bit 7 the half degree.
std::uint8_t HalfDegreeByte(double celsius);

class HwmonPorts final : public io::PortBackend {
public:
    // The reader must outlive the front. With a `fallback` bus (the
    // kernel's SMBus behind the host), a chip that has no source of its own
    // is read itself on it, and the front's sleeps pace that bus as on the
    // kernel road; it must outlive the front too.
    HwmonPorts(SourceReader& reader, FrontSource lm78, FrontSource lm75,
               piix4::TransferBus* fallback = nullptr);

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;
    std::string NoAnswerReason(io::Chip chip) const override;
    std::string SourceName(io::Chip chip) const override;
    std::string SourceDescription(io::Chip chip) const override;

private:
    class Bus final : public piix4::TransferBus {
    public:
        explicit Bus(HwmonPorts& front) : front_(front) {}
        piix4::TransferOutcome Run(const piix4::TransferRequest& request) override;

    private:
        HwmonPorts& front_;
    };

    static std::size_t Slot(io::Chip chip) { return chip == io::Chip::kLm78 ? 0 : 1; }
    // A fresh reading for the chip's register, noting why there is none.
    std::optional<double> ReadSource(io::Chip chip);
    std::uint8_t ReadLm78Register();

    SourceReader& reader_;
    const std::array<FrontSource, 2> sources_;
    piix4::TransferBus* const fallback_;
    Bus bus_{*this};
    piix4::Piix4Host host_{bus_};
    std::uint8_t lm78Index_ = 0;

    mutable std::mutex mutex_;            // the failures are asked from any thread
    std::array<std::string, 2> failure_;  // why the last read had no reading
};

}  // namespace kelvane::hw::hwmon
