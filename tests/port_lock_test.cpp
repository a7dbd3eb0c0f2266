// SPDX-License-Identifier: MIT
// One monitor per set of direct ports: a second process on the direct road
// stops with a line naming the first, which keeps its ports; and the lock
// file's own rules: the mode of a file it made, another user's lock file
// locked read-only, no symlink, no hard link, no other user's file that is
// not a lock, a read-only file system, released at exit; and a file it did
// not make is never changed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>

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
        // No adapter, no driver, a PIIX4 function, the grant: the direct road.
        const fs::path piix4 = dir_ / "sys/bus/pci/devices/0000:00:07.3";
        fs::create_directories(piix4);
        std::ofstream(piix4 / "vendor") << "0x8086\n";
        std::ofstream(piix4 / "device") << "0x7113\n";
    }
    // kelvane's start, up to the window: the road, then status 1 if stopped.
    void StartLikeKelvane(kelvane::testing::SharedPortIo& io, std::ostream& err) {
        kelvane::testing::FakeI2cDev kernel;
        kelvane::hw::road::RoadSystem system;
        system.root = dir_;
        system.lockDirectory = dir_;
        system.i2c = &kernel;
        system.keeper.io = &io;
        system.rawIoGranted = true;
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

// Another user's file, held by that user's monitor through a descriptor
// open for reading (it was there already, so nothing was written): to
// anyone else it is held, and its holder found by inode in /proc/locks,
// though no process id is in the file.
TEST_F(PortLockTest, AnotherUsersFileIsLockedReadOnlyAndItsHolderFound) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(dir_ / kelvane::hw::road::kPortLockName) << "";
    fs::permissions(dir_ / kelvane::hw::road::kPortLockName,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read);
    ASSERT_EQ(chown((dir_ / kelvane::hw::road::kPortLockName).c_str(), 65534, 65534), 0);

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

// A file as it stands: its mode, owner, links and contents.
struct FileState {
    fs::perms mode;
    uid_t owner;
    nlink_t links;
    std::string contents;
    friend bool operator==(const FileState&, const FileState&) = default;
};
FileState StateOf(const fs::path& path) {
    struct stat file {};
    lstat(path.c_str(), &file);
    std::ifstream in(path);
    return {fs::status(path).permissions(), file.st_uid, file.st_nlink,
            std::string(std::istreambuf_iterator<char>(in), {})};
}

// A hard link at the lock's path to someone's file: with
// fs.protected_hardlinks=0 anyone may make one.
TEST_F(PortLockTest, AHardLinkIsRefusedAndItsFileLeftAsItIs) {
    const fs::path victim = dir_ / "victims-file";
    std::ofstream(victim) << "secret\n";
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_hard_link(victim, dir_ / kelvane::hw::road::kPortLockName);
    const FileState before = StateOf(victim);
    const auto lock = PortLock::Take(dir_);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().code, EMLINK);
    EXPECT_EQ(StateOf(victim), before);
}

// Another user's file that is no lock, here as root (who may open it for
// writing, so that only the check stands in the way).
TEST_F(PortLockTest, AnotherUsersFileThatIsNoLockIsRefusedAndLeftAsItIs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user's";
    constexpr uid_t kNobody = 65534;
    const fs::path path = dir_ / kelvane::hw::road::kPortLockName;
    for (const auto& [what, mode, contents] :
         {std::tuple{"0600 with a secret", fs::perms::owner_read | fs::perms::owner_write,
                     "secret\n"},
          std::tuple{"0644 with text",
                     fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read,
                     "not a pid\n"},
          std::tuple{"0666 with a pid",
                     fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                     "4242\n"}}) {
        SCOPED_TRACE(what);
        fs::remove(path);
        std::ofstream(path) << contents;
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        fs::permissions(path, mode);
        const FileState before = StateOf(path);
        const auto lock = PortLock::Take(dir_);
        ASSERT_FALSE(lock);
        EXPECT_EQ(lock.error().code, EPERM);
        EXPECT_EQ(StateOf(path), before);
    }
}

// A file already there, even one's own, is locked as it stands: neither its
// mode nor its contents change.
TEST_F(PortLockTest, AFileAlreadyThereIsLockedWithoutBeingChanged) {
    const fs::path path = dir_ / kelvane::hw::road::kPortLockName;
    std::ofstream(path) << "4242\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const FileState before = StateOf(path);
    {
        const auto lock = PortLock::Take(dir_);
        ASSERT_TRUE(lock) << lock.error().code;
        EXPECT_EQ(StateOf(path), before);
    }
    EXPECT_EQ(StateOf(path), before);
}

// /run/lock mounted read-only with the file present: locked through a
// descriptor open for reading; without the file, nothing to lock. In a
// child with a mount namespace of its own.
TEST_F(PortLockTest, OnAReadOnlyFileSystemTheFileThereIsLockedReadOnly) {
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(told[0]);
        auto say = [&](const std::string& text) {
            if (write(told[1], text.data(), text.size()) < 0) _exit(3);
            _exit(0);
        };
        const int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        if (unshare(flags) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            say(std::string("skip: no mount namespace: ") + std::strerror(errno));
        }
        const fs::path withFile = dir_ / "with", without = dir_ / "without";
        fs::create_directories(withFile);
        fs::create_directories(without);
        for (const fs::path& mountPoint : {withFile, without}) {
            if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
                say(std::string("skip: no tmpfs: ") + std::strerror(errno));
            }
        }
        std::ofstream(withFile / kelvane::hw::road::kPortLockName) << "4242\n";
        for (const fs::path& mountPoint : {withFile, without}) {
            if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                say(std::string("skip: no read-only remount: ") + std::strerror(errno));
            }
        }
        const auto present = PortLock::Take(withFile);
        const auto absent = PortLock::Take(without);
        std::ifstream in(withFile / kelvane::hw::road::kPortLockName);
        say(std::string(present ? "locked" : std::strerror(present.error().code)) + ", " +
            (absent ? "locked" : std::strerror(absent.error().code)) + ", " +
            std::string(std::istreambuf_iterator<char>(in), {}));
    }
    close(told[1]);
    std::string text;
    text += kelvane::testing::ReadToEnd(told[0]);
    waitpid(child, nullptr, 0);
    if (text.starts_with("skip: ")) GTEST_SKIP() << text;
    EXPECT_EQ(text, "locked, Read-only file system, 4242\n");
}

// A file another user owns is never locked, held or not by anyone: in the
// sticky lock directory its owner could remove it under our lock and lock a
// new one. The line names the owner and the path. Here root runs the
// program and the file is nobody's, the attack of the probe turned round.
TEST_F(PortLockTest, AnotherUsersFileIsRefusedNamingItsOwnerAndPath) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user's";
    const fs::path path = dir_ / kelvane::hw::road::kPortLockName;
    std::ofstream(path) << "4242\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    const auto lock = PortLock::Take(dir_);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().code, EPERM);
    EXPECT_EQ(lock.error().owner, 65534u);

    kelvane::testing::SharedPortIo io;
    std::ostringstream err;
    StartLikeKelvane(io, err);
    EXPECT_EQ(road_.kind, kelvane::hw::road::Road::Kind::kNothing);
    EXPECT_TRUE(io.Grants().empty());
    EXPECT_EQ(err.str(), "kelvane: the lock file " + path.string() +
                             " belongs to another user (nobody, uid 65534), who could remove it "
                             "while this monitor held it and start a second one, so it is left "
                             "alone and the I/O ports stay closed; close that user's kelvane, "
                             "remove the file (sudo rm " +
                             path.string() +
                             ") and start again. Carrying on as if no sensor answers.\n");
}

// The file swapped or removed between the open and the flock: the lock
// taken is let go and taken again, so that what is held is what the path
// leads to.
TEST_F(PortLockTest, AFileReplacedOrRemovedBeforeTheLockIsTakenAgain) {
    const fs::path path = dir_ / kelvane::hw::road::kPortLockName;
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replaced" : "removed");
        fs::remove(path);
        std::ofstream(path) << "";
        int calls = 0;
        const auto lock = PortLock::Take(dir_, "/proc/locks", [&] {
            if (calls++ > 0) return;
            if (replace) {
                std::ofstream(dir_ / "swap") << "";
                fs::rename(dir_ / "swap", path);
            } else {
                fs::remove(path);
            }
        });
        ASSERT_TRUE(lock) << lock.error().code;
        EXPECT_EQ(calls, 2);
        struct stat held {
        }, atPath{};
        ASSERT_EQ(fstat(lock->fd(), &held), 0);
        ASSERT_EQ(stat(path.c_str(), &atPath), 0);
        EXPECT_EQ(held.st_ino, atPath.st_ino);
        // And it is that file that another monitor finds held.
        const auto second = PortLock::Take(dir_);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().code, EWOULDBLOCK);
    }
}

// Two monitors, never at once: a monitor of nobody's refuses the lock file
// root left; root can then remove the file and lock a new one, and is the
// only monitor. (Before, nobody's monitor locked root's file, which root
// could remove under it.) Then nobody's own lock, held: another user
// cannot remove it in the sticky directory, and is told who holds it.
TEST_F(PortLockTest, TwoMonitorsNeverAtOnceThroughASwappedLock) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
    const fs::path path = dir_ / kelvane::hw::road::kPortLockName;
    {
        const auto rootsRun = PortLock::Take(dir_);  // made, then left behind
        ASSERT_TRUE(rootsRun);
    }
    // As a user, in a child, holding what it took until told.
    auto asUser = [&](uid_t uid, int ready, int done) {
        const pid_t child = fork();
        if (child != 0) return child;
        if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(3);
        const auto lock = PortLock::Take(dir_);
        char byte = lock ? 't' : static_cast<char>(lock.error().code);
        if (write(ready, &byte, 1) != 1 || read(done, &byte, 1) != 1) _exit(4);
        _exit(0);
    };
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t user = asUser(65534, ready[1], done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, static_cast<char>(EPERM));  // root's file: not locked
    fs::remove(path);
    const auto roots = PortLock::Take(dir_);
    EXPECT_TRUE(roots);  // the one monitor
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(user, &status, 0), user);

    // nobody's own lock, held by nobody's monitor.
    fs::remove(path);
    user = asUser(65534, ready[1], done[0]);
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 't');
    const pid_t other = fork();
    if (other == 0) {
        if (setresgid(65533, 65533, 65533) != 0 || setresuid(65533, 65533, 65533) != 0) _exit(3);
        if (unlink(path.c_str()) == 0 || errno != EPERM) _exit(4);
        const auto lock = PortLock::Take(dir_);
        _exit(!lock && lock.error().code == EWOULDBLOCK && lock.error().holder == user ? 0 : 5);
    }
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    ASSERT_EQ(waitpid(user, &status, 0), user);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// A root start for a user takes the lock as that user's: a file it makes
// is the user's (so the user's later runs may take it), one the user owns
// is taken, and one of root's is another user's.
TEST_F(PortLockTest, ARootStartForAUserLocksAsThatUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const PortLock::User nobody{65534, 65534};
    const fs::path path = dir_ / kelvane::hw::road::kPortLockName;
    {
        const auto made = PortLock::Take(dir_, "/proc/locks", {}, nobody);
        ASSERT_TRUE(made) << made.error().code;
        EXPECT_EQ(StateOf(path).owner, 65534u);
    }
    {
        const auto again = PortLock::Take(dir_, "/proc/locks", {}, nobody);
        EXPECT_TRUE(again);
    }
    ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    const auto roots = PortLock::Take(dir_, "/proc/locks", {}, nobody);
    ASSERT_FALSE(roots);
    EXPECT_EQ(roots.error().code, EPERM);
    EXPECT_EQ(roots.error().owner, 0u);
}

}  // namespace
