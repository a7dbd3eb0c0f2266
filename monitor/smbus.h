// SPDX-License-Identifier: MIT
#pragma once
// The conversation with the SMBus host controller: a presence probe, the
// wait for an idle host and the read transaction. It uses nothing of the
// window; the chip readers run it for every SMBus reading.

#include <cstdint>

struct SmbRequest {
    std::uint8_t readAddress;  // the chip's 8-bit address, read bit set
    std::uint8_t command;      // the register inside the chip
    std::uint8_t control;      // SMB_CTL_BYTE_DATA or SMB_CTL_WORD_DATA
};

// How a transfer ended: done, the host never went idle, or the status
// reported a failure (no acknowledge, collision, killed).
enum class SmbOutcome { Done, NeverIdle, Failed };

int SmbProbe();
// True once the status reads 0x00; false after SMB_WAIT_POLLS passes or
// SMB_WAIT_LIMIT_MS, or at once when it reads 0xFF (no host drives it).
bool SmbWaitIdle();
void SmbSpinDelay();
// Starts the transfer set up in the host's registers and waits it out.
SmbOutcome SmbTransfer(std::uint8_t control);
// One read transaction: data 0 (0-255) once it completed, SMB_NO_ANSWER
// (-1) when it did not.
int SmbRead(const SmbRequest& request);

// Iterations SmbSpinDelay has run in this process; its loop counts each one
// through a volatile object, so none can be optimised away.
std::uint64_t SmbSpinIterations();
