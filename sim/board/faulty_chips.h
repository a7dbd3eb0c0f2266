// SPDX-License-Identifier: MIT
#pragma once
// The board's faults of its chips, laid over the device models from
// outside, where the host and the ISA bus meet them, as the host's own are
// (faulty_host.h): the models stay the chips as they work.
//   stops answering  on the SMBus the chip acknowledges no address, so it
//                    sees nothing of any transfer; on the ISA pair (the
//                    LM78's) the ports float high and writes go nowhere
// The chip keeps its state meanwhile, and answers as before once the fault
// is lifted.

#include <cstdint>

#include "sim/board/lm78.h"
#include "sim/board/smbus_device.h"

namespace kelvane::sim::board {

// A device on the board's SMBus, with its faults.
class FaultyDevice final : public SmbusDevice {
public:
    // The device must outlive this.
    explicit FaultyDevice(SmbusDevice& device) : device_(device) {}

    void SetStopsAnswering(bool stops) { stopsAnswering_ = stops; }

    // SmbusDevice
    bool Acknowledges(std::uint8_t address) const override;
    void BeginWrite() override { device_.BeginWrite(); }
    void BeginRead() override { device_.BeginRead(); }
    void WriteByte(std::uint8_t value) override { device_.WriteByte(value); }
    std::uint8_t ReadByte() override { return device_.ReadByte(); }

private:
    SmbusDevice& device_;
    bool stopsAnswering_ = false;
};

// The LM78's ISA index/data pair, with the chip's faults.
class FaultyIsaPair {
public:
    // The chip must outlive this.
    explicit FaultyIsaPair(Lm78& lm78) : lm78_(lm78) {}

    void SetStopsAnswering(bool stops) { stopsAnswering_ = stops; }

    std::uint8_t ReadIndexPort() const;
    void WriteIndexPort(std::uint8_t value);
    std::uint8_t ReadDataPort();
    void WriteDataPort(std::uint8_t value);

private:
    Lm78& lm78_;
    bool stopsAnswering_ = false;
};

}  // namespace kelvane::sim::board
