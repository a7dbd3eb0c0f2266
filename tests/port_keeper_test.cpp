// The port keeper: what it carries out and what it refuses, the monitor's
// port traffic through it (exactly what it is on the ports themselves),
// its end with the window process, and who holds which rights afterwards:
// the keeper the ports, the window process and its children nothing.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hw/keeper/keeper_policy.h"
#include "hw/keeper/port_keeper.h"
#include "hw/keeper/privileges.h"
#include "hw/road/port_lock.h"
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

TEST(KeeperPolicy, CarriesOutOnlyTheMonitorsReadTransactions) {
    const struct {
        const char* what;
        bool write;
        std::uint16_t port;
        std::uint8_t value;
        bool allowed;
    } steps[] = {
        // Before any address of ours, no start: the host may hold a write address.
        {"start before an address", true, SMB_CONTROL, SMB_CTL_BYTE_DATA, false},
        {"status", false, SMB_STATUS, 0, true},
        {"status write-back", true, SMB_STATUS, 0x1E, true},
        {"write address", true, SMB_ADDRESS, 0x5A, false},
        {"start after a refused address", true, SMB_CONTROL, SMB_CTL_BYTE_DATA, false},
        {"LM78 read address", true, SMB_ADDRESS, 0x5B, true},
        {"command", true, SMB_COMMAND, 0x27, true},
        {"byte data start", true, SMB_CONTROL, SMB_CTL_BYTE_DATA, true},
        {"word data start", true, SMB_CONTROL, SMB_CTL_WORD_DATA, true},
        {"data 0", false, SMB_DATA0, 0, true},
        {"LM78 index", true, LM78_INDEX_PORT, 0x40, true},
        {"LM78 data", false, LM78_DATA_PORT, 0, true},
        {"LM78 data write", true, LM78_DATA_PORT, 0x80, false},
        {"start with interrupts", true, SMB_CONTROL, 0x49, false},
        {"kill", true, SMB_CONTROL, 0x02, false},
        {"block start", true, SMB_CONTROL, 0x54, false},
        {"quick start", true, SMB_CONTROL, 0x40, false},
        {"data 0 write", true, SMB_DATA0, 0x12, false},
        {"data 1", false, SMB_BASE + 6, 0, false},
        {"data 1 write", true, SMB_BASE + 6, 0x12, false},
        {"block data", true, SMB_BASE + 7, 0x12, false},
        {"control read", false, SMB_CONTROL, 0, false},
        {"address read", false, SMB_ADDRESS, 0, false},
        {"index read", false, LM78_INDEX_PORT, 0, false},
        {"port 0x80", true, 0x80, 0x01, false},
        {"port 0xCF9", true, 0xCF9, 0x06, false},
    };
    kelvane::hw::keeper::KeeperPolicy policy;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(
            step.write ? policy.AllowsWrite(step.port, step.value) : policy.AllowsRead(step.port),
            step.allowed);
    }
}

class Keeper : public ::testing::Test {
protected:
    Started Start(kelvane::hw::keeper::PrivilegeCalls* privileges =
                      &kelvane::hw::keeper::SystemPrivileges()) {
        const auto lock = kelvane::hw::road::PortLock::Take(dir_);
        EXPECT_TRUE(lock);
        return kelvane::hw::keeper::StartPortKeeper(
            kRanges, lock ? lock->fd() : -1,
            {.io = &io_, .privileges = privileges, .sleep = [this](std::uint32_t ms) {
                 io_.RecordSleep(ms);
             }});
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

TEST_P(KeeperTraffic, IsExactlyTheMonitorsPortSequence) {
    const Board& b = GetParam();
    FakePorts direct;
    direct.Script(SMB_STATUS, b.status);
    direct.Script(LM78_DATA_PORT, b.lm78Data);
    direct.Script(SMB_DATA0, b.data0);
    const std::vector<PortEvent> expected = MonitorRun(direct, [&] { return direct.Events(); });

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

TEST_F(Keeper, RefusesAnythingElseReadingFFWritingNothingAndSaysSoOnce) {
    io_.Script(SMB_BASE + 6, {0x12});
    io_.Script(SMB_ADDRESS, {0x34});
    std::vector<std::uint8_t> reads;
    const std::string line = KeeperStderr([&] {
        Started keeper = Start();
        ASSERT_TRUE(keeper);
        kelvane::io::PortBackend& ports = *keeper->ports;
        ports.WritePortByte(SMB_ADDRESS, 0x98);               // a write address
        ports.WritePortByte(SMB_CONTROL, SMB_CTL_WORD_DATA);  // no address of ours yet
        ports.WritePortByte(LM78_DATA_PORT, 0x80);
        ports.WritePortByte(0xCF9, 0x06);
        reads.push_back(ports.ReadPortByte(SMB_BASE + 6));
        reads.push_back(ports.ReadPortByte(SMB_ADDRESS));
        // What the monitor does still passes.
        ports.WritePortByte(SMB_ADDRESS, 0x99);
        reads.push_back(ports.ReadPortByte(SMB_STATUS));
    });
    EXPECT_EQ(reads, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(io_.Events(), (std::vector{Write(SMB_ADDRESS, 0x99), Read(SMB_STATUS, 0xFF)}));
    EXPECT_EQ(line,
              "kelvane: the port keeper refused to write 0x98 to port 0x5F04: only the monitor's "
              "own read transactions pass.\n");
}

TEST_F(Keeper, ReportsWhereItStopped) {
    io_.Refuse(EPERM);
    const Started refused = Start();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, KeeperFailure::Kind::kNoAccess);
    EXPECT_EQ(refused.error().code, EPERM);

    io_.Refuse(0);
    class KeepsItsRights final : public kelvane::hw::keeper::PrivilegeCalls {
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

// Waits, boundedly, for a process that is not our child to end.
bool Ends(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;  // gone already
    pollfd ready{fd, POLLIN, 0};
    const bool ended = poll(&ready, 1, 10000) == 1;
    close(fd);
    return ended;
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
        kelvane::hw::keeper::DropAllPrivilegesOrExit(kelvane::hw::keeper::SystemPrivileges(),
                                                     "kelvane", std::cerr);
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
