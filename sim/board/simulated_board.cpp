// SPDX-License-Identifier: MIT
#include "sim/board/simulated_board.h"

#include <mutex>

#include "base/clock.h"
#include "hw/piix4/board_ports.h"
#include "hw/piix4/piix4_host.h"
#include "io/port_map.h"
#include "sim/board/device_bus.h"
#include "sim/board/faulty_chips.h"
#include "sim/board/faulty_host.h"
#include "sim/board/lm75.h"
#include "sim/board/lm78.h"

namespace kelvane::sim::board {
namespace {
using hw::piix4::PortTarget;
constexpr hw::piix4::BoardPortLayout kLayout{io::port_map::kHostBase, io::port_map::kLm78IndexPort,
                                             io::port_map::kLm78DataPort};
constexpr std::uint8_t kNothingThere = 0xFF;  // an undriven ISA bus reads high
}  // namespace

// Member order matters: the fault wrappers refer to the chips, the bus points at the wrappers, and
// the host is built on the bus. Each must be constructed before, and destroyed after, what uses
// it.
struct SimulatedBoard::State {
    State() { host.SetObserver(&log); }

    // The monitor's bus thread reads and writes the ports while the panel
    // (the window's thread) switches parts and faults. Recursive: the
    // listener and the sources, called with it held, may ask the board.
    std::recursive_mutex mutex;

    Lm78 lm78;
    Lm75 lm75;
    // This and faultyIsa wrap the same chip, so a register written over one interface is seen over
    // the other, while each wrapper has its own fault flag.
    FaultyDevice faultyLm78{lm78};
    FaultyDevice faultyLm75{lm75};
    FaultyIsaPair faultyIsa{lm78};
    // Should both chips answer one address, a read gives the AND of their bytes: 0x19 and 0x32
    // give 0x10.
    DeviceBus bus{{&faultyLm78, &faultyLm75}};
    TransactionLog log;
    hw::piix4::Piix4Host host{bus};
    FaultyHost faultyHost{host};
    // Gates the host's registers only; the LM78's ISA ports work without it.
    bool hostPresent = true;
    bool sleepForReal = true;
    // The set as last given, kept for GetFaults; the wrappers act on their own flags.
    Faults faults;
    std::uint64_t portAccesses = 0;
};

SimulatedBoard::SimulatedBoard() : state_(std::make_unique<State>()) {}

// Defined here because destroying the owned State needs its complete type.
SimulatedBoard::~SimulatedBoard() = default;

// A read can change the board: a status read may advance the busy countdown, and a temperature
// read may call the source, all under the lock.
std::uint8_t SimulatedBoard::ReadPortByte(std::uint16_t port) {
    const std::lock_guard lock(state_->mutex);
    ++state_->portAccesses;
    const hw::piix4::DecodedPort decoded = hw::piix4::DecodePort(kLayout, port);
    switch (decoded.target) {
        case PortTarget::kHostRegister:
            // Absence wins over the host's faults: even one stuck busy reads 0xFF here.
            return state_->hostPresent ? state_->faultyHost.Read(decoded.hostOffset)
                                       : kNothingThere;
        case PortTarget::kLm78Index:
            return state_->faultyIsa.ReadIndexPort();
        case PortTarget::kLm78Data:
            return state_->faultyIsa.ReadDataPort();
        case PortTarget::kNothing:
            break;
    }
    return kNothingThere;
}

void SimulatedBoard::WritePortByte(std::uint16_t port, std::uint8_t value) {
    const std::lock_guard lock(state_->mutex);
    ++state_->portAccesses;
    const hw::piix4::DecodedPort decoded = hw::piix4::DecodePort(kLayout, port);
    switch (decoded.target) {
        case PortTarget::kHostRegister:
            // A write to an absent host is dropped but still counted as an access.
            if (state_->hostPresent) state_->faultyHost.Write(decoded.hostOffset, value);
            break;
        case PortTarget::kLm78Index:
            state_->faultyIsa.WriteIndexPort(value);
            break;
        case PortTarget::kLm78Data:
            state_->faultyIsa.WriteDataPort(value);
            break;
        case PortTarget::kNothing:
            break;
    }
}

// The flag is copied under the lock, so a change made during a sleep applies from the next call.
void SimulatedBoard::Sleep(std::uint32_t milliseconds) {
    bool sleepForReal = false;
    {
        const std::lock_guard lock(state_->mutex);
        sleepForReal = state_->sleepForReal;
    }
    // Not held while asleep: the panel stays free to change the board.
    if (sleepForReal) base::SleepFor(milliseconds);
}

void SimulatedBoard::SetHostPresent(bool present) {
    const std::lock_guard lock(state_->mutex);
    state_->hostPresent = present;
}
// Independent of SMBus presence: with the pair absent its ports read 0xFF, yet the chip can still
// acknowledge its address.
void SimulatedBoard::SetLm78IsaPresent(bool present) {
    const std::lock_guard lock(state_->mutex);
    state_->lm78.SetIsaPresent(present);
}
void SimulatedBoard::SetLm78SmbusPresent(bool present) {
    const std::lock_guard lock(state_->mutex);
    state_->lm78.SetSmbusPresent(present);
}
void SimulatedBoard::SetLm75Present(bool present) {
    const std::lock_guard lock(state_->mutex);
    state_->lm75.SetPresent(present);
}
bool SimulatedBoard::HostPresent() const {
    const std::lock_guard lock(state_->mutex);
    return state_->hostPresent;
}
bool SimulatedBoard::Lm78IsaPresent() const {
    const std::lock_guard lock(state_->mutex);
    return state_->lm78.IsaPresent();
}
bool SimulatedBoard::Lm78SmbusPresent() const {
    const std::lock_guard lock(state_->mutex);
    return state_->lm78.SmbusPresent();
}
// Tells whether the chip is fitted, not whether it answers: the stops-answering fault leaves this
// true.
bool SimulatedBoard::Lm75Present() const {
    const std::lock_guard lock(state_->mutex);
    return state_->lm75.Present();
}

// Stored as whole degrees, floored and held to -55..125: 41.7 becomes 41 and -0.5 becomes -1. NaN
// keeps the old reading. If a source is set, its next value replaces this one.
void SimulatedBoard::SetLm78Temperature(double celsius) {
    const std::lock_guard lock(state_->mutex);
    state_->lm78.SetTemperature(celsius);
}
// Stored in half degrees, floored: 41.7 gives 83 steps, so 41.5, which the chip sends as 0x29 then
// 0x80.
void SimulatedBoard::SetLm75Temperature(double celsius) {
    const std::lock_guard lock(state_->mutex);
    state_->lm75.SetTemperature(celsius);
}
// Gives the last stored reading without asking the source, and ignores a byte set by
// SetLm78TemperatureByte.
double SimulatedBoard::Lm78Temperature() const {
    const std::lock_guard lock(state_->mutex);
    return state_->lm78.Temperature();
}
double SimulatedBoard::Lm75Temperature() const {
    const std::lock_guard lock(state_->mutex);
    return state_->lm75.Temperature();
}

// Asked at each read of the temperature register over either interface; nullopt keeps the previous
// reading, and an empty function detaches the source.
void SimulatedBoard::SetLm78Source(TemperatureSource source) {
    const std::lock_guard lock(state_->mutex);
    state_->lm78.SetSource(std::move(source));
}
// Asked once as a read phase begins, so both bytes of a word come from the same conversion.
void SimulatedBoard::SetLm75Source(TemperatureSource source) {
    const std::lock_guard lock(state_->mutex);
    state_->lm75.SetSource(std::move(source));
}

// Sent as it stands, so it can lie outside the range SetLm78Temperature allows. The source is
// still asked meanwhile, so lifting the byte shows a current reading.
void SimulatedBoard::SetLm78TemperatureByte(std::optional<std::uint8_t> byte) {
    const std::lock_guard lock(state_->mutex);
    state_->lm78.SetTemperatureByte(byte);
}
void SimulatedBoard::SetLm75TemperatureByte(std::optional<std::uint8_t> byte) {
    const std::lock_guard lock(state_->mutex);
    state_->lm75.SetTemperatureByte(byte);
}

// Replaces the whole set, so a field left false lifts that fault. One lock covers all the flags,
// so no port access sees half a change. The LM78's fault goes to both of its wrappers, or it would
// fall silent on one interface only.
void SimulatedBoard::SetFaults(const Faults& faults) {
    const std::lock_guard lock(state_->mutex);
    state_->faults = faults;
    state_->faultyHost.SetStuckBusy(faults.hostStuckBusy);
    state_->faultyHost.SetErrorBitStuck(faults.errorBitStuck);
    state_->faultyHost.SetGarbageInData0(faults.garbageInData0);
    state_->faultyLm78.SetStopsAnswering(faults.lm78StopsAnswering);
    state_->faultyIsa.SetStopsAnswering(faults.lm78StopsAnswering);
    state_->faultyLm75.SetStopsAnswering(faults.lm75StopsAnswering);
}

const Faults& SimulatedBoard::GetFaults() const {
    const std::lock_guard lock(state_->mutex);
    return state_->faults;
}

// While the host is stuck busy its status reads bypass the model, so this count does not run down.
void SimulatedBoard::SetBusyReads(unsigned reads) {
    const std::lock_guard lock(state_->mutex);
    state_->host.SetBusyReads(reads);
}

void SimulatedBoard::SetSleeps(bool sleepForReal) {
    const std::lock_guard lock(state_->mutex);
    state_->sleepForReal = sleepForReal;
}

// Reads and writes count alike, also on ports where nothing answers. Nothing resets it, so measure
// a stretch by the difference of two calls.
std::uint64_t SimulatedBoard::PortAccessCount() const {
    const std::lock_guard lock(state_->mutex);
    return state_->portAccesses;
}

const std::vector<Transaction>& SimulatedBoard::RecentTransactions() const {
    const std::lock_guard lock(state_->mutex);
    return state_->log.Recent();
}

// The listener runs inside a port access, so a slow one holds up every other caller of the board.
void SimulatedBoard::SetTransactionListener(std::function<void(const Transaction&)> listener) {
    const std::lock_guard lock(state_->mutex);
    state_->log.SetListener(std::move(listener));
}

}  // namespace kelvane::sim::board
