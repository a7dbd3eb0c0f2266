// SPDX-License-Identifier: MIT
#pragma once
// One SMBus transfer as it passes between the host's registers and the bus
// behind them: the request the host starts, the outcome the bus gives back,
// the host status bits that report it, and the record the host gives of it.
// The bus answers a whole transfer at once, as the board's device models do
// and as the kernel's SMBus does.

#include <cstdint>
#include <optional>

namespace kelvane::hw::piix4 {

// Host status bits (host status register, offset 0).
inline constexpr std::uint8_t kHostBusy = 0x01;     // read-only
inline constexpr std::uint8_t kInterrupt = 0x02;    // transfer completed
inline constexpr std::uint8_t kDeviceError = 0x04;  // no acknowledge
inline constexpr std::uint8_t kBusError = 0x08;     // collision
inline constexpr std::uint8_t kFailed = 0x10;       // killed

enum class Protocol { kQuick, kByte, kByteData, kWordData, kBlock, kUnknown };

struct TransferRequest {
    std::uint8_t address = 0;  // the 7-bit slave address
    bool read = false;
    Protocol protocol = Protocol::kUnknown;
    std::uint8_t command = 0;
    std::uint8_t data0 = 0;  // the data registers as the transfer starts
    std::uint8_t data1 = 0;
};

// How a transfer ended; the host latches one status bit for each.
enum class TransferResult {
    kDone,           // INTR
    kNoAcknowledge,  // DEV_ERR: nobody answered the address
    kCollision,      // BUS_ERR: another master took the bus
    kFailed,         // FAILED: abandoned part-way
};

struct TransferOutcome {
    TransferResult result = TransferResult::kNoAcknowledge;
    // What a read brought back, in the order received. The host takes them
    // from a done transfer only; a register with no byte keeps its value.
    std::optional<std::uint8_t> data0 = std::nullopt;
    std::optional<std::uint8_t> data1 = std::nullopt;
};

// What stands behind the host's registers.
class TransferBus {
public:
    virtual ~TransferBus() = default;
    virtual TransferOutcome Run(const TransferRequest& request) = 0;
};

// One transaction as the host ran it, for a record of the traffic (the
// board panel's bus view). The host makes it because only the host knows
// all of it: a start it refused itself never reached the bus, and what the
// registers hold after it is the host's doing.
struct Transaction {
    std::uint8_t address = 0;  // the 8-bit address byte: slave address << 1 | read bit
    std::uint8_t command = 0;
    Protocol protocol = Protocol::kUnknown;
    bool acknowledged = false;  // any outcome but no acknowledge
    std::uint8_t data0 = 0;     // data registers after the transaction
    std::uint8_t data1 = 0;
    std::uint8_t statusLatched = 0;  // the completion or error bits it latched
};

// Told of each transfer as the host starts it, with its outcome.
class TransactionObserver {
public:
    virtual ~TransactionObserver() = default;
    virtual void Started(const Transaction& transaction) = 0;
};

}  // namespace kelvane::hw::piix4
