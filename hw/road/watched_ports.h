// SPDX-License-Identifier: MIT
#pragma once
// The raw road's ports, watched while the monitor runs: a kernel driver
// loaded after the start may take the host or the LM78's pair, and the
// keeper cannot see it (it reads nothing but its socket). So at the start
// of each of the monitor's transactions on a range (its address write to
// the host, its index write to the pair), and at most once a second of
// real time per range, the owners are looked for again. Once one appears
// (or one can no longer be ruled out), the keeper is ended there and then,
// before anything more reaches it: its channel closed, killed, reaped. Code
// in the window process could otherwise still drive it through its socket.
// From then on no range answers (reads 0xFF, writes go nowhere), no new
// keeper is started, and one line says so.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "hw/direct/port_io.h"
#include "hw/keeper/port_keeper.h"
#include "hw/road/port_owners.h"
#include "io/ports.h"

namespace kelvane::hw::road {

class WatchedPorts final : public io::PortBackend {
public:
    // How often each range is looked at, at most.
    static constexpr std::chrono::seconds kRecheckPeriod{1};

    struct Watch {
        std::optional<direct::PortRange> host;  // granted, so watched
        std::optional<direct::PortRange> pair;
        std::shared_ptr<const PortOwners> owners;  // as the start saw them
        std::string lm78Reason;  // why the LM78 cannot answer from the start, if known
    };

    // `diagnostics` must outlive the ports. The ranges were looked at just
    // now: the first look again is a period from here.
    WatchedPorts(std::unique_ptr<keeper::KeeperPortBackend> inner, Watch watch,
                 std::ostream& diagnostics);

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;
    std::string NoAnswerReason(io::Chip chip) const override;

private:
    struct Range {
        direct::PortRange ports;
        std::chrono::steady_clock::time_point lastLook;
    };

    // Looks for a new owner if a period has passed; false once stopped.
    bool StillOurs(Range& range, bool host);

    std::unique_ptr<keeper::KeeperPortBackend> inner_;
    std::optional<Range> host_;
    std::optional<Range> pair_;
    std::shared_ptr<const PortOwners> owners_;
    bool stopped_ = false;
    std::ostream& diagnostics_;

    mutable std::mutex reasonMutex_;
    std::string lm78Reason_;  // guarded
    std::string lm75Reason_;  // guarded
};

}  // namespace kelvane::hw::road
