// One monitor per set of direct ports: a second process on the direct road
// stops with a line naming the first, which keeps its ports; and the lock
// file's own rules (mode, another user's file, no symlink, released at exit).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "hw/road/bus_road.h"
#include "hw/road/port_lock.h"
#include "testing/fake_i2c_dev.h"
#include "testing/read_to_end.h"
#include "testing/scratch_directory.h"
#include "testing/shared_port_io.h"

namespace {

namespace fs = std::filesystem;
using kelvane::hw::road::PortLock;

class PortLockTest : public ::testing::Test {
protected:
    PortLockTest() {
        fs::create_directories(dir_ / "sys");  // no adapter, no driver: the direct road
    }
    // kelvane's start, up to the window: the road, then status 1 if stopped.
    void StartLikeKelvane(kelvane::testing::SharedPortIo& io, std::ostream& err) {
        kelvane::testing::FakeI2cDev kernel;
        const kelvane::hw::road::RoadSystem system{
            .root = dir_, .lockDirectory = dir_, .i2c = &kernel, .keeper = {.io = &io}};
        road_ =
            kelvane::hw::road::ChooseRoad({}, {{0x295, 2}, {0x5F00, 6}}, "kelvane", system, err);
        if (road_.kind == kelvane::hw::road::Road::Kind::kStop) std::exit(1);
    }

    kelvane::testing::ScratchDirectory scratch_;
    const fs::path& dir_ = scratch_.path();
    kelvane::hw::road::Road road_;
};

TEST_F(PortLockTest, ASecondMonitorStopsNamingTheFirstWhichKeepsItsPorts) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        kelvane::testing::SharedPortIo io;
        io.Script(0x5F00, {0x00});
        std::ostringstream err;
        StartLikeKelvane(io, err);
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(3);
        // Still on its road, still reading its ports.
        const bool kept = road_.kind == kelvane::hw::road::Road::Kind::kDirect &&
                          road_.backend->ReadPortByte(0x5F00) == 0x00;
        road_ = {};  // waits for its keeper, which holds the lock, to end
        _exit(kept ? 0 : 4);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    // The second, in a process of its own, its stderr caught.
    int caught[2];
    ASSERT_EQ(pipe(caught), 0);
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        dup2(caught[1], STDERR_FILENO);
        kelvane::testing::SharedPortIo io;
        StartLikeKelvane(io, std::cerr);
        _exit(io.Grants().empty() ? 0 : 5);  // not reached when it stops
    }
    close(caught[1]);
    std::string line;
    line += kelvane::testing::ReadToEnd(caught[0]);
    int secondStatus = 0;
    ASSERT_EQ(waitpid(second, &secondStatus, 0), second);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 1) << secondStatus;
    EXPECT_EQ(line, "kelvane: another monitor (process " + std::to_string(first) +
                        ") is using the I/O ports 0x295-0x296, 0x5F00-0x5F05; close it first.\n");

    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Gone with its process: the next monitor takes the ports.
    kelvane::testing::SharedPortIo io;
    std::ostringstream err;
    StartLikeKelvane(io, err);
    EXPECT_EQ(road_.kind, kelvane::hw::road::Road::Kind::kDirect) << err.str();
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(PortLockTest, AnyUserMayOpenTheFileWhateverTheUmask) {
    const mode_t before = umask(077);
    const auto lock = PortLock::Take(dir_);
    umask(before);
    ASSERT_TRUE(lock) << lock.error().code;
    EXPECT_EQ(fs::status(lock->path()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    std::ifstream in(lock->path());
    int pid = 0;
    in >> pid;
    EXPECT_EQ(pid, getpid());
}

TEST_F(PortLockTest, ASymlinkIsNeverFollowed) {
    const fs::path target = dir_ / "elsewhere";
    std::ofstream(target) << "x";
    fs::create_symlink(target, dir_ / kelvane::hw::road::kPortLockName);
    const auto lock = PortLock::Take(dir_);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().code, ELOOP);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
}

// Another user's file, not writable for this one: locked through a
// descriptor open for reading, and its holder still found, by inode in
// /proc/locks, though it could not write its process id.
TEST_F(PortLockTest, AnotherUsersFileIsLockedReadOnlyAndItsHolderFound) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(dir_ / kelvane::hw::road::kPortLockName) << "";
    fs::permissions(dir_ / kelvane::hw::road::kPortLockName,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read);

    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        constexpr uid_t kNobody = 65534;
        if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(3);
        const auto lock = PortLock::Take(dir_);
        char byte = lock ? 't' : 'f';
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(4);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 't');

    const auto second = PortLock::Take(dir_);
    EXPECT_FALSE(second);
    if (!second) {
        EXPECT_EQ(second.error().code, EWOULDBLOCK);
        EXPECT_EQ(second.error().holder, other);
    }
    std::ifstream in(dir_ / kelvane::hw::road::kPortLockName);
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());  // nothing written there

    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
