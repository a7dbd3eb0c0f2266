// SPDX-License-Identifier: MIT
#include "hw/piix4/piix4_host.h"

namespace kelvane::hw::piix4 {
namespace {
// Models the SMBus host's registers on top of a TransferBus. A control write with the start bit
// runs the whole transfer at once, but its result waits in pending_ while status reads count down
// the busy period; only then do the data registers and status bits change. A driver therefore
// fills in address, command and data, clears old status bits, writes control and polls the status.
constexpr std::uint8_t kLatchedMask = kInterrupt | kDeviceError | kBusError | kFailed;

Protocol DecodeProtocol(std::uint8_t control) {
    // The protocol sits in bits 2 to 4: a control value of 0x08 gives 2, byte data, and 0x0C gives
    // 3, word data. The values 4, 6 and 7 have no protocol here.
    switch ((control >> 2) & 0x07) {
        case 0:
            return Protocol::kQuick;
        case 1:
            return Protocol::kByte;
        case 2:
            return Protocol::kByteData;
        case 3:
            return Protocol::kWordData;
        case 5:
            return Protocol::kBlock;
        default:
            return Protocol::kUnknown;
    }
}

std::uint8_t StatusBit(TransferResult result) {
    switch (result) {
        case TransferResult::kDone:
            return kInterrupt;
        case TransferResult::kNoAcknowledge:
            return kDeviceError;
        case TransferResult::kCollision:
            return kBusError;
        case TransferResult::kFailed:
            return kFailed;
    }
    return kFailed;
}
}  // namespace

Piix4Host::Piix4Host(TransferBus& bus) : bus_(bus) {}

std::uint8_t Piix4Host::Read(std::uint8_t offset) {
    switch (offset) {
        case kStatusOffset:
            return ReadStatus();
        case kControlOffset:
            // The start bit is a trigger, not a setting, so it always reads back as 0.
            return control_ & ~kStartBit;
        case kCommandOffset:
            return command_;
        case kAddressOffset:
            return address_;
        case kData0Offset:
            return data0_;
        case kData1Offset:
            return data1_;
        default:
            return 0x00;
    }
}

void Piix4Host::Write(std::uint8_t offset, std::uint8_t value) {
    switch (offset) {
        case kStatusOffset:
            // Writing a 1 clears a latched bit and a 0 leaves it, so a driver can write back the
            // status it read. The busy flag is not kept in status_ and cannot be cleared this way.
            status_ &= ~(value & kLatchedMask);
            break;
        case kControlOffset:
            WriteControl(value);
            break;
        case kCommandOffset:
            command_ = value;
            break;
        case kAddressOffset:
            address_ = value;
            break;
        case kData0Offset:
            data0_ = value;
            break;
        case kData1Offset:
            data1_ = value;
            break;
        default:
            break;
    }
}

std::uint8_t Piix4Host::ReadStatus() {
    // The busy period is measured in status reads because that is how a
    // driver waits for it.
    if (pending_) {
        // With a count of 2, two status reads show busy and the third completes the transfer and
        // shows its result.
        if (pending_->busyReadsLeft > 0) {
            --pending_->busyReadsLeft;
        } else {
            Complete();
        }
    }
    return static_cast<std::uint8_t>(status_ | (pending_ ? kHostBusy : 0));
}

void Piix4Host::WriteControl(std::uint8_t value) {
    control_ = value;
    // Kill is tested before start, so a value with both bits set starts nothing.
    if (value & kKillBit) {
        // Kill ends a transfer in progress as failed; while the bit stays
        // set the host starts nothing.
        if (pending_) {
            // The bus has already run the transfer by now; dropping the pending result only keeps
            // its data and status from the registers.
            pending_.reset();
            status_ |= kFailed;
        }
        return;
    }
    if (!(value & kStartBit)) return;
    // A start is ignored, not queued, while a transfer is pending or an old result is still
    // latched, so a driver must clear the status before each new transfer.
    if (pending_ || (status_ & kLatchedMask) != 0) return;
    Start();
}

void Piix4Host::Start() {
    Transaction transaction;
    transaction.address = address_;
    transaction.command = command_;
    transaction.protocol = DecodeProtocol(control_);

    // A protocol the host does not know ends as a device error, like an
    // unclaimed address, without reaching the bus.
    TransferOutcome outcome;
    if (transaction.protocol != Protocol::kUnknown) {
        // The register holds the 7-bit address above the read flag: 0x5B means a read from 0x2D.
        outcome = bus_.Run({.address = static_cast<std::uint8_t>(address_ >> 1),
                            .read = (address_ & 0x01) != 0,
                            .protocol = transaction.protocol,
                            .command = command_,
                            .data0 = data0_,
                            .data1 = data1_});
    }

    Pending result;
    result.busyReadsLeft = busyReads_;
    result.status = StatusBit(outcome.result);
    // Only a completed transfer changes the data registers.
    if (outcome.result == TransferResult::kDone) {
        result.data0 = outcome.data0;
        result.data1 = outcome.data1;
    }
    // Only a missing acknowledge counts against this: a collision or a failed transfer is still
    // recorded as acknowledged.
    transaction.acknowledged = outcome.result != TransferResult::kNoAcknowledge;
    // Where the transfer brought no data, the record shows what the registers hold now.
    transaction.data0 = result.data0.value_or(data0_);
    transaction.data1 = result.data1.value_or(data1_);
    transaction.statusLatched = result.status;

    pending_ = result;
    // Without a busy period the result is in the registers before the control write returns. The
    // observer comes last, so it finds the host's state settled; with a busy period it learns the
    // result before the status shows it.
    if (busyReads_ == 0) Complete();
    if (observer_) observer_->Started(transaction);
}

// Needs a pending transfer, which both callers ensure. The status bits are added to those already
// there and stay until the driver clears them.
void Piix4Host::Complete() {
    if (pending_->data0) data0_ = *pending_->data0;
    if (pending_->data1) data1_ = *pending_->data1;
    status_ |= pending_->status;
    pending_.reset();
}

}  // namespace kelvane::hw::piix4
