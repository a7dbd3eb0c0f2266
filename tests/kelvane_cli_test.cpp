// kelvane's command line as a user meets it: a bad --bus value stops the
// program before anything else, with a usage line and status 2.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct Ran {
    int status;
    std::string err;
};

Ran RunKelvane(std::vector<std::string> arguments) {
    int caught[2];
    if (pipe(caught) != 0) return {-1, ""};
    const pid_t child = fork();
    if (child == 0) {
        dup2(caught[1], STDERR_FILENO);
        dup2(caught[1], STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(KELVANE_PATH)};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(KELVANE_PATH, argv.data());
        _exit(127);
    }
    close(caught[1]);
    Ran ran{-1, ""};
    char buffer[256];
    for (ssize_t n; (n = read(caught[0], buffer, sizeof buffer)) > 0;) ran.err.append(buffer, n);
    close(caught[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

TEST(KelvaneCommandLine, ABadBusValueGetsTheUsageLineAndStatus2) {
    const struct {
        std::vector<std::string> arguments;
        const char* first;
    } cases[] = {
        {{"--bus=usb"}, "kelvane: --bus=usb: expected auto, i2c-dev:N or ports\n"},
        {{"--bus=i2c-dev:x"}, "kelvane: --bus=i2c-dev:x: expected auto, i2c-dev:N or ports\n"},
        {{"--bus="}, "kelvane: --bus=: expected auto, i2c-dev:N or ports\n"},
        {{"--bus"}, "kelvane: --bus=: expected auto, i2c-dev:N or ports\n"},
        {{"--bus", "PORTS"}, "kelvane: --bus=PORTS: expected auto, i2c-dev:N or ports\n"},
        {{"--bus=auto", "--bus=nowhere"},
         "kelvane: --bus=nowhere: expected auto, i2c-dev:N or ports\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const Ran ran = RunKelvane(c.arguments);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, std::string(c.first) + "usage: kelvane [--bus=auto|i2c-dev:N|ports]\n");
    }
}

}  // namespace
