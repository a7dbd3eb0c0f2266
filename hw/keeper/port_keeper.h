// SPDX-License-Identifier: MIT
#pragma once
// The direct ports, held by a keeper process: forked before anything else
// runs, it alone asks for the ports, gives up every capability, confines
// itself to reading and writing its socket, and carries out only what the
// monitor's read transactions do (KeeperPolicy). The window process never
// holds port access, so nothing it loads or starts can reach a port.
//
// The keeper makes itself non-dumpable before it takes any port, so that no
// process without CAP_SYS_PTRACE (the window process has none) can attach
// to it and run port instructions in it: seccomp cannot stop those, as they
// are not system calls.
//
// The window process's backend sends each port operation over a socketpair
// (keeper_protocol.h) and waits for the answer, at most kKeeperAnswerBound;
// its sleeps stay its own. A keeper that has ended, refused a request or
// not answered in time is no answer from then on (every port reads 0xFF),
// one line on stderr saying why, whatever the way it ended (a signal
// included); a silent one is killed, and every keeper is reaped as soon as
// it is found ended. The keeper ends when the window process does (its
// socket closes, or PR_SET_PDEATHSIG), and on SIGTERM, SIGINT and SIGHUP.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "hw/direct/port_io.h"
#include "hw/process/privileges.h"
#include "hw/result.h"
#include "io/ports.h"

namespace kelvane::hw::keeper {

// As long as the monitor's own waits for the host: a keeper that takes
// longer has stopped.
inline constexpr std::chrono::milliseconds kKeeperAnswerBound{250};

struct KeeperOptions {
    direct::PortIo* io = &direct::SystemPortIo();                        // used in the keeper only
    process::PrivilegeCalls* privileges = &process::SystemPrivileges();  // the keeper's own drop
    // The window process's bus sleeps; the clock's SleepFor when empty.
    std::function<void(std::uint32_t)> sleep = {};
    // How long the window process waits for each answer (real time).
    std::chrono::milliseconds answerBound = kKeeperAnswerBound;
    // Started as root for a user: the keeper becomes that user too once it
    // holds the ports, so that the window process can end it; 0: as it is.
    uid_t runAsUid = 0;
    gid_t runAsGid = 0;
};

// The window process's ports through a keeper.
class KeeperPortBackend : public io::PortBackend {
public:
    // Ends the keeper now: its channel closed, killed, reaped. Every port
    // reads 0xFF from then on, `line` the reason; the sleeps go on.
    virtual void End(std::string line) = 0;
};

// A keeper that is ready.
struct Keeper {
    std::unique_ptr<KeeperPortBackend> ports;  // talks to the keeper
    pid_t pid = 0;
    // The window process's end of the socket, owned by `ports`: for tests
    // that speak the protocol themselves.
    int channel = -1;
};

// How far a keeper got that is not.
struct KeeperFailure : Error {
    enum class Kind {
        kNoAccess,       // the kernel refused the ports: the code
        kDropFailed,     // the keeper kept a right: the detail
        kConfineFailed,  // seccomp could not be set up: the code
        kLost,           // the keeper did not get as far as saying (the code, if a call said why)
    };
    KeeperFailure(Kind kind, Error error) : Error(std::move(error)), kind(kind) {}
    Kind kind;
};

// Call before any thread exists. The keeper keeps `lockFd` (the one-monitor
// lock) open for its life; the caller may close its own copy once this
// returns.
Result<Keeper, KeeperFailure> StartPortKeeper(std::span<const direct::PortRange> ranges, int lockFd,
                                              const KeeperOptions& options);

}  // namespace kelvane::hw::keeper
