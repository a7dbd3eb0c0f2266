#pragma once
// What the port keeper carries out: exactly the port operations of the
// monitor's read transactions, and nothing else.
//   reads:  host status 0x5F00, data 0 0x5F05, the LM78's data port 0x296
//   writes: host status (write-back of latched bits), command 0x5F03,
//           address 0x5F04 with the read bit set, control 0x5F02 with
//           start + byte data (0x48) or start + word data (0x4C), and the
//           LM78's index port 0x295
// A start is carried out only once this keeper has written the address
// itself, so that whatever address the host held before (perhaps a write
// address) is never used. No SMBus write transfer and no write to the
// LM78's data port can be made through it.

#include <cstdint>

namespace kelvane::hw::keeper {

class KeeperPolicy {
public:
    bool AllowsRead(std::uint16_t port) const;
    // Remembers the allowed address writes.
    bool AllowsWrite(std::uint16_t port, std::uint8_t value);

private:
    bool addressWritten_ = false;
};

}  // namespace kelvane::hw::keeper
