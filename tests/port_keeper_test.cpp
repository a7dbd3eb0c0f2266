// SPDX-License-Identifier: MIT
// The port keeper: what it carries out and what it refuses, the monitor's
// port traffic through it (what it is on the ports themselves, but for the
// one read-back of the address before each start), how it ends (a refusal,
// a malformed message, silence, the window process's end) and what the
// monitor reads then, and who holds which rights afterwards: the keeper the
// ports, the window process and its children nothing, and no one without
// CAP_SYS_PTRACE a way into the keeper.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/capability.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hw/keeper/keeper_policy.h"
#include "hw/keeper/keeper_protocol.h"
#include "hw/keeper/port_keeper.h"
#include "hw/process/privileges.h"
#include "hw/road/port_lock.h"
#include "monitor/monitoring_state.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"
#include "testing/fake_ports.h"
#include "testing/monitor_session.h"
#include "testing/read_to_end.h"
#include "testing/scratch_directory.h"
#include "testing/shared_port_io.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvane::testing;
using kelvane::hw::Status;
using kelvane::hw::direct::PortRange;
using kelvane::hw::keeper::KeeperFailure;
using Started = kelvane::hw::Result<kelvane::hw::keeper::Keeper, KeeperFailure>;

const std::vector<PortRange> kRanges{{0x295, 2}, {0x5F00, 6}};

// One step of what the window process asks of the keeper.
struct Step {
    const char* what;
    bool write;
    std::uint16_t port;
    std::uint8_t value;  // written, or the status a read gives
    bool allowed;
};

TEST(KeeperPolicy, CarriesOutOnlyTheMonitorsReadTransactions) {
    // One policy through a whole run, refusals included (each refused step
    // would end a real keeper; here the walk goes on to show the state).
    const Step steps[] = {
        // Before any address of ours, no start: the host may hold a write address.
        {"start before an address", true, SMB_CONTROL, SMB_CTL_BYTE_DATA, false},
        {"status", false, SMB_STATUS, 0x00, true},
        {"status write-back of a read 0x00", true, SMB_STATUS, 0x00, true},
        {"status write-back twice", true, SMB_STATUS, 0x00, false},
        {"status", false, SMB_STATUS, 0x1E, true},
        {"status write-back of another value", true, SMB_STATUS, 0x10, false},
        // The LM78 over the SMBus: address, waits, command, start.
        {"LM78 read address", true, SMB_ADDRESS, 0x5B, true},
        {"status", false, SMB_STATUS, 0x02, true},
        {"its write-back", true, SMB_STATUS, 0x02, true},
        {"status", false, SMB_STATUS, 0x00, true},
        {"LM78 temperature command", true, SMB_COMMAND, 0x27, true},
        {"status between command and start", false, SMB_STATUS, 0x00, true},
        {"word data start for a byte read", true, SMB_CONTROL, SMB_CTL_WORD_DATA, false},
        {"LM78 read address", true, SMB_ADDRESS, 0x5B, true},
        {"LM78 temperature command", true, SMB_COMMAND, 0x27, true},
        {"byte data start", true, SMB_CONTROL, SMB_CTL_BYTE_DATA, true},
        {"a second start on the same address", true, SMB_CONTROL, SMB_CTL_BYTE_DATA, false},
        {"status", false, SMB_STATUS, 0x02, true},
        {"data 0", false, SMB_DATA0, 0x00, true},
        // The LM75: its address and command only, with each other only.
        {"LM75 read address", true, SMB_ADDRESS, 0x99, true},
        {"LM78's command after the LM75's address", true, SMB_COMMAND, 0x27, false},
        {"start after a refused command", true, SMB_CONTROL, SMB_CTL_WORD_DATA, false},
        {"LM75 read address", true, SMB_ADDRESS, 0x99, true},
        {"LM75 temperature command", true, SMB_COMMAND, 0x00, true},
        {"a data read between command and start", false, SMB_DATA0, 0x00, true},
        {"start after the data read", true, SMB_CONTROL, SMB_CTL_WORD_DATA, false},
        {"LM75 read address", true, SMB_ADDRESS, 0x99, true},
        {"command", true, SMB_COMMAND, 0x00, true},
        {"a second command", true, SMB_COMMAND, 0x00, false},
        {"LM75 read address", true, SMB_ADDRESS, 0x99, true},
        {"command", true, SMB_COMMAND, 0x00, true},
        {"word data start", true, SMB_CONTROL, SMB_CTL_WORD_DATA, true},
        // Any other address, command or protocol.
        {"LM75 write address", true, SMB_ADDRESS, 0x98, false},
        {"LM78 write address", true, SMB_ADDRESS, 0x5A, false},
        {"an SPD EEPROM's read address", true, SMB_ADDRESS, 0xA1, false},
        {"the LM75 at another address", true, SMB_ADDRESS, 0x9F, false},
        {"LM75 read address", true, SMB_ADDRESS, 0x99, true},
        {"the LM75's configuration register", true, SMB_COMMAND, 0x01, false},
        {"LM78 read address", true, SMB_ADDRESS, 0x5B, true},
        {"the LM78's configuration register", true, SMB_COMMAND, 0x40, false},
        {"LM78 read address", true, SMB_ADDRESS, 0x5B, true},
        {"LM78 temperature command", true, SMB_COMMAND, 0x27, true},
        {"start with interrupts", true, SMB_CONTROL, 0x49, false},
        {"kill", true, SMB_CONTROL, 0x02, false},
        {"block start", true, SMB_CONTROL, 0x54, false},
        {"quick start", true, SMB_CONTROL, 0x40, false},
        // The ISA pair: the temperature's index only, and data only after it.
        {"LM78 data before any index", false, LM78_DATA_PORT, 0x00, false},
        {"LM78 configuration index", true, LM78_INDEX_PORT, 0x40, false},
        {"LM78 data still before an index", false, LM78_DATA_PORT, 0x00, false},
        {"LM78 temperature index", true, LM78_INDEX_PORT, 0x27, true},
        {"LM78 data", false, LM78_DATA_PORT, 0x00, true},
        {"LM78 data write", true, LM78_DATA_PORT, 0x80, false},
        // Nothing else, read or written.
        {"data 0 write", true, SMB_DATA0, 0x12, false},
        {"data 1", false, SMB_BASE + 6, 0x00, false},
        {"data 1 write", true, SMB_BASE + 6, 0x12, false},
        {"block data", true, SMB_BASE + 7, 0x12, false},
        {"control read", false, SMB_CONTROL, 0x00, false},
        {"address read", false, SMB_ADDRESS, 0x00, false},
        {"command read", false, SMB_COMMAND, 0x00, false},
        {"index read", false, LM78_INDEX_PORT, 0x00, false},
        {"port 0x80", true, 0x80, 0x01, false},
        {"port 0xCF9", true, 0xCF9, 0x06, false},
    };
    kelvane::hw::keeper::KeeperPolicy policy;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.write) {
            EXPECT_EQ(policy.AllowsWrite(step.port, step.value), step.allowed);
        } else {
            const bool allowed = policy.AllowsRead(step.port);
            EXPECT_EQ(allowed, step.allowed);
            if (allowed) policy.Read(step.port, step.value);
        }
    }
}

TEST(KeeperPolicy, AStartWaitsForTheAddressItWrote) {
    kelvane::hw::keeper::KeeperPolicy policy;
    for (const auto& [address, command, control] :
         {std::tuple{0x99, 0x00, SMB_CTL_WORD_DATA}, std::tuple{0x5B, 0x27, SMB_CTL_BYTE_DATA}}) {
        ASSERT_TRUE(policy.AllowsWrite(SMB_ADDRESS, address));
        ASSERT_TRUE(policy.AllowsWrite(SMB_COMMAND, command));
        ASSERT_TRUE(policy.AllowsWrite(SMB_CONTROL, control));
        EXPECT_EQ(policy.StartedAddress(), address);
    }
}

class Keeper : public ::testing::Test {
protected:
    Keeper() { io_.Echo(SMB_ADDRESS); }

    Started Start(kelvane::hw::process::PrivilegeCalls* privileges =
                      &kelvane::hw::process::SystemPrivileges(),
                  std::chrono::milliseconds bound = kelvane::hw::keeper::kKeeperAnswerBound) {
        const auto lock = kelvane::hw::road::PortLock::Take(dir_);
        EXPECT_TRUE(lock);
        return kelvane::hw::keeper::StartPortKeeper(
            kRanges, lock ? lock->fd() : -1,
            {.io = &io_,
             .privileges = privileges,
             .sleep = [this](std::uint32_t ms) { io_.RecordSleep(ms); },
             .answerBound = bound});
    }

    ScratchDirectory scratch_;
    const fs::path& dir_ = scratch_.path();
    SharedPortIo io_;
};

// What each port answers, for the fake ports and the keeper's alike.
struct Board {
    const char* name;
    friend void PrintTo(const Board& b, std::ostream* out) { *out << b.name; }
    std::vector<std::uint8_t> status, lm78Data, data0;
};

class KeeperTraffic : public Keeper, public ::testing::WithParamInterface<Board> {};

// Start-up and three ticks: every read, write and sleep, in order.
std::vector<PortEvent> MonitorRun(kelvane::io::PortBackend& ports,
                                  const std::function<std::vector<PortEvent>()>& events) {
    MonitorSession harness(ports);
    harness.Open();
    for (int i = 0; i < 3; ++i) harness.Tick();
    return events();
}

// The keeper's traffic: the monitor's, with the keeper's read-back of the
// address it wrote just before each start.
std::vector<PortEvent> WithAddressReadBacks(const std::vector<PortEvent>& monitor) {
    std::vector<PortEvent> keeper;
    std::uint8_t address = 0x00;
    for (const PortEvent& event : monitor) {
        if (event == Write(SMB_ADDRESS, event.value)) address = event.value;
        if (event == Write(SMB_CONTROL, event.value)) keeper.push_back(Read(SMB_ADDRESS, address));
        keeper.push_back(event);
    }
    return keeper;
}

TEST_P(KeeperTraffic, IsExactlyTheMonitorsPortSequence) {
    const Board& b = GetParam();
    FakePorts direct;
    direct.Script(SMB_STATUS, b.status);
    direct.Script(LM78_DATA_PORT, b.lm78Data);
    direct.Script(SMB_DATA0, b.data0);
    const std::vector<PortEvent> monitor = MonitorRun(direct, [&] { return direct.Events(); });
    const std::vector<PortEvent> expected = WithAddressReadBacks(monitor);
    // Four SMBus reads at least (both chips at start, both at each tick) where the host answers.
    if (b.status.front() != 0xFF) {
        EXPECT_GE(expected.size() - monitor.size(), 4u);
    }

    io_.Script(SMB_STATUS, b.status);
    io_.Script(LM78_DATA_PORT, b.lm78Data);
    io_.Script(SMB_DATA0, b.data0);
    Started keeper = Start();
    ASSERT_TRUE(keeper) << keeper.error().detail;
    const std::vector<PortEvent> seen = MonitorRun(*keeper->ports, [&] { return io_.Events(); });

    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Boards, KeeperTraffic,
                         ::testing::Values(Board{"BothChips", {0x00}, {40}, {45}},
                                           Board{"BusyAndLatchedBits",
                                                 {0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x03, 0x00},
                                                 {41},
                                                 {46, 47, 48}},
                                           Board{"FailedTransfers",
                                                 {0x00, 0x00, 0x04, 0x00, 0x08, 0x00, 0x10, 0x00},
                                                 {42},
                                                 {49}},
                                           Board{"NoHost", {0xFF}, {40}, {45}}),
                         [](const auto& info) { return info.param.name; });

// Waits, boundedly, for a process to end (a child of ours or not: a
// child that has ended but is not reaped yet counts).
bool Ends(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;  // gone already
    pollfd ready{fd, POLLIN, 0};
    const bool ended = poll(&ready, 1, 10000) == 1;
    close(fd);
    return ended;
}

// Catches what the keeper writes to stderr while `body` runs.
std::string KeeperStderr(const std::function<void()>& body) {
    int caught[2];
    if (pipe(caught) != 0) return "pipe failed";
    const int saved = dup(STDERR_FILENO);
    dup2(caught[1], STDERR_FILENO);
    close(caught[1]);
    body();  // the keeper is gone when it returns, so the pipe ends
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    text += kelvane::testing::ReadToEnd(caught[0]);
    return text;
}

// The line a reason carries: the one on stderr, without its newline.
std::string Reason(const kelvane::io::PortBackend& ports, kelvane::io::Chip chip) {
    return ports.NoAnswerReason(chip) + "\n";
}

TEST_F(Keeper, RefusesAnythingElseReadingFFWritingNothingAndSaysSoOnce) {
    io_.Script(SMB_BASE + 6, {0x12});
    std::vector<std::uint8_t> reads;
    std::string reasons[2];
    pid_t pid = 0;
    const std::string line = KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        pid = keeper->pid;
        kelvane::io::PortBackend& ports = *keeper->ports;
        ports.WritePortByte(SMB_ADDRESS, 0x99);               // the monitor's: passes
        ports.WritePortByte(SMB_ADDRESS, 0x98);               // a write address: the end
        ports.WritePortByte(SMB_CONTROL, SMB_CTL_WORD_DATA);  // from here nothing reaches a port
        ports.WritePortByte(LM78_DATA_PORT, 0x80);
        ports.WritePortByte(SMB_ADDRESS, 0x99);
        reads.push_back(ports.ReadPortByte(SMB_BASE + 6));
        reads.push_back(ports.ReadPortByte(SMB_STATUS));
        reasons[0] = Reason(ports, kelvane::io::Chip::kLm78);
        reasons[1] = Reason(ports, kelvane::io::Chip::kLm75);
        EXPECT_TRUE(Ends(pid));  // by itself: nothing has been closed yet
    });
    EXPECT_EQ(reads, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(io_.Events(), (std::vector{Write(SMB_ADDRESS, 0x99)}));
    EXPECT_EQ(line,
              "kelvane: the port keeper refused to write 0x98 to port 0x5F04, which is not part "
              "of the monitor's own transactions, and has ended; no sensor answers from now on. "
              "Report this as a bug.\n");
    EXPECT_EQ(reasons[0], line);
    EXPECT_EQ(reasons[1], line);
}

struct Refused {
    const char* name;
    friend void PrintTo(const Refused& r, std::ostream* out) { *out << r.name; }
    std::vector<Step> before;  // carried out
    Step refused;
    const char* line;
};

class KeeperRefusal : public Keeper, public ::testing::WithParamInterface<Refused> {};

// How every refusal's line ends; the table gives their beginnings.
constexpr const char* kEndOfLine =
    ", which is not part of the monitor's own transactions, and has ended; no sensor answers "
    "from now on. Report this as a bug.\n";

// Each refusal is the keeper's last act: its line, nothing of it on the
// ports, its end, and no answer for either chip from then on.
TEST_P(KeeperRefusal, EndsTheKeeperWithItsLine) {
    const Refused& r = GetParam();
    io_.Script(SMB_STATUS, {0x00});
    io_.Script(SMB_BASE + 6, {0x12});
    std::vector<PortEvent> carriedOut;
    std::uint8_t after = 0;
    std::string reasons[2];
    const std::string line = KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        kelvane::io::PortBackend& ports = *keeper->ports;
        for (const Step& step : r.before) {
            if (step.write) {
                ports.WritePortByte(step.port, step.value);
            } else {
                EXPECT_EQ(ports.ReadPortByte(step.port), step.value) << step.what;
            }
        }
        carriedOut = io_.Events();
        if (r.refused.write) {
            ports.WritePortByte(r.refused.port, r.refused.value);
        } else {
            EXPECT_EQ(ports.ReadPortByte(r.refused.port), 0xFF);
        }
        EXPECT_TRUE(Ends(keeper->pid));
        after = ports.ReadPortByte(SMB_STATUS);
        reasons[0] = Reason(ports, kelvane::io::Chip::kLm78);
        reasons[1] = Reason(ports, kelvane::io::Chip::kLm75);
    });
    EXPECT_EQ(line, std::string(r.line) + kEndOfLine);
    EXPECT_EQ(io_.Events(), carriedOut);
    EXPECT_EQ(carriedOut.size(), r.before.size());
    EXPECT_EQ(after, 0xFF);
    EXPECT_EQ(reasons[0], line);
    EXPECT_EQ(reasons[1], line);
}

const Step kStatusIdle{"status", false, SMB_STATUS, 0x00, true};

INSTANTIATE_TEST_SUITE_P(
    Table, KeeperRefusal,
    ::testing::Values(Refused{"AnotherAddress",
                              {},
                              {"an SPD EEPROM", true, SMB_ADDRESS, 0xA1, false},
                              "kelvane: the port keeper refused to write 0xA1 to port 0x5F04"},
                      Refused{"AnotherCommand",
                              {{"LM75 read address", true, SMB_ADDRESS, 0x99, true}, kStatusIdle},
                              {"configuration", true, SMB_COMMAND, 0x01, false},
                              "kelvane: the port keeper refused to write 0x01 to port 0x5F03"},
                      Refused{"AnotherProtocol",
                              {{"LM78 read address", true, SMB_ADDRESS, 0x5B, true},
                               {"command", true, SMB_COMMAND, 0x27, true}},
                              {"word data", true, SMB_CONTROL, SMB_CTL_WORD_DATA, false},
                              "kelvane: the port keeper refused to write 0x4C to port 0x5F02"},
                      Refused{"AStartWithoutItsCommand",
                              {{"LM78 read address", true, SMB_ADDRESS, 0x5B, true}, kStatusIdle},
                              {"start", true, SMB_CONTROL, SMB_CTL_BYTE_DATA, false},
                              "kelvane: the port keeper refused to write 0x48 to port 0x5F02"},
                      Refused{"AnotherLm78Index",
                              {},
                              {"configuration", true, LM78_INDEX_PORT, 0x40, false},
                              "kelvane: the port keeper refused to write 0x40 to port 0x295"},
                      Refused{"AnLm78DataWrite",
                              {{"temperature index", true, LM78_INDEX_PORT, 0x27, true}},
                              {"data write", true, LM78_DATA_PORT, 0x80, false},
                              "kelvane: the port keeper refused to write 0x80 to port 0x296"},
                      Refused{"AStatusWriteThatIsNoWriteBack",
                              {kStatusIdle},
                              {"status 0x1E", true, SMB_STATUS, 0x1E, false},
                              "kelvane: the port keeper refused to write 0x1E to port 0x5F00"},
                      Refused{"AReadOfAnotherRegister",
                              {},
                              {"data 1", false, SMB_BASE + 6, 0x00, false},
                              "kelvane: the port keeper refused to read port 0x5F06"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Keeper, RefusesAStartWhenTheHostNoLongerHoldsItsAddress) {
    // Something else wrote the host's address (a write address) after the keeper did.
    io_.Script(SMB_ADDRESS, {0x98});
    std::uint8_t after = 0;
    const std::string line = KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        kelvane::io::PortBackend& ports = *keeper->ports;
        ports.WritePortByte(SMB_ADDRESS, 0x99);
        ports.WritePortByte(SMB_COMMAND, 0x00);
        ports.WritePortByte(SMB_CONTROL, SMB_CTL_WORD_DATA);
        EXPECT_TRUE(Ends(keeper->pid));
        after = ports.ReadPortByte(SMB_DATA0);
    });
    // The read-back, and no start.
    EXPECT_EQ(io_.Events(), (std::vector{Write(SMB_ADDRESS, 0x99), Write(SMB_COMMAND, 0x00),
                                         Read(SMB_ADDRESS, 0x98)}));
    EXPECT_EQ(after, 0xFF);
    EXPECT_EQ(line,
              "kelvane: the port keeper refused a start: the SMBus host's address register held "
              "0x98, not the address it wrote, so something else is driving the host; it has "
              "ended, and no sensor answers from now on.\n");
}

struct Malformed {
    const char* name;
    friend void PrintTo(const Malformed& m, std::ostream* out) { *out << m.name; }
    std::vector<unsigned char> message;  // sent on the channel instead of the next request
};

class KeeperMalformed : public Keeper, public ::testing::WithParamInterface<Malformed> {};

// A message that is not the next request ends the keeper (replying
// "malformed"); the window process then reads no answer.
TEST_P(KeeperMalformed, EndsTheKeeper) {
    using kelvane::hw::keeper::Reply;
    using kelvane::hw::keeper::ReplyStatus;
    std::uint8_t after = 0;
    Reply reply{};
    ssize_t got = 0;
    const std::string lines = KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        ASSERT_EQ(keeper->ports->ReadPortByte(SMB_STATUS), 0xFF);  // request 1, carried out
        const std::vector<unsigned char>& message = GetParam().message;
        ASSERT_EQ(send(keeper->channel, message.data(), message.size(), 0),
                  static_cast<ssize_t>(message.size()));
        got = recv(keeper->channel, &reply, sizeof reply, 0);
        EXPECT_TRUE(Ends(keeper->pid));
        after = keeper->ports->ReadPortByte(SMB_STATUS);
    });
    EXPECT_EQ(got, static_cast<ssize_t>(sizeof reply));
    EXPECT_EQ(reply.status, ReplyStatus::kMalformed);
    EXPECT_EQ(after, 0xFF);
    EXPECT_EQ(io_.Events(), (std::vector{Read(SMB_STATUS, 0xFF)}));
    EXPECT_EQ(lines,
              "kelvane: the port keeper got a malformed request and has ended; no sensor answers "
              "from now on. Report this as a bug.\n"
              "kelvane: the port keeper has ended; carrying on as if no sensor answers.\n");
}

// A request as the window process sends it: sequence, op, value, port.
std::vector<unsigned char> Message(std::uint32_t sequence, std::uint8_t op, std::uint8_t value,
                                   std::uint16_t port, std::size_t size = 8) {
    const kelvane::hw::keeper::Request request{sequence, op, value, port};
    std::vector<unsigned char> bytes(size, 0);
    std::memcpy(bytes.data(), &request, std::min(size, sizeof request));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeeperMalformed,
    ::testing::Values(Malformed{"OneByte", {0x02}},
                      Malformed{"OneByteShort", Message(2, 1, 0, 0x5F00, 7)},
                      Malformed{"OneByteLong", Message(2, 1, 0, 0x5F00, 9)},
                      Malformed{"ARepeatedSequenceNumber", Message(1, 1, 0, 0x5F00)},
                      Malformed{"ASkippedSequenceNumber", Message(3, 1, 0, 0x5F00)},
                      Malformed{"AnUnknownOperation", Message(2, 7, 0, 0x5F00)},
                      // Read as 0 bytes, as the window process's end reads.
                      Malformed{"AnEmptyMessage", {}}),
    [](const auto& info) { return info.param.name; });

// SIGSTOP stands for a keeper that hangs: the window process waits the
// bound (shortened here), then reads no answer, and the keeper is killed.
TEST_F(Keeper, ASilentKeeperIsNoAnswerAfterTheBoundAndIsStopped) {
    std::uint8_t read = 0;
    std::string reason;
    bool ended = false;
    const std::string line = KeeperStderr([&] {
        Started keeper =
            Start(&kelvane::hw::process::SystemPrivileges(), std::chrono::milliseconds(20));
        ASSERT_TRUE(keeper);
        ASSERT_EQ(kill(keeper->pid, SIGSTOP), 0);
        read = keeper->ports->ReadPortByte(SMB_STATUS);
        ended = Ends(keeper->pid);
        keeper->ports->WritePortByte(SMB_ADDRESS, 0x99);  // nothing more is sent
        reason = Reason(*keeper->ports, kelvane::io::Chip::kLm75);
    });
    EXPECT_EQ(read, 0xFF);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(io_.Events().empty());
    EXPECT_EQ(line,
              "kelvane: the port keeper did not answer within 20 ms and was stopped; carrying on "
              "as if no sensor answers.\n");
    EXPECT_EQ(reason, line);
}

TEST(KeeperBound, IsTheMonitorsOwnWaitBound) {
    EXPECT_EQ(kelvane::hw::keeper::KeeperOptions{}.answerBound,
              std::chrono::milliseconds(SMB_WAIT_LIMIT_MS));
}

// A keeper ended under the running monitor: the ticks go on, reading no
// answer, and each "N.A." box carries the line stderr got.
TEST_F(Keeper, AfterItEndsTheMonitorReadsNoAnswerAndKeepsPolling) {
    io_.Script(SMB_STATUS, {0x00});
    io_.Script(LM78_DATA_PORT, {40});
    io_.Script(SMB_DATA0, {45});
    // Port accesses only: the window process's sleeps go on.
    auto accesses = [this] {
        std::size_t count = 0;
        for (const PortEvent& event : io_.Events()) count += event.kind != PortEvent::kSleep;
        return count;
    };
    std::size_t accessesAtTheEnd = 0;
    KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        MonitorSession session(*keeper->ports);
        session.Open(MonitorSession::Ticks::kOnlyTick);
        session.Tick();
        EXPECT_TRUE(g_state.bLM78Found && g_state.bLM75Found);
        EXPECT_EQ(g_state.nCpuTemp, 45);
        // What taken-over code in the window process would try.
        keeper->ports->WritePortByte(SMB_ADDRESS, 0xA1);
        EXPECT_TRUE(Ends(keeper->pid));
        accessesAtTheEnd = accesses();
        for (int i = 0; i < 3; ++i) session.Tick();
        EXPECT_EQ(session.TicksDelivered(), 4);
        EXPECT_EQ(g_state.nSysTemp, CHIP_NO_ANSWER);
        EXPECT_EQ(g_state.nCpuTemp, CHIP_NO_ANSWER);
        const std::string line = keeper->ports->NoAnswerReason(kelvane::io::Chip::kLm78);
        EXPECT_NE(line, "");
        for (const kelvane::testing::Sensor sensor : kelvane::testing::kSensors) {
            SCOPED_TRACE(kelvane::testing::SensorName(sensor));
            EXPECT_EQ(session.ShownText(sensor), "N.A.");
            // The road's line as the user reads it: a plain sentence, then
            // the line without the program's name.
            const std::string tip = session.TipText(sensor);
            EXPECT_TRUE(tip.starts_with(sensor == kelvane::testing::Sensor::kSystem
                                            ? "The system temperature cannot be read"
                                            : "The CPU temperature cannot be read"))
                << tip;
            EXPECT_NE(tip.find("\n\nThe port keeper"), std::string::npos) << tip << " / " << line;
            EXPECT_EQ(session.AccessibleDescription(sensor), tip);
        }
    });
    EXPECT_EQ(accesses(), accessesAtTheEnd);
}

TEST_F(Keeper, ReportsWhereItStopped) {
    io_.Refuse(EPERM);
    const Started refused = Start();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, KeeperFailure::Kind::kNoAccess);
    EXPECT_EQ(refused.error().code, EPERM);

    io_.Refuse(0);
    class KeepsItsRights final : public kelvane::hw::process::PrivilegeCalls {
        bool MayDropBoundingSet() override { return false; }
        Status DropBoundingSet() override { return {}; }
        Status DropCapabilitySets() override { return kelvane::hw::Error(4); }
        Status ClearAmbientSet() override { return {}; }
        Status SetNoNewPrivileges() override { return {}; }
        bool AnyCapabilityLeft() override { return true; }
        bool NoNewPrivilegesSet() override { return false; }
    } keepsItsRights;
    const Started failed = Start(&keepsItsRights);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, KeeperFailure::Kind::kDropFailed);
    EXPECT_EQ(failed.error().detail, "dropping the capability sets failed with -4");
}

TEST_F(Keeper, EndsWhenTheWindowProcessEnds) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "exited");
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const pid_t window = fork();
        ASSERT_GE(window, 0);
        if (window == 0) {
            Started keeper = Start();
            const pid_t pid = keeper ? keeper->pid : 0;
            if (write(told[1], &pid, sizeof pid) != sizeof pid) _exit(3);
            if (killed) raise(SIGKILL);
            _exit(0);  // no destructor runs: nothing but the process's end tells the keeper
        }
        close(told[1]);
        pid_t keeper = 0;
        ASSERT_EQ(read(told[0], &keeper, sizeof keeper), static_cast<ssize_t>(sizeof keeper));
        close(told[0]);
        ASSERT_GT(keeper, 0);
        waitpid(window, nullptr, 0);
        EXPECT_TRUE(Ends(keeper));
    }
}

// A line of /proc/<pid>/status, past its name.
std::string StatusField(const std::string& status, const std::string& name) {
    std::istringstream in(status);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
        }
    }
    return "?";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a program the window process starts (as Qt starts dbus-launch) sees of itself.
std::string StatusOfAChild() {
    int caught[2];
    if (pipe(caught) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        dup2(caught[1], STDOUT_FILENO);
        execl("/bin/cat", "cat", "/proc/self/status", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(caught[1]);
    std::string text;
    text += kelvane::testing::ReadToEnd(caught[0]);
    waitpid(child, nullptr, 0);
    return text;
}

// In a window process of its own: start the keeper, drop, then look.
TEST_F(Keeper, OnlyTheKeeperHoldsAnyRightAndItIsConfined) {
    int caught[2];
    ASSERT_EQ(pipe(caught), 0);
    const pid_t window = fork();
    ASSERT_GE(window, 0);
    if (window == 0) {
        dup2(caught[1], STDERR_FILENO);
        Started keeper = Start();
        const pid_t pid = keeper ? keeper->pid : 0;
        if (!kelvane::hw::process::DropAllPrivileges(kelvane::hw::process::SystemPrivileges())) {
            std::cerr << "window kept its rights\n";
            _exit(1);
        }
        std::ostringstream wrong;
        auto expect = [&](const std::string& who, const std::string& status,
                          std::initializer_list<std::pair<const char*, const char*>> fields) {
            for (const auto& [name, value] : fields) {
                const std::string seen = StatusField(status, name);
                if (seen != value) wrong << who << " " << name << " " << seen << "\n";
            }
        };
        constexpr const char* kNone = "0000000000000000";
        const std::initializer_list<std::pair<const char*, const char*>> nothing = {
            {"CapInh", kNone},
            {"CapPrm", kNone},
            {"CapEff", kNone},
            {"CapAmb", kNone},
            {"NoNewPrivs", "1"}};
        expect("window", ReadAll("/proc/self/status"), nothing);
        expect("child", StatusOfAChild(), nothing);
        expect("keeper", ReadAll("/proc/" + std::to_string(pid) + "/status"),
               {{"CapPrm", kNone}, {"CapEff", kNone}, {"NoNewPrivs", "1"}, {"Seccomp", "2"}});
        // Port access was asked for by the keeper alone.
        if (io_.GrantedBy() != pid || pid == getpid()) {
            wrong << "ports granted to " << io_.GrantedBy() << "\n";
        }
        std::cerr << wrong.str() << "done\n";
        if (keeper) keeper->ports.reset();  // waits for the keeper to end
        _exit(0);
    }
    close(caught[1]);
    std::string text;
    text += kelvane::testing::ReadToEnd(caught[0]);
    int status = 0;
    waitpid(window, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text, "done\n");
}

}  // namespace

namespace {

// Attaches to `pid` and lets go again: "attached", or why not.
std::string Attach(pid_t pid) {
    errno = 0;
    if (ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0) return std::strerror(errno);
    waitpid(pid, nullptr, __WALL);  // the attach stops it
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return "attached";
}

// The window process, its rights dropped (CAP_SYS_PTRACE among them), is
// the keeper's parent and the same user, which is all a ptrace attach
// needs of a dumpable process: a plain child of its own shows that here.
// What keeps it out of the keeper is the keeper's being non-dumpable, as
// root as well as a user.
TEST_F(Keeper, IsNotDumpableSoNoProcessWithoutCapabilitiesCanAttach) {
    int caught[2];
    ASSERT_EQ(pipe(caught), 0);
    const pid_t window = fork();
    ASSERT_GE(window, 0);
    if (window == 0) {
        dup2(caught[1], STDERR_FILENO);
        Started keeper = Start();
        if (!keeper) _exit(3);
        if (!kelvane::hw::process::DropAllPrivileges(kelvane::hw::process::SystemPrivileges())) {
            std::cerr << "window kept its rights\n";
            _exit(1);
        }
        const std::string capabilities = StatusField(ReadAll("/proc/self/status"), "CapEff");
        const pid_t plain = fork();
        if (plain == 0) {
            pause();
            _exit(0);
        }
        const std::string control = Attach(plain);
        kill(plain, SIGKILL);
        waitpid(plain, nullptr, 0);
        const std::string intoKeeper = Attach(keeper->pid);
        std::cerr << capabilities << "\n" << control << "\n" << intoKeeper << "\n";
        keeper->ports.reset();
        _exit(0);
    }
    close(caught[1]);
    std::string text;
    text += kelvane::testing::ReadToEnd(caught[0]);
    int status = 0;
    waitpid(window, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::istringstream lines(text);
    std::string capabilities, control, intoKeeper;
    std::getline(lines, capabilities);
    std::getline(lines, control);
    std::getline(lines, intoKeeper);
    RecordProperty("as", getuid() == 0 ? "root" : "a user");
    EXPECT_EQ(capabilities, "0000000000000000");
    if (control != "attached") GTEST_SKIP() << "ptrace is not allowed here at all: " << control;
    EXPECT_EQ(intoKeeper, std::strerror(EPERM));
}

}  // namespace

namespace {

// The window process's end does not wait on a keeper that cannot end by
// itself: it is killed, and reaped.
TEST_F(Keeper, EndingDoesNotWaitForAStoppedKeeper) {
    Started keeper =
        Start(&kelvane::hw::process::SystemPrivileges(), std::chrono::milliseconds(20));
    ASSERT_TRUE(keeper);
    const pid_t pid = keeper->pid;
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    keeper->ports.reset();
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// Whatever ends the keeper, it is reaped at once (no zombie is left until
// the window process ends), and one line says how. The window process's
// own handler for the end signals only records them; the keeper does not
// inherit it: SIGTERM, SIGINT and SIGHUP end it as any process.
extern "C" void RecordOnly(int) {}

TEST_F(Keeper, EndsOnTheEndSignalsAndIsReapedWithALineSayingHow) {
    struct sigaction recordOnly = {}, previous[3] = {};
    recordOnly.sa_handler = RecordOnly;
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &recordOnly, &previous[i]);
    for (const int signo : signals) {
        SCOPED_TRACE(strsignal(signo));
        pid_t pid = 0;
        std::uint8_t read = 0;
        std::string reason;
        bool ended = false;
        const std::string line = KeeperStderr([&] {
            Started keeper = Start();
            ASSERT_TRUE(keeper);
            pid = keeper->pid;
            ASSERT_EQ(kill(pid, signo), 0);
            ended = Ends(pid);
            read = keeper->ports->ReadPortByte(SMB_STATUS);
            // Reaped already, before the window process's end.
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
            EXPECT_EQ(errno, ECHILD);
            reason = Reason(*keeper->ports, kelvane::io::Chip::kLm75);
        });
        EXPECT_TRUE(ended);
        EXPECT_EQ(read, 0xFF);
        EXPECT_EQ(line, "kelvane: the port keeper was ended by signal " + std::to_string(signo) +
                            " (" + strsignal(signo) + "); carrying on as if no sensor answers.\n");
        EXPECT_EQ(reason, line);
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
    EXPECT_TRUE(io_.Events().empty());
}

// A keeper that ended on a refusal or a malformed request is reaped as
// soon as its end is seen, not only when the window process ends.
TEST_F(Keeper, EndedOnARefusalItIsReapedAtOnce) {
    KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        const pid_t pid = keeper->pid;
        keeper->ports->WritePortByte(SMB_ADDRESS, 0x98);  // refused: the end
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        EXPECT_EQ(kill(pid, 0), -1);
    });
}

// Ended on purpose (a driver took the ports): channel closed, killed and
// reaped before End returns; nothing reaches a port after it, the sleeps
// go on, and it says no line of its own.
TEST_F(Keeper, EndedByTheWindowProcessItIsGoneBeforeEndReturns) {
    std::string said;
    const std::string line = KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        const pid_t pid = keeper->pid;
        ASSERT_EQ(keeper->ports->ReadPortByte(SMB_STATUS), 0xFF);
        keeper->ports->End("why it ended");
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_EQ(keeper->ports->ReadPortByte(SMB_STATUS), 0xFF);
        keeper->ports->WritePortByte(SMB_ADDRESS, 0x99);
        keeper->ports->Sleep(5);
        // The channel is closed: the keeper's other end reads nothing more.
        EXPECT_EQ(fcntl(keeper->channel, F_GETFD), -1);
        said = keeper->ports->NoAnswerReason(kelvane::io::Chip::kLm78);
    });
    EXPECT_EQ(line, "");
    EXPECT_EQ(said, "why it ended");
    EXPECT_EQ(io_.Events(), (std::vector{Read(SMB_STATUS, 0xFF), Slept(5)}));
}

}  // namespace
