// SPDX-License-Identifier: MIT
// kelvane as a user meets it before any window: a bad --bus value stops
// the program with one line and status 2; installed setuid, or started
// with cap_sys_rawio as an ambient capability, it refuses to start.

#include <cap-ng.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "testing/read_to_end.h"

namespace {

struct Ran {
    int status;
    std::string err;
};

// `prepare` runs in the child before the program starts.
Ran RunProgram(const char* program, std::vector<std::string> arguments,
               void (*prepare)() = nullptr) {
    int caught[2];
    if (pipe(caught) != 0) return {-1, ""};
    const pid_t child = fork();
    if (child == 0) {
        if (prepare) prepare();
        dup2(caught[1], STDERR_FILENO);
        dup2(caught[1], STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(caught[1]);
    Ran ran{-1, ""};
    ran.err += kelvane::testing::ReadToEnd(caught[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

TEST(KelvaneCommandLine, ABadBusValueGetsOneLineAndStatus2) {
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"--bus=usb"}, "kelvane: --bus=usb: expected auto, i2c-dev:N, ports or hwmon"},
        {{"--bus=i2c-dev:x"}, "kelvane: --bus=i2c-dev:x: expected auto, i2c-dev:N, ports or hwmon"},
        {{"--bus="}, "kelvane: --bus=: expected auto, i2c-dev:N, ports or hwmon"},
        {{"--bus"}, "kelvane: --bus: needs a value: --bus=auto|i2c-dev:N|ports|hwmon"},
        {{"--bus", "PORTS"}, "kelvane: --bus PORTS: expected auto, i2c-dev:N, ports or hwmon"},
        {{"--bus=auto", "--bus=nowhere"},
         "kelvane: --bus=nowhere: expected auto, i2c-dev:N, ports or hwmon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const Ran ran = RunProgram(KELVANE_PATH, c.arguments);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, std::string(c.line) + "; try 'kelvane --help'\n");
    }
}

// --quiet takes no value, and is taken before what comes after it is looked at.
TEST(KelvaneCommandLine, QuietTakesNoValue) {
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"--quiet=yes"}, "kelvane: --quiet=yes: takes no value"},
        {{"--quiet", "--nope"}, "kelvane: --nope: unknown option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Ran ran = RunProgram(KELVANE_PATH, c.arguments);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, std::string(c.line) + "; try 'kelvane --help'\n");
    }
}

// A copy of the program owned by another user with the setuid bit: run by
// root, it would run as that user.
TEST(KelvaneSetuid, RefusesToStartAndSaysToUseFileCapabilities) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the copy to another user";
    const fs::path dir = fs::temp_directory_path() / ("kelvane-setuid-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct statvfs mount {};
    if (statvfs(dir.c_str(), &mount) == 0 && (mount.f_flag & ST_NOSUID)) {
        fs::remove_all(dir);
        GTEST_SKIP() << dir << " is mounted nosuid";
    }
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const fs::path copy = dir / "kelvane";
    fs::copy_file(KELVANE_PATH, copy);
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chown(copy.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(copy.c_str(), S_ISUID | 0755), 0);

    const Ran ran = RunProgram(copy.c_str(), {});
    EXPECT_EQ(ran.status, 1);
    // Only the first line: a sanitizer build may add its own about the setuid run.
    EXPECT_EQ(ran.err.substr(0, ran.err.find('\n') + 1),
              "kelvane: refusing to run setuid or setgid; only file capabilities are "
              "supported: sudo chmod u-s,g-s " +
                  copy.string() + " && sudo setcap cap_sys_rawio+ep " + copy.string() + "\n");
    fs::remove_all(dir);
}

// Without a display the program ends at once, after what it checks first.
void WithoutDisplay() {
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

// As a service manager might hand it down: inheritable, then ambient.
void WithAmbientRawIo() {
    WithoutDisplay();
    capng_get_caps_process();
    if (capng_update(CAPNG_ADD, CAPNG_INHERITABLE, CAP_SYS_RAWIO) != 0 ||
        capng_apply(CAPNG_SELECT_CAPS) != 0 ||
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) != 0) {
        _exit(126);
    }
}

TEST(KelvaneAmbientRawIo, RefusesToStartAndSaysToGrantItToTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand down cap_sys_rawio as ambient";
    const Ran ran = RunProgram(KELVANE_PATH, {}, WithAmbientRawIo);
    ASSERT_NE(ran.status, 126) << "could not raise the ambient capability";
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err.substr(0, ran.err.find('\n') + 1),
              "kelvane: refusing to run with cap_sys_rawio as an ambient capability, which every "
              "program started from here would inherit; start it without, and grant the I/O "
              "ports to the program file alone: sudo setcap cap_sys_rawio+ep " KELVANE_PATH "\n");
}

}  // namespace
