// SPDX-License-Identifier: MIT
#include "sim/board/device_bus.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace kelvane::sim::board {
using namespace hw::piix4;

namespace {

// What each protocol puts on the wire after the address. The bytes sent
// are the first of command, data 0, data 1; the bytes a read brings back
// go to data 0, then data 1. A phase with nothing in it is not run, so a
// device sees no start for it.
struct Phases {
    Protocol protocol;
    unsigned writeSends;    // a write: the whole message
    unsigned readSends;     // a read: sent before the repeated start
    unsigned readReceives;  // a read: after it
};

constexpr Phases kProtocolPhases[] = {
    // The address and its read/write bit are the whole message.
    {Protocol::kQuick, 0, 0, 0},
    // Send byte sends the command register; receive byte sends nothing.
    {Protocol::kByte, 1, 0, 1},
    {Protocol::kByteData, 2, 1, 1},
    {Protocol::kWordData, 3, 1, 2},
    // Only the command and byte-count phases: neither chip here does block
    // transfers, and there is no block buffer.
    {Protocol::kBlock, 2, 1, 1},
};

constexpr unsigned kMostSent = 3;      // command, data 0, data 1
constexpr unsigned kMostReceived = 2;  // data 0, data 1
static_assert(std::all_of(std::begin(kProtocolPhases), std::end(kProtocolPhases),
                          [](const Phases& p) {
                              return p.writeSends <= kMostSent && p.readSends <= kMostSent &&
                                     p.readReceives <= kMostReceived;
                          }));

const Phases* PhasesOf(Protocol protocol) {
    const auto found = std::find_if(std::begin(kProtocolPhases), std::end(kProtocolPhases),
                                    [&](const Phases& p) { return p.protocol == protocol; });
    return found == std::end(kProtocolPhases) ? nullptr : found;
}

}  // namespace

DeviceBus::DeviceBus(std::vector<SmbusDevice*> devices) : devices_(std::move(devices)) {}

TransferOutcome DeviceBus::Run(const TransferRequest& request) {
    std::vector<SmbusDevice*> answering;
    for (SmbusDevice* device : devices_) {
        if (device->Acknowledges(request.address)) answering.push_back(device);
    }
    const Phases* phases = PhasesOf(request.protocol);
    if (answering.empty() || phases == nullptr) return {.result = TransferResult::kNoAcknowledge};

    const std::uint8_t sendable[kMostSent] = {request.command, request.data0, request.data1};
    const unsigned sends = request.read ? phases->readSends : phases->writeSends;
    if (sends > 0) {
        for (SmbusDevice* device : answering) {
            device->BeginWrite();
            for (unsigned i = 0; i < sends; ++i) device->WriteByte(sendable[i]);
        }
    }

    TransferOutcome outcome{.result = TransferResult::kDone};
    const unsigned receives = request.read ? phases->readReceives : 0;
    if (receives > 0) {
        for (SmbusDevice* device : answering) device->BeginRead();
        std::optional<std::uint8_t>* const received[kMostReceived] = {&outcome.data0,
                                                                      &outcome.data1};
        for (unsigned i = 0; i < receives; ++i) {
            std::uint8_t wire = 0xFF;
            for (SmbusDevice* device : answering) wire &= device->ReadByte();
            *received[i] = wire;
        }
    }
    return outcome;
}

}  // namespace kelvane::sim::board
