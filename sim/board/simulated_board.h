// SPDX-License-Identifier: MIT
#pragma once
// A register-level model of the monitored board: a PIIX4-style SMBus host at
// 0x5F00, an LM78 on the ISA pair 0x295/0x296 and on the SMBus (0x2D), and an
// LM75 on the SMBus (0x4C). The models follow the parts' datasheets, not the
// monitor's expectations: latched status bits clear on write-1, a start with
// a bit still latched does nothing, a missing device NACKs, the LM75 sends
// its temperature MSB first. On top of the models, what only a simulation
// has: faults to inject, presence to take away, and a record of the
// traffic.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "hw/piix4/smbus_transfer.h"
#include "io/ports.h"
#include "sim/board/transaction_log.h"

namespace kelvane::sim::board {

// The host's names, as the board's users see them.
using hw::piix4::kBusError;
using hw::piix4::kDeviceError;
using hw::piix4::kFailed;
using hw::piix4::kHostBusy;
using hw::piix4::kInterrupt;
using hw::piix4::Protocol;

struct Faults {
    bool hostStuckBusy = false;       // HOST_BUSY never clears
    bool errorBitStuck = false;       // BUS_ERR stays latched whatever is written
    bool garbageInData0 = false;      // data 0 reads a different junk byte each time
    bool lm78StopsAnswering = false;  // on both of its interfaces
    bool lm75StopsAnswering = false;
};

class SimulatedBoard final : public io::PortBackend {
public:
    SimulatedBoard();
    ~SimulatedBoard() override;

    // PortBackend
    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;

    // Presence. An absent host reads 0xFF on every host port; an absent ISA
    // pair reads 0xFF on both ports; an absent SMBus device NACKs.
    void SetHostPresent(bool present);
    void SetLm78IsaPresent(bool present);
    void SetLm78SmbusPresent(bool present);
    void SetLm75Present(bool present);
    bool HostPresent() const;
    bool Lm78IsaPresent() const;
    bool Lm78SmbusPresent() const;
    bool Lm75Present() const;

    // Temperatures in degrees Celsius, clamped to -55..125. The LM78 converts
    // to whole degrees, the LM75 to half degrees (both rounding down).
    void SetLm78Temperature(double celsius);
    void SetLm75Temperature(double celsius);
    double Lm78Temperature() const;
    double Lm75Temperature() const;

    // A source the chip follows instead of its set temperature, asked afresh
    // at every conversion (each read of the temperature register). Empty
    // means manual; a source that has no value keeps the last temperature.
    using TemperatureSource = std::function<std::optional<double>()>;
    void SetLm78Source(TemperatureSource source);
    void SetLm75Source(TemperatureSource source);

    // A byte the chip's temperature register gives whatever its temperature
    // (the LM75's first byte, the second then 0): any of the 256, as a
    // faulty or scripted chip might send. nullopt goes back to the chip's
    // own conversion.
    void SetLm78TemperatureByte(std::optional<std::uint8_t> byte);
    void SetLm75TemperatureByte(std::optional<std::uint8_t> byte);

    void SetFaults(const Faults& faults);
    const Faults& GetFaults() const;

    // How many status reads a started transfer keeps HOST_BUSY set (0: done
    // by the first status read after the start).
    void SetBusyReads(unsigned reads);

    // Real (compressed) sleeps by default; tests may turn them off.
    void SetSleeps(bool sleepForReal);

    // Observation, for the panel and tests. The log is the board's own: read
    // it while nothing drives the ports (a listener is told of each entry).
    std::uint64_t PortAccessCount() const;
    const std::vector<Transaction>& RecentTransactions() const;  // oldest first, bounded
    void SetTransactionListener(std::function<void(const Transaction&)> listener);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelvane::sim::board
