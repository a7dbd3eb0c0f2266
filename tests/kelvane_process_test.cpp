// SPDX-License-Identifier: MIT
// kelvane's own main run as a process on a fake machine (raw ports held by
// the keeper, the chips answering): started with its standard descriptors
// closed, it opens them on /dev/null before any descriptor of its own, so
// the keeper's socket lands above them and the chips are still read; a
// keeper stopped under it is no answer within the bound, while SIGTERM
// still ends the program, with status 0; and as root it says to run as
// the user.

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

    // Starts the program with `closed` closed; stderr caught unless closed.
    void Start(const std::vector<int>& closed) {
        int caught[2];
        ASSERT_EQ(pipe2(caught, O_CLOEXEC), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(caught[1], STDERR_FILENO);
            for (const int fd : closed) close(fd);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("KELVANE_FAKE_MACHINE", dir_.c_str(), 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            execl(KELVANE_ON_A_FAKE_MACHINE, "kelvane", static_cast<char*>(nullptr));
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
};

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

TEST_F(FakeMachineRun, AsRootItSaysToRunAsTheUserWithTheCapabilityGranted) {
    Start({});
    ASSERT_TRUE(WaitFor([&] { return ChipsRead(); })) << Said();
    EXPECT_EQ(EndWithSigterm(), 0);
    const std::string rootLine =
        "kelvane: running as root, which it needs not and should not; run it as your own user, "
        "with the I/O ports granted to the program file if it needs them: sudo setcap "
        "cap_sys_rawio+ep kelvane\n";
    if (geteuid() == 0) {
        EXPECT_TRUE(Said().starts_with(rootLine)) << Said();
    } else {
        EXPECT_EQ(Said().find("running as root"), std::string::npos) << Said();
    }
}

}  // namespace
