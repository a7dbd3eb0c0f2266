// SPDX-License-Identifier: MIT
#pragma once
// LM78 hardware monitor, reachable on the ISA index/data pair and on the
// SMBus. Both interfaces reach the same 128-register file; neither
// auto-increments. Over the SMBus the first byte written after the address
// selects the register, later bytes write it, reads return it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "io/port_map.h"
#include "sim/board/smbus_device.h"

namespace kelvane::sim::board {

class Lm78 final : public SmbusDevice {
public:
    static constexpr std::uint8_t kTemperatureRegister = 0x27;
    static constexpr std::uint8_t kConfigurationRegister = 0x40;
    static constexpr std::uint8_t kSerialAddressRegister = 0x48;
    static constexpr std::uint8_t kChipIdRegister = 0x49;
    static constexpr std::uint8_t kDefaultAddress = io::port_map::kLm78Address;

    using Source = std::function<std::optional<double>()>;

    Lm78();

    void SetIsaPresent(bool present) { isaPresent_ = present; }
    void SetSmbusPresent(bool present) { smbusPresent_ = present; }
    bool IsaPresent() const { return isaPresent_; }
    bool SmbusPresent() const { return smbusPresent_; }

    void SetTemperature(double celsius);
    double Temperature() const { return degrees_; }
    void SetSource(Source source) { source_ = std::move(source); }
    // A byte the temperature register gives whatever the temperature, as a
    // faulty or scripted chip might; nullopt goes back to the conversion.
    void SetTemperatureByte(std::optional<std::uint8_t> byte) { temperatureByte_ = byte; }

    // The ISA pair; with the chip absent from it, the bus floats high.
    std::uint8_t ReadIndexPort() const;
    void WriteIndexPort(std::uint8_t value);
    std::uint8_t ReadDataPort();
    void WriteDataPort(std::uint8_t value);

    // SmbusDevice
    bool Acknowledges(std::uint8_t address) const override;
    void BeginWrite() override;
    void BeginRead() override {}
    void WriteByte(std::uint8_t value) override;
    std::uint8_t ReadByte() override;

private:
    std::uint8_t ReadRegister(std::uint8_t index);
    void WriteRegister(std::uint8_t index, std::uint8_t value);

    bool isaPresent_ = true;
    bool smbusPresent_ = true;
    int degrees_ = 25;
    Source source_;
    std::optional<std::uint8_t> temperatureByte_;

    std::array<std::uint8_t, 128> registers_{};
    std::uint8_t isaIndex_ = 0;
    std::uint8_t smbusPointer_ = 0;
    bool expectPointer_ = false;
};

}  // namespace kelvane::sim::board
