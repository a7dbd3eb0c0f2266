// SPDX-License-Identifier: MIT
// kelvane's own main run as a process on a fake machine (raw ports held by
// the keeper, the chips answering): started with its standard descriptors
// closed, it opens them on /dev/null before any descriptor of its own, so
// the keeper's socket lands above them and the chips are still read; a
// keeper stopped under it is no answer within the bound, while SIGTERM
// still ends the program, with status 0; a driver's claim that appears
// while it runs ends the keeper at the next look; and as root it runs no
// window as root: it gives root up for the user who asked (sudo, pkexec),
// keeper and all, or refuses to start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/fake_ports.h"
#include "testing/scratch_directory.h"
#include "testing/shared_port_io.h"

namespace {

namespace fs = std::filesystem;
using kelvane::testing::PortEvent;

// A bound for a slow build to get there, not a timing.
constexpr auto kDeadline = std::chrono::seconds(30);

bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where descriptor `fd` of process `pid` leads; empty when it is closed or out of sight.
std::string Target(pid_t pid, int fd) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error)
        .string();
}

class FakeMachineRun : public ::testing::Test {
protected:
    ~FakeMachineRun() override {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }

    static constexpr uid_t kNobody = 65534;

    // Starts the program with `closed` closed; stderr caught unless closed.
    // As root it is started for nobody, as sudo would (unless `variables`
    // say otherwise: an empty value unsets one).
    void Start(const std::vector<int>& closed,
               const std::vector<std::pair<const char*, std::string>>& variables = {}) {
        // Where nobody can read the fake machine and have a runtime directory.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        if (geteuid() == 0) {
            ASSERT_EQ(chown((dir_ / "runtime").c_str(), kNobody, kNobody), 0);
        }
        int caught[2];
        ASSERT_EQ(pipe2(caught, O_CLOEXEC), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(caught[1], STDERR_FILENO);
            for (const int fd : closed) close(fd);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("KELVANE_FAKE_MACHINE", dir_.c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvane-tests-no-bus", 1);
            setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
            for (const char* desktop : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SUDO_UID",
                                        "SUDO_GID", "PKEXEC_UID"}) {
                unsetenv(desktop);
            }
            if (geteuid() == 0) {
                setenv("SUDO_UID", "65534", 1);
                setenv("SUDO_GID", "65534", 1);
            }
            for (const auto& [name, value] : variables) {
                if (value.empty()) {
                    unsetenv(name);
                } else {
                    setenv(name, value.c_str(), 1);
                }
            }
            execl(KELVANE_ON_A_FAKE_MACHINE, argv0_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(caught[1]);
        err_ = caught[0];
        fcntl(err_, F_SETFL, O_NONBLOCK);
    }

    // What the program has written to stderr so far.
    const std::string& Said() {
        char buffer[4096];
        for (ssize_t got; (got = read(err_, buffer, sizeof buffer)) > 0;) said_.append(buffer, got);
        return said_;
    }

    // Both chips read through the keeper: the LM78 over the ISA pair, the
    // LM75's word data read.
    bool ChipsRead() const {
        const std::vector<PortEvent> events =
            kelvane::testing::SharedPortIo::EventsIn(dir_ / "ports.log");
        const auto lm78 =
            std::find(events.begin(), events.end(), kelvane::testing::Read(0x296, 40));
        const auto start = std::find(lm78, events.end(), kelvane::testing::Write(0x5F02, 0x4C));
        return std::find(start, events.end(), kelvane::testing::Read(0x5F05, 45)) != events.end();
    }

    // The keeper: the program's child under seccomp.
    pid_t Keeper() const {
        std::istringstream children(ReadAll("/proc/" + std::to_string(pid_) + "/task/" +
                                            std::to_string(pid_) + "/children"));
        for (pid_t child; children >> child;) {
            if (ReadAll("/proc/" + std::to_string(child) + "/status").find("Seccomp:\t2") !=
                std::string::npos) {
                return child;
            }
        }
        return 0;
    }

    bool Running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

    // SIGTERM, then its exit status (-1 if it did not end).
    int EndWithSigterm() {
        kill(pid_, SIGTERM);
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) return -1;
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    kelvane::testing::ScratchDirectory scratch_;
    const fs::path& dir_ = scratch_.path();
    pid_t pid_ = 0;
    int err_ = -1;
    std::string said_;
    std::string argv0_ = "kelvane";
};

// The ids of process `pid` (/proc's Uid: or Gid: line: real, effective, saved, fs).
std::string Ids(pid_t pid, const char* field) {
    std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) return line.substr(std::string(field).size());
    }
    return "";
}

TEST_F(FakeMachineRun, WithItsStandardDescriptorsClosedItStillReadsTheChips) {
    for (const std::vector<int>& closed : {std::vector{2}, std::vector{0, 1, 2}}) {
        SCOPED_TRACE(::testing::Message() << closed.size() << " closed");
        fs::remove(dir_ / "ports.log");
        Start(closed);
        ASSERT_TRUE(WaitFor([&] { return ChipsRead(); })) << Said();
        pid_t keeper = 0;
        ASSERT_TRUE(WaitFor([&] { return (keeper = Keeper()) != 0; }));
        for (const int fd : closed) {
            EXPECT_EQ(Target(pid_, fd), "/dev/null") << fd;
        }
        // The keeper keeps stderr of the three, and its socket above them.
        // A non-dumpable process's descriptors show only to CAP_SYS_PTRACE.
        if (geteuid() == 0) {
            EXPECT_EQ(Target(keeper, 2), "/dev/null");
            bool socketAbove2 = false;
            for (int fd = 3; fd < 64; ++fd)
                socketAbove2 |= Target(keeper, fd).starts_with("socket:");
            EXPECT_TRUE(socketAbove2);
        }
        EXPECT_EQ(EndWithSigterm(), 0);
        close(err_);
        err_ = -1;
    }
}

// SIGSTOP stands for a keeper that hangs.
TEST_F(FakeMachineRun, AStoppedKeeperIsNoAnswerAndSigtermStillEndsTheProgram) {
    Start({});
    ASSERT_TRUE(WaitFor([&] { return ChipsRead(); })) << Said();
    pid_t keeper = 0;
    ASSERT_TRUE(WaitFor([&] { return (keeper = Keeper()) != 0; }));
    ASSERT_EQ(kill(keeper, SIGSTOP), 0);
    const std::string line =
        "kelvane: the port keeper did not answer within 250 ms and was stopped; carrying on as if "
        "no sensor answers.\n";
    ASSERT_TRUE(WaitFor([&] { return Said().find(line) != std::string::npos; })) << Said();
    EXPECT_TRUE(Running());  // the monitor carries on
    EXPECT_EQ(EndWithSigterm(), 0) << Said();
}

// SIGTERM at once, whatever the program was doing with its keeper then.
TEST_F(FakeMachineRun, SigtermEndsTheProgramAtOnceWithItsKeeperStopped) {
    Start({});
    ASSERT_TRUE(WaitFor([&] { return ChipsRead(); })) << Said();
    pid_t keeper = 0;
    ASSERT_TRUE(WaitFor([&] { return (keeper = Keeper()) != 0; }));
    ASSERT_EQ(kill(keeper, SIGSTOP), 0);
    EXPECT_EQ(EndWithSigterm(), 0) << Said();
    EXPECT_EQ(kill(keeper, 0), -1);  // killed and reaped on the way out
}

// As root with no user who asked for it: refused before anything is
// touched, with a line that names the program's own file for the grant,
// whatever argv[0] said (here a name in the current directory).
TEST_F(FakeMachineRun, AsRootItSaysToRunAsTheUserWithTheCapabilityGranted) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    argv0_ = "kelvane";
    Start({}, {{"SUDO_UID", ""}, {"SUDO_GID", ""}});
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }));
    pid_ = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(Said(),
              "kelvane: refusing to run its window as root, where whatever it loads could do what "
              "root can; run it as your own user (started with sudo or pkexec, it gives up root "
              "for the user who asked once its port keeper holds the I/O ports), and to let it "
              "use the ports grant them to the program file: sudo setcap cap_sys_rawio+ep " +
                  fs::canonical(KELVANE_ON_A_FAKE_MACHINE).string() + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "ports.log") &&
                 !kelvane::testing::SharedPortIo::EventsIn(dir_ / "ports.log").empty());
}

// Started as root for a user (sudo's SUDO_UID/SUDO_GID, or pkexec's
// PKEXEC_UID): the keeper holds the ports and reads the chips, and then
// neither it nor the window runs as root: every id is the user's, and the
// window has no group of root's.
TEST_F(FakeMachineRun, ARootStartRunsNoWindowAsUidZero) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    for (const bool pkexec : {false, true}) {
        SCOPED_TRACE(pkexec ? "pkexec" : "sudo");
        fs::remove(dir_ / "ports.log");
        if (pkexec) {
            Start({}, {{"SUDO_UID", ""}, {"SUDO_GID", ""}, {"PKEXEC_UID", "65534"}});
        } else {
            Start({});
        }
        ASSERT_TRUE(WaitFor([&] { return ChipsRead(); })) << Said();
        pid_t keeper = 0;
        ASSERT_TRUE(WaitFor([&] { return (keeper = Keeper()) != 0; }));
        const std::string nobody = "\t65534\t65534\t65534\t65534";
        ASSERT_TRUE(WaitFor([&] { return Ids(pid_, "Uid:") == nobody; })) << Ids(pid_, "Uid:");
        EXPECT_EQ(Ids(pid_, "Gid:"), nobody);
        EXPECT_EQ(Ids(pid_, "Groups:").find(" 0 "), std::string::npos) << Ids(pid_, "Groups:");
        // Every thread of the window: the bus thread and Qt's too.
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
            const pid_t thread = std::stoi(task.path().filename().string());
            EXPECT_EQ(Ids(thread, "Uid:"), nobody) << thread;
        }
        EXPECT_EQ(Ids(keeper, "Uid:"), nobody);
        EXPECT_EQ(Said().find("root"), std::string::npos) << Said();
        EXPECT_EQ(EndWithSigterm(), 0) << Said();
        EXPECT_EQ(kill(keeper, 0), -1);
        close(err_);
        err_ = -1;
        said_.clear();
    }
}

// Started as root for a user whose desktop it is not: refused.
TEST_F(FakeMachineRun, ARootStartForAUserOfAnotherDesktopIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    fs::create_directories(dir_ / "roots-runtime");
    Start({}, {{"XDG_RUNTIME_DIR", (dir_ / "roots-runtime").string()}});
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }));
    pid_ = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(Said(),
              "kelvane: started as root for nobody, uid 65534 (SUDO_UID), but the runtime "
              "directory (XDG_RUNTIME_DIR), " +
                  (dir_ / "roots-runtime").string() +
                  ", belongs to uid 0, so its window cannot run as that user; run it as "
                  "the user whose display and session bus these are.\n");
}

// A driver whose claim shows in /proc/ioports only by its name, loaded
// while the program runs: the keeper is gone within one poll, and the
// monitor carries on reading no answer.
TEST_F(FakeMachineRun, AClaimSeenOnlyByNameEndsTheKeeperWithinAPoll) {
    fs::create_directories(dir_ / "proc");
    std::ofstream(dir_ / "proc/ioports") << "0000-0000 : PCI Bus 0000:00\n  0000-0000 : dma1\n";
    Start({});
    ASSERT_TRUE(WaitFor([&] { return ChipsRead(); })) << Said();
    pid_t keeper = 0;
    ASSERT_TRUE(WaitFor([&] { return (keeper = Keeper()) != 0; }));
    std::fstream(dir_ / "proc/ioports", std::ios::in | std::ios::out | std::ios::trunc)
        << "0000-0000 : PCI Bus 0000:00\n  0000-0000 : dma1\n  0000-0000 : it87\n";
    ASSERT_TRUE(WaitFor([&] { return kill(keeper, 0) == -1; })) << Said();
    EXPECT_NE(Said().find("kelvane: a kernel driver may now own the SMBus host (\"it87\" in "
                          "/proc/ioports"),
              std::string::npos)
        << Said();
    EXPECT_TRUE(Running());
    EXPECT_EQ(EndWithSigterm(), 0) << Said();
}

}  // namespace
