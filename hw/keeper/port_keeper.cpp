#include "hw/keeper/port_keeper.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/clock.h"
#include "hw/direct/direct_ports.h"
#include "hw/keeper/keeper_confinement.h"
#include "hw/keeper/keeper_policy.h"

namespace kelvane::hw::keeper {
namespace {

enum Op : std::uint8_t { kRead = 1, kWrite = 2 };

struct Request {
    std::uint8_t op;
    std::uint8_t value;
    std::uint16_t port;
};

struct Reply {
    std::uint8_t value;
};

// The keeper's first message: ready, or how far it got.
struct Report {
    std::uint8_t ready;
    std::uint8_t kind;  // a KeeperFailure::Kind, unless ready
    std::int32_t code;
    char detail[120];
};

void Send(int socket, const Report& report) {
    [[maybe_unused]] const ssize_t sent = write(socket, &report, sizeof report);
}

[[noreturn]] void Fail(int socket, KeeperFailure::Kind kind, const Error& error) {
    Report report{0, static_cast<std::uint8_t>(kind), error.code, {}};
    std::snprintf(report.detail, sizeof report.detail, "%s", error.detail.c_str());
    Send(socket, report);
    _exit(0);
}

// Says once on stderr that something outside the monitor's traffic was asked.
void Refused(bool& told, const Request& request) {
    if (std::exchange(told, true)) return;
    char line[160];
    const int length =
        request.op == kWrite
            ? std::snprintf(line, sizeof line,
                            "kelvane: the port keeper refused to write 0x%02X to port 0x%X: only "
                            "the monitor's own read transactions pass.\n",
                            request.value, request.port)
            : std::snprintf(line, sizeof line,
                            "kelvane: the port keeper refused to read port 0x%X: only the "
                            "monitor's own read transactions pass.\n",
                            request.port);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
}

// From here on only read, write and exit are possible: no allocation, no
// other call.
[[noreturn]] void Serve(int socket, io::PortBackend& ports) {
    KeeperPolicy policy;
    bool told = false;
    for (;;) {
        Request request{};
        const ssize_t got = read(socket, &request, sizeof request);
        if (got < 0 && errno == EINTR) continue;
        if (got != sizeof request) _exit(0);  // the window process has gone
        Reply reply{0xFF};
        if (request.op == kRead && policy.AllowsRead(request.port)) {
            reply.value = ports.ReadPortByte(request.port);
        } else if (request.op == kWrite && policy.AllowsWrite(request.port, request.value)) {
            ports.WritePortByte(request.port, request.value);
            reply.value = 0;
        } else {
            Refused(told, request);
        }
        if (write(socket, &reply, sizeof reply) != sizeof reply) _exit(0);
    }
}

[[noreturn]] void KeeperMain(int socket, int lockFd, std::span<const direct::PortRange> ranges,
                             const KeeperOptions& options, pid_t parent) {
    using Kind = KeeperFailure::Kind;
    if (!DieWithParent(parent)) _exit(0);
    CloseAllBut({STDERR_FILENO, socket, lockFd});
    const Result<std::unique_ptr<io::PortBackend>> ports =
        direct::OpenDirectPorts(ranges, *options.io);
    if (!ports) Fail(socket, Kind::kNoAccess, ports.error());
    if (const Status dropped = DropAllPrivileges(*options.privileges); !dropped) {
        Fail(socket, Kind::kDropFailed, dropped.error());
    }
    if (const Status confined = AllowOnlySocketTraffic(socket); !confined) {
        Fail(socket, Kind::kConfineFailed, confined.error());
    }
    Send(socket, {.ready = 1, .kind = 0, .code = 0, .detail = {}});
    Serve(socket, **ports);
}

// The window process's side: every port operation is a round trip.
class KeeperPorts final : public io::PortBackend {
public:
    KeeperPorts(int socket, pid_t keeper, std::function<void(std::uint32_t)> sleep)
        : socket_(socket), keeper_(keeper), sleep_(std::move(sleep)) {}
    ~KeeperPorts() override {
        close(socket_);
        waitpid(keeper_, nullptr, 0);
    }

    std::uint8_t ReadPortByte(std::uint16_t port) override { return Ask({kRead, 0, port}); }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        Ask({kWrite, value, port});
    }
    void Sleep(std::uint32_t milliseconds) override {
        if (sleep_) {
            sleep_(milliseconds);
        } else {
            base::SleepFor(milliseconds);
        }
    }

private:
    std::uint8_t Ask(const Request& request) {
        if (lost_) return 0xFF;
        Reply reply{0xFF};
        ssize_t got = -1;
        if (send(socket_, &request, sizeof request, MSG_NOSIGNAL) == sizeof request) {
            do {
                got = recv(socket_, &reply, sizeof reply, 0);
            } while (got < 0 && errno == EINTR);
        }
        if (got == sizeof reply) return reply.value;
        lost_ = true;
        std::fputs("kelvane: the port keeper has ended; carrying on as if no sensor answers.\n",
                   stderr);
        return 0xFF;
    }

    int socket_;
    pid_t keeper_;
    std::function<void(std::uint32_t)> sleep_;
    bool lost_ = false;
};

}  // namespace

Result<Keeper, KeeperFailure> StartPortKeeper(std::span<const direct::PortRange> ranges, int lockFd,
                                              const KeeperOptions& options) {
    using Kind = KeeperFailure::Kind;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return KeeperFailure(Kind::kLost, Error(errno));
    }
    const pid_t parent = getpid();
    const pid_t keeper = fork();
    if (keeper < 0) {
        const int error = errno;
        close(pair[0]);
        close(pair[1]);
        return KeeperFailure(Kind::kLost, Error(error));
    }
    if (keeper == 0) {
        close(pair[0]);
        KeeperMain(pair[1], lockFd, ranges, options, parent);
    }
    close(pair[1]);

    Report report{};
    ssize_t got;
    do {
        got = recv(pair[0], &report, sizeof report, 0);
    } while (got < 0 && errno == EINTR);
    const bool reported = got == sizeof report;
    if (reported && report.ready) {
        return Keeper{.ports = std::make_unique<KeeperPorts>(pair[0], keeper, options.sleep),
                      .pid = keeper};
    }
    close(pair[0]);
    waitpid(keeper, nullptr, 0);
    if (!reported) return KeeperFailure(Kind::kLost, Error(0));
    report.detail[sizeof report.detail - 1] = '\0';
    return KeeperFailure(static_cast<Kind>(report.kind), Error(report.code, report.detail));
}

}  // namespace kelvane::hw::keeper
