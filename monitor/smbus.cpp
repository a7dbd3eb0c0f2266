// SPDX-License-Identifier: MIT
// The conversation with the SMBus host: a presence probe, the wait for an
// idle host, and the read transaction. Paced by fixed sleeps, not by the
// controller's completion.

#include <algorithm>
#include <chrono>

#include "base/clock.h"
#include "io/ports.h"
#include "monitor/smbus.h"
#include "monitor/smbus_registers.h"

namespace {

volatile std::uint64_t g_spinIterations = 0;

// SmbWaitIdle, also telling which status bits it saw on the way.
bool WaitIdleSeeing(std::uint8_t& seen) {
    // Real time, even on a compressed clock: the bound only guards against
    // a hung host, and a compressed one would let a busy machine's pause
    // between two status reads cut a good transfer short.
    const kelvane::base::SteadyTime deadline =
        kelvane::base::SteadyNow() + std::chrono::milliseconds(SMB_WAIT_LIMIT_MS);
    for (std::uint32_t pass = 0; pass < SMB_WAIT_POLLS; ++pass) {
        const std::uint8_t status = ReadPortByte(SMB_STATUS);
        if (status == 0x00) return true;
        // Nothing drives the bus: the host is gone, and no wait brings it back.
        if (status == SMB_ABSENT_STATUS) return false;
        seen |= status;
        if (status & SMB_STATUS_BUSY) SmbSpinDelay();
        // Writing back what was read clears exactly the latched bits.
        WritePortByte(SMB_STATUS, status);
        // A pass once begun runs to its end; only then may time run out,
        // or shutdown end the wait.
        if (kelvane::base::SteadyNow() >= deadline || kelvane::base::ThisThreadInterrupted()) {
            return false;
        }
    }
    return false;
}

}  // namespace

std::uint64_t SmbSpinIterations() { return g_spinIterations; }

int SmbProbe() {
    const std::uint8_t status = ReadPortByte(SMB_STATUS);
    Sleep(SMB_PROBE_SLEEP_MS);
    return status == SMB_ABSENT_STATUS ? 0 : 1;
}

bool SmbWaitIdle() {
    std::uint8_t seen = 0;
    return WaitIdleSeeing(seen);
}

void SmbSpinDelay() {
    // Tests compress the spin with the clock; at real time it is the full count.
    const std::uint32_t loops =
        std::max<std::uint32_t>(SMB_SPIN_LOOPS / kelvane::base::TimeCompression(), 1);
    // Each pass is a volatile read and write, which the compiler must keep.
    // Shutdown ends a spin early (looked at now and then: it costs a load).
    constexpr std::uint32_t kLookEvery = 1024;
    for (std::uint32_t i = 0; i < loops; ++i) {
        if (i % kLookEvery == 0 && i > 0 && kelvane::base::ThisThreadInterrupted()) return;
        g_spinIterations = g_spinIterations + 1;
    }
}

SmbOutcome SmbTransfer(std::uint8_t control) {
    WritePortByte(SMB_CONTROL, control);
    Sleep(SMB_START_SLEEP_MS);
    // Bits this wait sees belong to our transfer (the wait before the
    // command cleared any earlier ones).
    std::uint8_t seen = 0;
    if (!WaitIdleSeeing(seen)) return SmbOutcome::NeverIdle;
    return (seen & SMB_STATUS_FAILURES) ? SmbOutcome::Failed : SmbOutcome::Done;
}

int SmbRead(const SmbRequest& request) {
    WritePortByte(SMB_ADDRESS, request.readAddress);
    Sleep(SMB_ADDRESS_SLEEP_MS);
    SmbWaitIdle();
    WritePortByte(SMB_COMMAND, request.command);
    Sleep(SMB_COMMAND_SLEEP_MS);
    const SmbOutcome outcome = SmbTransfer(request.control);
    // Data 0 is read whatever the outcome. After a failed transfer it still
    // holds an earlier byte, perhaps the other chip's reading: report no
    // answer instead.
    const std::uint8_t data = ReadPortByte(SMB_DATA0);
    return outcome == SmbOutcome::Done ? data : SMB_NO_ANSWER;
}
