// SPDX-License-Identifier: MIT
// Giving up every right: each step's failure, what it leads to, and the
// drop on this very process (in a child, so the suite keeps its own); and
// what the program checks of itself first: setuid, an ambient cap_sys_rawio,
// root, and descriptors 0-2; and the lines kelvane words from those facts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/capability.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/process_lines.h"
#include "hw/process/privileges.h"
#include "hw/process/program_name.h"

namespace {

using kelvane::hw::Status;

// Each call gives what it is told and says that it was made.
class FakePrivileges final : public kelvane::hw::process::PrivilegeCalls {
public:
    bool mayDropBounding = true;
    int bounding = 0, sets = 0, ambient = 0, noNewPrivs = 0;  // the code each fails with; 0 done
    bool left = false, noNewPrivsSet = true;
    std::string made;

    bool MayDropBoundingSet() override { return mayDropBounding; }
    Status DropBoundingSet() override { return Made('b', bounding); }
    Status DropCapabilitySets() override { return Made('c', sets); }
    Status ClearAmbientSet() override { return Made('a', ambient); }
    Status SetNoNewPrivileges() override { return Made('n', noNewPrivs); }
    bool AnyCapabilityLeft() override { return Made('l'), left; }
    bool NoNewPrivilegesSet() override { return Made('s'), noNewPrivsSet; }

private:
    void Made(char step) { made += step; }
    Status Made(char step, int code) {
        Made(step);
        if (code != 0) return kelvane::hw::Error(code);
        return {};
    }
};

// What a failure says; empty when done.
std::string Failure(const Status& status) {
    if (status) return "";
    return status.error().detail.empty() ? "(failed, saying nothing)" : status.error().detail;
}

TEST(Privileges, EachStepIsCheckedAndOnlyTheBoundingSetMayStay) {
    const struct {
        const char* name;
        void (*arrange)(FakePrivileges&);
        const char* failure;  // empty: every right is gone
        const char* made;
    } cases[] = {
        {"AllDropped", [](FakePrivileges&) {}, "", "bcanls"},
        {"BoundingSetNotOurs", [](FakePrivileges& p) { p.mayDropBounding = false; }, "", "canls"},
        // No-new-privileges keeps execve from granting the bounding set.
        {"BoundingSetRefused", [](FakePrivileges& p) { p.bounding = 1; }, "", "bcanls"},
        // libcap-ng's own code, which it gives as -4.
        {"SetsRefused", [](FakePrivileges& p) { p.sets = 4; },
         "dropping the capability sets failed with -4", "bc"},
        {"AmbientRefused", [](FakePrivileges& p) { p.ambient = EPERM; },
         "clearing the ambient capabilities failed with -1", "bca"},
        {"NoNewPrivilegesRefused", [](FakePrivileges& p) { p.noNewPrivs = EINVAL; },
         "setting no-new-privileges failed with -22", "bcan"},
        {"CapabilitiesLeft", [](FakePrivileges& p) { p.left = true; },
         "capabilities were left after dropping them", "bcanl"},
        {"NoNewPrivilegesNotSet", [](FakePrivileges& p) { p.noNewPrivsSet = false; },
         "no-new-privileges did not stay set", "bcanls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrivileges calls;
        c.arrange(calls);
        EXPECT_EQ(Failure(kelvane::hw::process::DropAllPrivileges(calls)), c.failure);
        EXPECT_EQ(calls.made, c.made);
    }
}

TEST(PrivilegesDeathTest, AFailedDropStopsTheProgramWithItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakePrivileges calls;
    calls.sets = 4;
    EXPECT_EXIT(kelvane::app::DropAllPrivilegesOrExit(calls, "kelvane", std::cerr),
                ::testing::ExitedWithCode(1),
                "(^|\n)kelvane: could not give up its privileges \\(dropping the capability "
                "sets failed with -4\\); stopping rather than running with them\\. Report this "
                "as a bug\\.\n$");
}

// The kernel's own account of a process's rights.
std::string StatusField(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    }
    return "?";
}

TEST(PrivilegesDeathTest, TheSystemsDropLeavesNothingInProcSelfStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto dropAndLook = [] {
        const std::string failure = Failure(
            kelvane::hw::process::DropAllPrivileges(kelvane::hw::process::SystemPrivileges()));
        for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
            if (StatusField(set) != "0000000000000000") std::cerr << set << " left\n";
        }
        if (StatusField("NoNewPrivs") != "1") std::cerr << "NoNewPrivs unset\n";
        std::cerr << "[" << failure << "]";
        std::exit(0);
    };
    EXPECT_EXIT(dropAndLook(), ::testing::ExitedWithCode(0), "(^|\n)\\[\\]$");
}

}  // namespace

namespace {

TEST(Privileges, SetuidOrSetgidIsRefusedFileCapabilitiesAreNot) {
    const struct {
        kelvane::hw::process::ProcessIds ids;
        bool refused;
    } cases[] = {
        {{1000, 1000, 1000, 1000}, false},  // a user, perhaps with file capabilities
        {{0, 0, 0, 0}, false},              // root (told not to, but not setuid)
        {{1000, 0, 1000, 1000}, true},      // setuid root
        {{1000, 1001, 1000, 1000}, true},   // setuid to another user
        {{1000, 1000, 1000, 115}, true},    // setgid, e.g. to the i2c group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.ids.uid << "/" << c.ids.euid << " " << c.ids.gid << "/" << c.ids.egid);
        EXPECT_EQ(kelvane::hw::process::CheckNotSetId(c.ids).ok(), !c.refused);
    }
    EXPECT_EQ(kelvane::app::SetIdRefusal("/usr/bin/kelvane"),
              "kelvane: refusing to run setuid or setgid; only file capabilities are supported: "
              "sudo chmod u-s,g-s /usr/bin/kelvane && sudo setcap cap_sys_rawio+ep "
              "/usr/bin/kelvane");
}

}  // namespace

namespace {

TEST(Privileges, AmbientRawIoIsRefusedAFileGrantIsNot) {
    const struct {
        kelvane::hw::process::RawIoRight right;
        bool refused;
    } cases[] = {
        {{.permitted = false, .ambient = false}, false},  // a user without the grant
        {{.permitted = true, .ambient = false}, false},   // setcap on the file, or root
        {{.permitted = true, .ambient = true}, true},     // handed down, e.g. by a service manager
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.right.permitted << c.right.ambient);
        EXPECT_EQ(kelvane::hw::process::CheckRawIoNotAmbient(c.right).ok(), !c.refused);
    }
    EXPECT_EQ(kelvane::app::AmbientRawIoRefusal("/usr/bin/kelvane"),
              "kelvane: refusing to run with cap_sys_rawio as an ambient capability, which every "
              "program started from here would inherit; start it without, and grant the I/O "
              "ports to the program file alone: sudo setcap cap_sys_rawio+ep /usr/bin/kelvane");
}

TEST(Privileges, AsRootItSaysToRunAsTheUser) {
    const struct {
        kelvane::hw::process::ProcessIds ids;
        bool root;
    } cases[] = {
        {{0, 0, 0, 0}, true},
        {{1000, 1000, 1000, 1000}, false},
        {{1000, 0, 1000, 1000}, true},  // setuid root
        {{1000, 1000, 1000, 1000}, false},
        {{1000, 1000, 0, 0}, false},  // the root group alone is no root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ids.uid << "/" << c.ids.euid);
        EXPECT_EQ(kelvane::hw::process::RunsAsRoot(c.ids), c.root);
    }
    EXPECT_EQ(kelvane::app::RootAdvice("/usr/bin/kelvane"),
              "kelvane: running as root, which it needs not and should not; run it as your own "
              "user, with the I/O ports granted to the program file if it needs them: sudo "
              "setcap cap_sys_rawio+ep /usr/bin/kelvane");
}

// Every line begins with the name the program file has, however it was started.
TEST(Privileges, TheLinesNameTheProgramByItsFileName) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/usr/bin/kelvane", "kelvane"},
        {"kelvane", "kelvane"},
        {"./build/release/app/kelvane", "kelvane"},
        {"/opt/k/kelvane-2", "kelvane-2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelvane::hw::process::ProgramName(c.path), c.name) << c.path;
    }
    EXPECT_EQ(kelvane::app::SetIdRefusal("kelvane").rfind("kelvane: refusing", 0), 0u);
}

// The commands a line suggests can be pasted: they name the program's own
// file (not argv[0], which may be relative, or any name), as one shell word.
TEST(Privileges, TheSuggestedCommandsNameTheProgramsFileAsOneShellWord) {
    const struct {
        const char* path;
        const char* word;
    } cases[] = {
        {"/usr/bin/kelvane", "/usr/bin/kelvane"},
        {"/opt/kelvane-1.0/bin/kelvane", "/opt/kelvane-1.0/bin/kelvane"},
        {"/home/al/my programs/kelvane", "'/home/al/my programs/kelvane'"},
        {"/tmp/$(reboot)/kelvane", "'/tmp/$(reboot)/kelvane'"},
        {"/tmp/it's/kelvane", "'/tmp/it'\\''s/kelvane'"},
        {"/tmp/a;b\n", "'/tmp/a;b\n'"},
        {"", "''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelvane::hw::process::ShellWord(c.path), c.word) << c.path;
    }
    // The file the kernel runs, whatever argv[0] says.
    EXPECT_EQ(kelvane::hw::process::ProgramFile("kelvane"),
              std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(kelvane::app::RootAdvice("kelvane", "'/home/al/my programs/kelvane'"),
              "kelvane: running as root, which it needs not and should not; run it as your own "
              "user, with the I/O ports granted to the program file if it needs them: sudo "
              "setcap cap_sys_rawio+ep '/home/al/my programs/kelvane'");
    EXPECT_TRUE(kelvane::app::SetIdRefusal("./kelvane", "/usr/bin/kelvane")
                    .ends_with("sudo chmod u-s,g-s /usr/bin/kelvane && sudo setcap "
                               "cap_sys_rawio+ep /usr/bin/kelvane"));
}

// Bit CAP_SYS_RAWIO of a capability set in /proc/self/status.
bool RawIoIn(const std::string& set) {
    return (std::stoull(StatusField(set), nullptr, 16) >> CAP_SYS_RAWIO) & 1;
}

TEST(Privileges, TheRawIoRightIsWhatTheKernelSays) {
    const kelvane::hw::process::RawIoRight right = kelvane::hw::process::CurrentRawIoRight();
    EXPECT_EQ(right.permitted, RawIoIn("CapPrm"));
    EXPECT_EQ(right.ambient, RawIoIn("CapAmb"));
}

// Where descriptor N leads.
std::string Target(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// In a child, with `closed` closed first: where 0-2 lead afterwards, and
// whether the next file opened lands above them.
TEST(Privileges, TheStandardDescriptorsAreOpenedOnDevNullWhereClosed) {
    const struct { std::vector<int> closed; } cases[] = {{{}}, {{2}}, {{0, 1, 2}}, {{1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.closed.size() << " closed");
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const std::string before[3] = {Target(0), Target(1), Target(2)};
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int out = dup2(told[1], 100);
            close(told[0]);
            close(told[1]);
            for (const int fd : c.closed) close(fd);
            const bool opened = static_cast<bool>(kelvane::hw::process::OpenStandardDescriptors());
            const int next = open("/proc/self/status", O_RDONLY);
            // Above 2, whatever else the test runner left open.
            std::string text = std::to_string(opened) + " " + std::to_string(next > 2);
            for (int fd = 0; fd < 3; ++fd) text += " " + Target(fd);
            if (write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
            _exit(0);
        }
        close(told[1]);
        std::string text;
        char buffer[512];
        for (ssize_t got; (got = read(told[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, got);
        close(told[0]);
        waitpid(child, nullptr, 0);
        std::string expected = "1 1";
        for (int fd = 0; fd < 3; ++fd) {
            const bool wasClosed = std::count(c.closed.begin(), c.closed.end(), fd) > 0;
            expected += " " + (wasClosed ? std::string("/dev/null") : before[fd]);
        }
        EXPECT_EQ(text, expected);
    }
}

}  // namespace
