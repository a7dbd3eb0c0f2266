// SPDX-License-Identifier: MIT
#pragma once
// What the port keeper carries out: exactly the monitor's own transactions,
// and nothing else.
//
//   SMBus read   address byte       command                 control
//   LM75         its read address   its temperature reg.    start | word data
//   LM78         its read address   its temperature reg.    start | byte data
//   ISA pair     the LM78's temperature register written to the index port,
//                then the data port read
// (the numbers are io/port_map.h's, the control bytes hw/piix4's).
//
// Around them, what the monitor's waits and reads do: reads of the host's
// status and data 0, and the write-back of exactly the status just read
// (writing 1 only clears a latched bit).
//
// A start is carried out only right after this keeper wrote that
// transaction's read address and its command (status reads and write-backs
// between them, as the monitor's waits make, do not count), so that an
// address someone else left in the host, perhaps a write address, is never
// used. The keeper then reads the address register back once before the
// start, and refuses it when the host no longer holds that address. The
// LM78's data port is read only once this keeper has set the index. No
// SMBus write transfer, no write to the LM78 and no read of another chip or
// register can be made through it.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "hw/piix4/piix4_host.h"
#include "io/port_map.h"

namespace kelvane::hw::keeper {

inline constexpr std::uint8_t kStartByteData =
    piix4::Piix4Host::kStartBit | piix4::Piix4Host::kByteDataProtocol;
inline constexpr std::uint8_t kStartWordData =
    piix4::Piix4Host::kStartBit | piix4::Piix4Host::kWordDataProtocol;

struct SmbusRead {
    std::uint8_t addressByte;  // slave address << 1 | read
    std::uint8_t command;
    std::uint8_t control;
};

inline constexpr SmbusRead kMonitorReads[] = {
    {io::port_map::ReadAddressByte(io::port_map::kLm75Address),
     io::port_map::kLm75TemperatureRegister, kStartWordData},
    {io::port_map::ReadAddressByte(io::port_map::kLm78Address),
     io::port_map::kLm78TemperatureRegister, kStartByteData},
};
inline constexpr std::uint8_t kLm78Indexes[] = {io::port_map::kLm78TemperatureRegister};

class KeeperPolicy {
public:
    bool AllowsRead(std::uint16_t port);
    // What an allowed read gave, so that its write-back may follow.
    void Read(std::uint16_t port, std::uint8_t value);
    bool AllowsWrite(std::uint16_t port, std::uint8_t value);
    // After an allowed start: the address byte the host must still hold.
    std::uint8_t StartedAddress() const { return startedAddress_; }

private:
    // How far the current transaction has come: its address written, then
    // its command too.
    struct Transaction {
        std::size_t read;  // in kMonitorReads
        bool commandWritten;
    };
    std::optional<Transaction> transaction_;
    std::optional<std::uint8_t> lastStatus_;  // the status read just before, if it was
    bool indexWritten_ = false;
    std::uint8_t startedAddress_ = 0;
};

}  // namespace kelvane::hw::keeper
