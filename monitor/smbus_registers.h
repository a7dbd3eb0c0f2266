// SPDX-License-Identifier: MIT
#pragma once
// The SMBus host controller's registers and the values the monitor uses
// (PIIX4 layout at a fixed base).

#include <cstdint>

#include "io/port_map.h"

inline constexpr std::uint16_t SMB_BASE = kelvane::io::port_map::kHostBase;
inline constexpr std::uint16_t SMB_STATUS = kelvane::io::port_map::kHostStatus;
inline constexpr std::uint16_t SMB_CONTROL = kelvane::io::port_map::kHostControl;
inline constexpr std::uint16_t SMB_COMMAND = kelvane::io::port_map::kHostCommand;
inline constexpr std::uint16_t SMB_ADDRESS = kelvane::io::port_map::kHostAddress;
inline constexpr std::uint16_t SMB_DATA0 = kelvane::io::port_map::kHostData0;
// The ports the monitor touches: status through data 0.
inline constexpr std::uint16_t SMB_PORT_COUNT = kelvane::io::port_map::kHostPortsUsed;

inline constexpr std::uint8_t SMB_STATUS_BUSY = 0x01;
// Latched bits that mean the transfer did not deliver data: no acknowledge,
// bus collision, transfer killed.
inline constexpr std::uint8_t SMB_STATUS_DEV_ERR = 0x04;
inline constexpr std::uint8_t SMB_STATUS_BUS_ERR = 0x08;
inline constexpr std::uint8_t SMB_STATUS_FAILED = 0x10;
inline constexpr std::uint8_t SMB_STATUS_FAILURES =
    SMB_STATUS_DEV_ERR | SMB_STATUS_BUS_ERR | SMB_STATUS_FAILED;
// What the status port reads when no controller answers.
inline constexpr std::uint8_t SMB_ABSENT_STATUS = 0xFF;

// Host control: bit 6 starts the transfer, bits 4-2 choose the protocol;
// kill and interrupt enable (bits 1, 0) stay clear.
inline constexpr std::uint8_t SMB_CTL_START = 0x40;
inline constexpr std::uint8_t SMB_PROT_BYTE_DATA = 0x08;  // protocol 010
inline constexpr std::uint8_t SMB_PROT_WORD_DATA = 0x0C;  // protocol 011
inline constexpr std::uint8_t SMB_CTL_BYTE_DATA = SMB_CTL_START | SMB_PROT_BYTE_DATA;
inline constexpr std::uint8_t SMB_CTL_WORD_DATA = SMB_CTL_START | SMB_PROT_WORD_DATA;
static_assert(SMB_CTL_BYTE_DATA == 0x48 && SMB_CTL_WORD_DATA == 0x4C);

// At most this many status reads in one wait for an idle host, and at most
// this long (real time, even on a compressed clock), whichever comes first:
// the kernel's own PIIX4 driver gives a transfer about as long. A stuck
// host then holds the window for a quarter of a second per wait, not for
// seconds.
inline constexpr std::uint32_t SMB_WAIT_POLLS = 65536;
inline constexpr std::uint32_t SMB_WAIT_LIMIT_MS = 250;
// Iterations of the spin after a busy status, at real time (a compressed
// clock shortens it, as it shortens the sleeps).
inline constexpr std::uint32_t SMB_SPIN_LOOPS = 32768;

// The fixed sleeps that pace the bus, in milliseconds: after the probe's
// status read, after the address write, after the command write and after
// the start (the control write).
inline constexpr std::uint32_t SMB_PROBE_SLEEP_MS = 100;
inline constexpr std::uint32_t SMB_ADDRESS_SLEEP_MS = 10;
inline constexpr std::uint32_t SMB_COMMAND_SLEEP_MS = 100;
inline constexpr std::uint32_t SMB_START_SLEEP_MS = 100;

// A read transaction's result when it did not complete: outside the byte,
// so that a completed read of 0xFF stays a reading.
inline constexpr int SMB_NO_ANSWER = -1;
