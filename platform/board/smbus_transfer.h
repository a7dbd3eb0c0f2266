#pragma once
// One SMBus transfer: the host status bits that report it, its protocols,
// and the record the host keeps of it.

#include <cstdint>

namespace platform::board {

// Host status bits (host status register, offset 0).
inline constexpr std::uint8_t kHostBusy = 0x01;     // read-only
inline constexpr std::uint8_t kInterrupt = 0x02;    // transfer completed
inline constexpr std::uint8_t kDeviceError = 0x04;  // no acknowledge
inline constexpr std::uint8_t kBusError = 0x08;     // collision
inline constexpr std::uint8_t kFailed = 0x10;       // killed

enum class Protocol { kQuick, kByte, kByteData, kWordData, kBlock, kUnknown };

// One transaction as the host ran it, for the board panel's bus view.
struct Transaction {
    std::uint8_t address = 0;  // the 8-bit address byte: slave address << 1 | read bit
    std::uint8_t command = 0;
    Protocol protocol = Protocol::kUnknown;
    bool acknowledged = false;  // any outcome but no acknowledge
    std::uint8_t data0 = 0;     // data registers after the transaction
    std::uint8_t data1 = 0;
    std::uint8_t statusLatched = 0;  // the completion or error bits it latched
};

}  // namespace platform::board
