// SPDX-License-Identifier: MIT
#include "hw/keeper/port_keeper.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "base/clock.h"
#include "hw/direct/direct_ports.h"
#include "hw/keeper/keeper_confinement.h"
#include "hw/keeper/keeper_policy.h"
#include "hw/keeper/keeper_protocol.h"
#include "io/port_map.h"

namespace kelvane::hw::keeper {
namespace {

namespace map = io::port_map;

// The keeper's first message: ready, or how far it got.
struct Report {
    // Nonzero only once the ports are held, the privileges dropped and the filter loaded; the
    // other fields then carry nothing.
    std::uint8_t ready;
    std::uint8_t kind;  // a KeeperFailure::Kind, unless ready
    std::int32_t code;
    char detail[120];
};

// One write makes one packet, so the parent gets the struct whole or not at all. A failed write is
// passed over here, and the parent takes anything but a full-sized report as a lost keeper.
void Send(int socket, const Report& report) {
    [[maybe_unused]] const ssize_t sent = write(socket, &report, sizeof report);
}

// Ends with _exit because this is a forked child: exit would run the handlers and flush the stdio
// buffers copied from the window process. A detail over 119 characters is cut to fit.
[[noreturn]] void Fail(int socket, KeeperFailure::Kind kind, const Error& error) {
    Report report{0, static_cast<std::uint8_t>(kind), error.code, {}};
    std::snprintf(report.detail, sizeof report.detail, "%s", error.detail.c_str());
    Send(socket, report);
    _exit(0);
}

// Answers the last request, says why on stderr, and ends.
[[noreturn]] void End(int socket, const Request& request, const Reply& reply) {
    // The reply goes before the stderr line, so a blocked stderr cannot hold back the answer.
    [[maybe_unused]] const ssize_t sent = write(socket, &reply, sizeof reply);
    char line[256];
    const std::size_t length = EndingLine(request, reply, line, sizeof line);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
    _exit(0);
}

// From here on only read, write and exit are possible: no allocation, no
// other call.
[[noreturn]] void Serve(int socket, io::PortBackend& ports) {
    KeeperPolicy policy;
    std::uint32_t expected = 1;
    for (;;) {
        // One byte more than a request, so that a longer message shows as such.
        unsigned char message[sizeof(Request) + 1] = {};
        const ssize_t got = read(socket, message, sizeof message);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) _exit(0);
        if (got == 0) {
            // The window process has gone, or sent an empty message: only
            // a reply tells them apart (the write fails on a closed socket).
            const Reply empty{.sequence = 0,
                              .status = ReplyStatus::kMalformed,
                              .value = 0,
                              .refusal = Refusal::kNone};
            if (write(socket, &empty, sizeof empty) != sizeof empty) _exit(0);
            char line[256];
            const std::size_t length = EndingLine(Request{}, empty, line, sizeof line);
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
            _exit(0);
        }
        Request request{};
        std::memcpy(&request, message, std::min<std::size_t>(got, sizeof request));
        Reply reply{.sequence = request.sequence,
                    .status = ReplyStatus::kDone,
                    .value = 0,
                    .refusal = Refusal::kNone};
        if (got != sizeof request || request.sequence != expected ||
            (request.op != kRead && request.op != kWrite)) {
            if (got < static_cast<ssize_t>(sizeof request.sequence)) reply.sequence = 0;
            reply.status = ReplyStatus::kMalformed;
            End(socket, request, reply);
        }
        ++expected;
        reply.status = ReplyStatus::kRefused;
        reply.refusal = Refusal::kNotAllowed;
        if (request.op == kRead) {
            if (!policy.AllowsRead(request.port)) End(socket, request, reply);
            reply.value = ports.ReadPortByte(request.port);
            policy.Read(request.port, reply.value);
        } else {
            if (!policy.AllowsWrite(request.port, request.value)) End(socket, request, reply);
            if (request.port == map::kHostControl) {
                // Whatever wrote the host's address since we did (a driver
                // loaded meanwhile) would make our start its transfer.
                const std::uint8_t held = ports.ReadPortByte(map::kHostAddress);
                if (held != policy.StartedAddress()) {
                    reply.refusal = Refusal::kAddressChanged;
                    reply.value = held;
                    End(socket, request, reply);
                }
            }
            ports.WritePortByte(request.port, request.value);
        }
        reply.status = ReplyStatus::kDone;
        reply.refusal = Refusal::kNone;
        if (write(socket, &reply, sizeof reply) != sizeof reply) _exit(0);
    }
}

// The window process's handlers record the end signals for a window; the
// keeper has none, so it ends on them as any process does (one ignored
// from the start, as under nohup, stays ignored). A reply to a window
// process that has gone fails instead of killing it.
void TakeDefaultSignals() {
    sigset_t ends;
    sigemptyset(&ends);
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous = {};
        if (sigaction(signo, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        signal(signo, SIG_DFL);
        sigaddset(&ends, signo);
    }
    sigprocmask(SIG_UNBLOCK, &ends, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

[[noreturn]] void KeeperMain(int socket, int lockFd, std::span<const direct::PortRange> ranges,
                             const KeeperOptions& options, pid_t parent) {
    using Kind = KeeperFailure::Kind;
    // First of all, before any port is ours: no ptrace, no core dump.
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        Fail(socket, Kind::kConfineFailed, Error(errno, "PR_SET_DUMPABLE"));
    }
    TakeDefaultSignals();
    if (!DieWithParent(parent)) _exit(0);
    CloseAllBut({STDERR_FILENO, socket, lockFd});
    const Result<std::unique_ptr<io::PortBackend>> ports =
        direct::OpenDirectPorts(ranges, *options.io);
    if (!ports) Fail(socket, Kind::kNoAccess, ports.error());
    if (options.runAsUid != 0) {
        // The ports stay with it; root does not. A change of user makes the
        // kernel forget the parent-death signal and reset dumpability: both
        // are set again before anything else.
        if (setgroups(1, &options.runAsGid) != 0 ||
            setresgid(options.runAsGid, options.runAsGid, options.runAsGid) != 0 ||
            setresuid(options.runAsUid, options.runAsUid, options.runAsUid) != 0) {
            Fail(socket, Kind::kDropFailed, Error(errno, "giving up root"));
        }
        if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
            Fail(socket, Kind::kConfineFailed, Error(errno, "PR_SET_DUMPABLE"));
        }
        if (!DieWithParent(parent)) _exit(0);
    }
    if (const Status dropped = process::DropAllPrivileges(*options.privileges); !dropped) {
        Fail(socket, Kind::kDropFailed, dropped.error());
    }
    if (const Status confined = AllowOnlySocketTraffic(socket); !confined) {
        Fail(socket, Kind::kConfineFailed, Error(confined.error().code, "seccomp"));
    }
    Send(socket, {.ready = 1, .kind = 0, .code = 0, .detail = {}});
    Serve(socket, **ports);
}

constexpr const char* kEnded =
    "kelvane: the port keeper has ended; carrying on as if no sensor answers.";
constexpr const char* kOutOfTurn =
    "kelvane: the port keeper answered another request than the one asked and was stopped; "
    "carrying on as if no sensor answers. Report this as a bug.";

// How a keeper that was not asked to end did: the line for stderr.
std::string EndedLine(int status) {
    if (WIFSIGNALED(status)) {
        return "kelvane: the port keeper was ended by signal " + std::to_string(WTERMSIG(status)) +
               " (" + strsignal(WTERMSIG(status)) + "); carrying on as if no sensor answers.";
    }
    return kEnded;
}

// The window process's side: every port operation is a round trip.
class KeeperPorts final : public KeeperPortBackend {
public:
    KeeperPorts(int socket, pid_t keeper, const KeeperOptions& options)
        : socket_(socket), keeper_(keeper), sleep_(options.sleep), bound_(options.answerBound) {}
    ~KeeperPorts() override {
        CloseChannel();
        // The keeper ends as it reads the socket's end; one that cannot
        // (stopped, hung) is killed, so that ending never waits on it.
        Reap(true);
    }

    void End(std::string line) override {
        CloseChannel();
        if (!reaped_) kill(keeper_, SIGKILL);
        Reap(false);
        lost_ = true;
        SetReason(std::move(line));
    }

    std::uint8_t ReadPortByte(std::uint16_t port) override { return Ask(kRead, 0, port); }
    // Waits for the reply as a read does, so the write is done, or the keeper lost, before the
    // next operation begins.
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        Ask(kWrite, value, port);
    }
    // Needs no port, so it stays in this process and still works after the keeper is lost.
    void Sleep(std::uint32_t milliseconds) override {
        if (sleep_) {
            sleep_(milliseconds);
        } else {
            base::SleepFor(milliseconds);
        }
    }
    // Every chip is read through the keeper's ports.
    std::string NoAnswerReason(io::Chip) const override {
        // The lock lets another thread ask for the reason while Ask runs. Only reason_ has it:
        // lost_ and sequence_ do not, so port operations must not overlap. The text is empty until
        // the keeper is lost.
        const std::lock_guard lock(reasonMutex_);
        return reason_;
    }

private:
    std::uint8_t Ask(Op op, std::uint8_t value, std::uint16_t port) {
        if (lost_) return 0xFF;
        const Request request{.sequence = ++sequence_, .op = op, .value = value, .port = port};
        if (send(socket_, &request, sizeof request, MSG_NOSIGNAL) != sizeof request) {
            return LoseEnded();
        }
        Reply reply{};
        switch (Receive(reply)) {
            case Received::kReply:
                break;
            case Received::kNothing:
                return LoseEnded();
            case Received::kSilence:
                return Lose("kelvane: the port keeper did not answer within " +
                                std::to_string(bound_.count()) +
                                " ms and was stopped; carrying on as if no sensor answers.",
                            true);
        }
        if (reply.sequence != request.sequence) return Lose(kOutOfTurn, true);
        if (reply.status == ReplyStatus::kDone) return reply.value;
        // The keeper has said why on stderr and ended; keep its line.
        char line[256];
        const std::size_t length = EndingLine(request, reply, line, sizeof line);
        lost_ = true;
        SetReason(std::string(line, length > 0 && line[length - 1] == '\n' ? length - 1 : length));
        CloseChannel();
        Reap(true);  // it is ending, its line said
        return 0xFF;
    }

    enum class Received { kReply, kNothing, kSilence };

    // A reply, the keeper's end, or its silence past the bound.
    Received Receive(Reply& reply) {
        // A fixed deadline, so signals cannot stretch the wait: with a bound of 500 ms and a
        // signal after 200, the next poll gets 300.
        const auto deadline = std::chrono::steady_clock::now() + bound_;
        for (;;) {
            // Rounded up, so 0.4 ms left polls for 1 ms instead of counting as 0 and giving up
            // early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Received::kSilence;
            pollfd ready{socket_, POLLIN, 0};
            const int polled = poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;  // a signal: wait out the rest
            if (polled == 0) return Received::kSilence;
            if (polled < 0) return Received::kNothing;
            break;
        }
        unsigned char message[sizeof(Reply) + 1];
        ssize_t got;
        do {
            // MSG_DONTWAIT keeps the bound: should the poll wake with nothing to read, this fails
            // instead of blocking. A keeper that has ended gives 0.
            got = recv(socket_, message, sizeof message, MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        // A got of -1 becomes a huge unsigned number here, so an error, the keeper's end and a
        // wrong size all fail the same test.
        if (got != sizeof reply) return Received::kNothing;
        std::memcpy(&reply, message, sizeof reply);
        return Received::kReply;
    }

    // No answer from now on. A keeper still running (silent, or out of
    // step) is killed, so that nothing it might still do counts and its
    // end can be waited for.
    std::uint8_t Lose(std::string line, bool stillRunning) {
        lost_ = true;
        CloseChannel();
        if (stillRunning && !reaped_) kill(keeper_, SIGKILL);
        Reap(!stillRunning);
        std::fprintf(stderr, "%s\n", line.c_str());
        SetReason(std::move(line));
        return 0xFF;
    }

    // The keeper ended on its own: reaped, and the line says how.
    std::uint8_t LoseEnded() {
        lost_ = true;
        CloseChannel();
        const int status = Reap(true);
        return Lose(EndedLine(status), false);
    }

    void CloseChannel() {
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
    }

    // Waits for the keeper's end (at most the bound if `wait`, then kills
    // it) and reaps it, once; its wait status.
    int Reap(bool wait) {
        if (reaped_) return status_;
        if (wait) {
            const int ended = static_cast<int>(syscall(SYS_pidfd_open, keeper_, 0));
            pollfd gone{ended, POLLIN, 0};
            if (ended < 0 || poll(&gone, 1, static_cast<int>(bound_.count())) != 1) {
                kill(keeper_, SIGKILL);
            }
            if (ended >= 0) close(ended);
        }
        while (waitpid(keeper_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status_;
    }

    void SetReason(std::string line) {
        const std::lock_guard lock(reasonMutex_);
        reason_ = std::move(line);
    }

    int socket_;
    pid_t keeper_;
    std::function<void(std::uint32_t)> sleep_;
    std::chrono::milliseconds bound_;
    std::uint32_t sequence_ = 0;
    bool lost_ = false;
    bool reaped_ = false;
    int status_ = 0;
    mutable std::mutex reasonMutex_;
    std::string reason_;
};

}  // namespace

Result<Keeper, KeeperFailure> StartPortKeeper(std::span<const direct::PortRange> ranges, int lockFd,
                                              const KeeperOptions& options) {
    using Kind = KeeperFailure::Kind;
    int pair[2];
    // Close-on-exec keeps both ends out of programs started later, where a stray copy would hide
    // the channel's end from the other side.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return KeeperFailure(Kind::kLost, Error(errno));
    }
    // Taken before the fork: in the child, getppid could already name another process if this one
    // had ended.
    const pid_t parent = getpid();
    const pid_t keeper = fork();
    if (keeper < 0) {
        // Saved first, as close may change errno.
        const int error = errno;
        close(pair[0]);
        close(pair[1]);
        return KeeperFailure(Kind::kLost, Error(error));
    }
    if (keeper == 0) {
        // If the keeper kept its copy of this end, its read would never see the window process
        // close the channel.
        close(pair[0]);
        KeeperMain(pair[1], lockFd, ranges, options, parent);
    }
    // Likewise, with this copy open the recv below would never see a keeper that died without
    // reporting.
    close(pair[1]);

    Report report{};
    ssize_t got;
    do {
        got = recv(pair[0], &report, sizeof report, 0);
    } while (got < 0 && errno == EINTR);
    const bool reported = got == sizeof report;
    if (reported && report.ready) {
        // KeeperPorts owns the descriptor; channel is the same number, so closing it elsewhere
        // would break the port operations.
        return Keeper{.ports = std::make_unique<KeeperPorts>(pair[0], keeper, options),
                      .pid = keeper,
                      .channel = pair[0]};
    }
    close(pair[0]);
    // Fail exits right after its report, so this reaps the child without a long wait.
    waitpid(keeper, nullptr, 0);
    if (!reported) return KeeperFailure(Kind::kLost, Error(0));
    // The text came from another process, so its end is set here before it is read as a string.
    report.detail[sizeof report.detail - 1] = '\0';
    return KeeperFailure(static_cast<Kind>(report.kind), Error(report.code, report.detail));
}

}  // namespace kelvane::hw::keeper

namespace kelvane::hw::keeper {

// The status is looked at first, since the op of a malformed request may mean nothing; then the
// refusal, and only then read or write. size must be at least 1.
std::size_t EndingLine(const Request& request, const Reply& reply, char* line, std::size_t size) {
    int length = 0;
    if (reply.status == ReplyStatus::kMalformed) {
        length = std::snprintf(line, size,
                               "kelvane: the port keeper got a malformed request and has ended; "
                               "no sensor answers from now on. Report this as a bug.\n");
    } else if (reply.refusal == Refusal::kAddressChanged) {
        length = std::snprintf(
            line, size,
            "kelvane: the port keeper refused a start: the SMBus host's address register held "
            "0x%02X, not the address it wrote, so something else is driving the host; it has "
            "ended, and no sensor answers from now on.\n",
            reply.value);
    } else if (request.op == kWrite) {
        length = std::snprintf(line, size,
                               "kelvane: the port keeper refused to write 0x%02X to port 0x%X, "
                               "which is not part of the monitor's own transactions, and has "
                               "ended; no sensor answers from now on. Report this as a bug.\n",
                               request.value, request.port);
    } else {
        length = std::snprintf(line, size,
                               "kelvane: the port keeper refused to read port 0x%X, which is not "
                               "part of the monitor's own transactions, and has ended; no sensor "
                               "answers from now on. Report this as a bug.\n",
                               request.port);
    }
    if (length < 0) return 0;
    // snprintf gives the length the whole text needs, not what fitted: 300 in a buffer of 256
    // becomes 255, the characters really there.
    return std::min<std::size_t>(static_cast<std::size_t>(length), size - 1);
}

}  // namespace kelvane::hw::keeper
