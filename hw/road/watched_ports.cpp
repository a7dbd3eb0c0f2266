// SPDX-License-Identifier: MIT
#include "hw/road/watched_ports.h"

#include <utility>

#include "base/clock.h"
#include "hw/road/port_owners.h"
#include "io/port_map.h"

namespace kelvane::hw::road {
namespace {
namespace map = io::port_map;
}  // namespace

WatchedPorts::WatchedPorts(std::unique_ptr<keeper::KeeperPortBackend> inner, Watch watch,
                           std::ostream& diagnostics)
    : inner_(std::move(inner)),
      owners_(std::move(watch.owners)),
      diagnostics_(diagnostics),
      lm78Reason_(std::move(watch.lm78Reason)) {
    // A range that was not granted stays empty, and writes to its ports skip the ownership look.
    const auto now = base::SteadyNow();
    if (watch.host) host_ = Range{*watch.host, now};
    if (watch.pair) pair_ = Range{*watch.pair, now};
}

// Both ranges share stopped_, so an owner found on either one shuts both down.
bool WatchedPorts::StillOurs(Range& range, bool host) {
    if (stopped_) return false;
    const auto now = base::SteadyNow();
    // With the last look at 10.0 s, a write at 10.4 s passes without a look and one at 11.0 s
    // looks again.
    if (now - range.lastLook < kRecheckPeriod) return true;
    range.lastLook = now;
    const std::optional<PortOwner> owner =
        host ? owners_->Host(range.ports) : owners_->Lm78Pair(range.ports, map::kLm78IsaBase);
    if (!owner) return true;

    // Never cleared, so the keeper is ended and the line written only once.
    stopped_ = true;
    const std::string ports = direct::DescribePorts({&range.ports, 1});
    const std::string owns = owner->seen ? "now owns" : "may now own";
    const std::string line =
        host ? "kelvane: a kernel driver " + owns + " the SMBus host (" + owner->name +
                   "); leaving its I/O ports " + ports +
                   " alone from now on, so neither chip answers."
             : "kelvane: a kernel driver " + owns + " the LM78's I/O ports " + ports + " (" +
                   owner->name +
                   "); the port keeper is ended, leaving them and the SMBus host alone from "
                   "now on, so neither chip answers.";
    // Before anything more can reach it, from here or from whatever else
    // runs in this process.
    inner_->End(line);
    diagnostics_ << line << "\n";
    diagnostics_.flush();
    // NoAnswerReason may run on another thread, so both strings change under the lock. Any LM78
    // reason known from the start is replaced.
    const std::lock_guard lock(reasonMutex_);
    lm78Reason_ = line;
    lm75Reason_ = line;
    return false;
}

// Reads do not look for owners themselves: they rely on the look made at the address or index
// write before them.
std::uint8_t WatchedPorts::ReadPortByte(std::uint16_t port) {
    if (stopped_) return 0xFF;
    return inner_->ReadPortByte(port);
}

void WatchedPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    // The write that finds an owner is itself dropped. The check of stopped_ below catches writes
    // to the other ports and to ranges not watched.
    if (port == map::kHostAddress && host_ && !StillOurs(*host_, true)) return;
    if (port == map::kLm78IndexPort && pair_ && !StillOurs(*pair_, false)) return;
    if (stopped_) return;
    inner_->WritePortByte(port, value);
}

void WatchedPorts::Sleep(std::uint32_t milliseconds) { inner_->Sleep(milliseconds); }

std::string WatchedPorts::NoAnswerReason(io::Chip chip) const {
    {
        // The returned string is copied while the lock is still held.
        const std::lock_guard lock(reasonMutex_);
        const std::string& own = chip == io::Chip::kLm78 ? lm78Reason_ : lm75Reason_;
        if (!own.empty()) return own;
    }
    return inner_->NoAnswerReason(chip);
}

}  // namespace kelvane::hw::road
