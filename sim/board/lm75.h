// SPDX-License-Identifier: MIT
#pragma once
// LM75 digital thermometer on the SMBus. The first byte written after the
// address is the pointer; later bytes go to the register it selects, and
// reads come from that register, most significant byte first. The
// temperature, Thyst and Tos registers hold a 9-bit two's complement value
// in half degrees, left-justified in 16 bits.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "io/port_map.h"
#include "sim/board/smbus_device.h"

namespace kelvane::sim::board {

class Lm75 final : public SmbusDevice {
public:
    static constexpr std::uint8_t kAddress = io::port_map::kLm75Address;

    using Source = std::function<std::optional<double>()>;

    void SetPresent(bool present) { present_ = present; }
    bool Present() const { return present_; }

    void SetTemperature(double celsius);
    double Temperature() const { return halfDegrees_ / 2.0; }
    void SetSource(Source source) { source_ = std::move(source); }
    // A first byte the temperature register sends whatever the temperature
    // (the second then 0), as a faulty or scripted chip might; nullopt goes
    // back to the conversion.
    void SetTemperatureByte(std::optional<std::uint8_t> byte) { temperatureByte_ = byte; }

    // SmbusDevice
    bool Acknowledges(std::uint8_t address) const override;
    void BeginWrite() override;
    void BeginRead() override;
    void WriteByte(std::uint8_t value) override;
    std::uint8_t ReadByte() override;

private:
    enum Pointer : std::uint8_t { kTemperature = 0, kConfiguration = 1, kThyst = 2, kTos = 3 };

    static std::uint16_t Encode(int halfDegrees);
    std::uint16_t RegisterWord() const;

    bool present_ = true;
    int halfDegrees_ = 50;  // 25 C until told otherwise
    Source source_;
    std::optional<std::uint8_t> temperatureByte_;

    std::uint8_t pointer_ = kTemperature;
    std::uint8_t configuration_ = 0x00;
    std::uint16_t thyst_ = Encode(75 * 2);
    std::uint16_t tos_ = Encode(80 * 2);

    // Position within the current write or read phase.
    bool expectPointer_ = false;
    unsigned byteIndex_ = 0;
};

}  // namespace kelvane::sim::board
