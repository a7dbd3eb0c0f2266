#include "platform/board/piix4_host.h"

#include <initializer_list>

namespace platform::board {
namespace {
constexpr std::uint8_t kLatchedMask = kInterrupt | kDeviceError | kBusError | kFailed;
constexpr std::uint8_t kKill = 0x02;
constexpr std::uint8_t kStart = 0x40;

Protocol DecodeProtocol(std::uint8_t control) {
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
}  // namespace

Piix4Host::Piix4Host(std::vector<SmbusDevice*> devices) : devices_(std::move(devices)) {}

std::uint8_t Piix4Host::Read(std::uint8_t offset) {
    switch (offset) {
        case kStatusOffset:
            return ReadStatus();
        case kControlOffset:
            return control_ & ~kStart;
        case kCommandOffset:
            return command_;
        case kAddressOffset:
            return address_;
        case kData0Offset:
            return garbageInData0_ ? JunkByte() : data0_;
        case kData1Offset:
            return data1_;
        default:
            return 0x00;
    }
}

void Piix4Host::Write(std::uint8_t offset, std::uint8_t value) {
    switch (offset) {
        case kStatusOffset:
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

std::uint8_t Piix4Host::LatchedBits() const {
    return static_cast<std::uint8_t>(status_ | (errorBitStuck_ ? kBusError : 0));
}

std::uint8_t Piix4Host::ReadStatus() {
    // The busy period is measured in status reads because that is how a
    // driver waits for it; a wedged host never counts down.
    if (pending_ && !stuckBusy_) {
        if (pending_->busyReadsLeft > 0) {
            --pending_->busyReadsLeft;
        } else {
            Complete();
        }
    }
    const bool busy = pending_.has_value() || stuckBusy_;
    return static_cast<std::uint8_t>(LatchedBits() | (busy ? kHostBusy : 0));
}

void Piix4Host::WriteControl(std::uint8_t value) {
    control_ = value;
    if (value & kKill) {
        // Kill ends a transfer in progress as failed; while the bit stays
        // set the host starts nothing.
        if (pending_) {
            pending_.reset();
            status_ |= kFailed;
        }
        return;
    }
    if (!(value & kStart)) return;
    const bool busy = pending_.has_value() || stuckBusy_;
    if (busy || (LatchedBits() & kLatchedMask) != 0) return;
    Start();
}

void Piix4Host::Start() {
    Transaction transaction;
    transaction.address = address_;
    transaction.command = command_;
    transaction.protocol = DecodeProtocol(control_);

    std::vector<SmbusDevice*> answering;
    if (transaction.protocol != Protocol::kUnknown) {
        for (SmbusDevice* device : devices_) {
            if (device->Acknowledges(address_ >> 1)) answering.push_back(device);
        }
    }

    Pending result;
    result.busyReadsLeft = busyReads_;
    if (answering.empty()) {
        // An unclaimed address and a protocol the host does not know both
        // end as a device error, with nothing else latched.
        result.status = kDeviceError;
    } else {
        transaction.acknowledged = true;
        RunProtocol(transaction.protocol, address_ & 0x01, answering, result);
        result.status = kInterrupt;
    }
    transaction.data0 = result.data0.value_or(data0_);
    transaction.data1 = result.data1.value_or(data1_);
    transaction.statusLatched = result.status;

    pending_ = result;
    if (busyReads_ == 0) Complete();
    Record(transaction);
}

void Piix4Host::RunProtocol(Protocol protocol, bool read, const std::vector<SmbusDevice*>& devices,
                            Pending& result) {
    // Several devices at one address all see the transfer; on a read the
    // open-drain bus gives the AND of what they drive.
    const auto writePhase = [&](std::initializer_list<std::uint8_t> bytes) {
        for (SmbusDevice* device : devices) {
            device->BeginWrite();
            for (std::uint8_t byte : bytes) device->WriteByte(byte);
        }
    };
    const auto beginRead = [&] {
        for (SmbusDevice* device : devices) device->BeginRead();
    };
    const auto readByte = [&] {
        std::uint8_t value = 0xFF;
        for (SmbusDevice* device : devices) value &= device->ReadByte();
        return value;
    };

    switch (protocol) {
        case Protocol::kQuick:
            break;  // the address and its read/write bit are the whole message
        case Protocol::kByte:
            if (read) {
                beginRead();
                result.data0 = readByte();
            } else {
                writePhase({command_});  // send byte sends the command register
            }
            break;
        case Protocol::kByteData:
            if (read) {
                writePhase({command_});
                beginRead();
                result.data0 = readByte();
            } else {
                writePhase({command_, data0_});
            }
            break;
        case Protocol::kWordData:
            if (read) {
                writePhase({command_});
                beginRead();
                result.data0 = readByte();
                result.data1 = readByte();
            } else {
                writePhase({command_, data0_, data1_});
            }
            break;
        case Protocol::kBlock:
            // Only the command and byte-count phases: neither chip here
            // does block transfers, and there is no block buffer.
            if (read) {
                writePhase({command_});
                beginRead();
                result.data0 = readByte();
            } else {
                writePhase({command_, data0_});
            }
            break;
        case Protocol::kUnknown:
            break;
    }
}

void Piix4Host::Complete() {
    if (pending_->data0) data0_ = *pending_->data0;
    if (pending_->data1) data1_ = *pending_->data1;
    status_ |= pending_->status;
    pending_.reset();
}

void Piix4Host::Record(const Transaction& transaction) {
    log_.push_back(transaction);
    if (log_.size() > kLogLength) log_.erase(log_.begin());
    if (listener_) listener_(transaction);
}

std::uint8_t Piix4Host::JunkByte() {
    // xorshift32; never the real byte and never the same junk twice running,
    // so a reader that retries sees it change.
    std::uint8_t junk;
    do {
        junkState_ ^= junkState_ << 13;
        junkState_ ^= junkState_ >> 17;
        junkState_ ^= junkState_ << 5;
        junk = static_cast<std::uint8_t>(junkState_);
    } while (junk == data0_ || junk == lastJunk_);
    lastJunk_ = junk;
    return junk;
}

}  // namespace platform::board
