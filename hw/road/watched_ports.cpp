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

// Passes port accesses on to an inner backend until a kernel driver turns up as the owner of a
// watched range. A write that opens a transaction may trigger a new look; reads and other writes
// just check whether their range has stopped. A stop is final and leaves a reason text that takes
// precedence over the inner backend's. The mutex covers the reason texts alone, not the ranges'
// state, so port calls belong on one thread.
WatchedPorts::WatchedPorts(std::unique_ptr<io::PortBackend> inner, Watch watch,
                           std::ostream& diagnostics)
    : inner_(std::move(inner)),
      root_(std::move(watch.root)),
      diagnostics_(diagnostics),
      lm78Reason_(std::move(watch.lm78Reason)) {
    const auto now = base::SteadyNow();
    if (watch.host) host_ = Range{*watch.host, now};
    if (watch.pair) pair_ = Range{*watch.pair, now};
}

bool WatchedPorts::StillOurs(Range& range, bool host) {
    if (range.stopped) return false;
    const auto now = base::SteadyNow();
    if (now - range.lastLook < kRecheckPeriod) return true;
    // Set before the look, so the next one is a full period away whatever this one finds: after a
    // look at 5.0 s, a write at 5.4 s passes unchecked and one at 6.0 s looks again.
    range.lastLook = now;
    const std::optional<std::string> owner =
        host ? HostOwner(root_, range.ports) : Lm78PairOwner(root_, range.ports, map::kLm78IsaBase);
    if (!owner) return true;

    range.stopped = true;
    const std::string ports = direct::DescribePorts({&range.ports, 1});
    const std::string line =
        host ? "kelvane: a kernel driver now owns the SMBus host (" + *owner +
                   "); leaving its I/O ports " + ports +
                   " alone from now on, so neither chip answers."
             : "kelvane: a kernel driver now owns the LM78's I/O ports " + ports + " (" + *owner +
                   "); leaving them alone from now on, so the LM78 does not answer.";
    diagnostics_ << line << "\n";
    diagnostics_.flush();
    const std::lock_guard lock(reasonMutex_);
    // The LM78 is read over the SMBus too once found, so the host's end is both chips'.
    lm78Reason_ = line;
    if (host) lm75Reason_ = line;
    return false;
}

bool WatchedPorts::Stopped(std::uint16_t port) const {
    for (const std::optional<Range>* range : {&host_, &pair_}) {
        if (*range && (*range)->stopped && direct::InRanges({&(*range)->ports, 1}, port)) {
            return true;
        }
    }
    return false;
}

std::uint8_t WatchedPorts::ReadPortByte(std::uint16_t port) {
    if (Stopped(port)) return 0xFF;
    return inner_->ReadPortByte(port);
}

void WatchedPorts::WritePortByte(std::uint16_t port, std::uint8_t value) {
    // The write that discovers the owner is itself dropped, so the transaction does not begin.
    if (port == map::kHostAddress && host_ && !StillOurs(*host_, true)) return;
    if (port == map::kLm78IndexPort && pair_ && !StillOurs(*pair_, false)) return;
    // Catches the remaining ports of a stopped range, such as a data write that follows a dropped
    // address.
    if (Stopped(port)) return;
    inner_->WritePortByte(port, value);
}

void WatchedPorts::Sleep(std::uint32_t milliseconds) { inner_->Sleep(milliseconds); }

std::string WatchedPorts::NoAnswerReason(io::Chip chip) const {
    {
        // The lock ends with this block, so it is not held during the call to the inner backend.
        const std::lock_guard lock(reasonMutex_);
        const std::string& own = chip == io::Chip::kLm78 ? lm78Reason_ : lm75Reason_;
        if (!own.empty()) return own;
    }
    return inner_->NoAnswerReason(chip);
}

}  // namespace kelvane::hw::road
