// SPDX-License-Identifier: MIT
#include "hw/road/port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace kelvane::hw::road {
namespace {

constexpr mode_t kLockMode = 0644;

// A flock's line in /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"
// (device numbers in hex). Lines of waiters ("1: -> FLOCK ...") hold nothing.
pid_t HolderInProcLocks(const std::filesystem::path& procLocks, const struct stat& file) {
    std::ifstream in(procLocks);
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, kind, advisory, access, where;
        long pid = 0;
        if (!(fields >> id >> kind >> advisory >> access >> pid >> where)) continue;
        if (kind == "FLOCK" && where == wanted && pid > 0) return static_cast<pid_t>(pid);
    }
    return 0;
}

// The process id the holder wrote, when it could write the file.
pid_t HolderInFile(int fd) {
    char text[32] = {};
    const ssize_t length = pread(fd, text, sizeof text - 1, 0);
    if (length <= 0) return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Whether the path still leads to the file the descriptor holds: another
// process may have replaced or removed it between our open and our lock.
bool StillAtPath(const char* path, const struct stat& held) {
    struct stat now {};
    if (lstat(path, &now) != 0) return false;
    return now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

// How often the lock is tried again on a file swapped under it: each swap
// needs another process's unlink, so a few tries only lose to an attacker.
constexpr int kTries = 8;

}  // namespace

Result<PortLock, PortLock::Failure> PortLock::Take(const std::filesystem::path& directory,
                                                   const std::filesystem::path& procLocks,
                                                   const std::function<void()>& beforeLock,
                                                   std::optional<User> forUser) {
    std::filesystem::path lockPath = directory / kPortLockName;
    for (int attempt = 0;; ++attempt) {
        std::optional<Result<PortLock, Failure>> taken =
            TakeOnce(lockPath, procLocks, beforeLock, forUser);
        if (taken) return std::move(*taken);
        if (attempt + 1 == kTries) return Failure(Error(EAGAIN, lockPath.string()));
    }
}

std::optional<Result<PortLock, PortLock::Failure>> PortLock::TakeOnce(
    const std::filesystem::path& lockPath, const std::filesystem::path& procLocks,
    const std::function<void()>& beforeLock, std::optional<User> forUser) {
    const char* path = lockPath.c_str();
    auto failed = [&](int error, int fd) {
        if (fd >= 0) close(fd);
        return Failure(Error(error, lockPath.string()));
    };
    // O_NONBLOCK: a FIFO put at the path must not hold the open up.
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | kFlags, kLockMode);
    const bool created = fd >= 0;
    if (!created) {
        const int error = errno;
        if (error != EEXIST && error != EROFS) return failed(error, -1);
        // An earlier run's file, or not a lock at all: flock works as well
        // on a descriptor open for reading, and nothing in it is changed.
        fd = open(path, O_RDONLY | kFlags);
        // Removed since: try again.
        if (fd < 0 && errno == ENOENT && error == EEXIST) return std::nullopt;
        if (fd < 0) return failed(errno == ENOENT ? error : errno, -1);
    }
    struct stat file {};
    if (fstat(fd, &file) != 0) return failed(errno, fd);
    if (!S_ISREG(file.st_mode)) return failed(EINVAL, fd);
    if (!created) {
        // A hard link made to someone's file: locking it would be harmless,
        // but it is not ours to take.
        if (file.st_nlink != 1) return failed(EMLINK, fd);
        // In the sticky lock directory only a file's owner can remove it:
        // another user could delete a file of theirs that we hold and lock
        // a new one beside us. Unless one of ours holds it already.
        if (file.st_uid != (forUser ? forUser->uid : geteuid())) {
            const pid_t holder = HolderInProcLocks(procLocks, file);
            close(fd);
            if (holder != 0) return Failure(Error(EWOULDBLOCK, lockPath.string()), holder);
            Failure foreign(Error(EPERM, lockPath.string()));
            foreign.owner = file.st_uid;
            return foreign;
        }
    }
    // The umask must not keep other users from opening it for reading.
    if (created) fchmod(fd, kLockMode);
    if (created && forUser && fchown(fd, forUser->uid, forUser->gid) != 0) {
        const int error = errno;
        unlink(path);
        return failed(error, fd);
    }

    if (beforeLock) beforeLock();
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        pid_t holder = 0;
        if (error == EWOULDBLOCK) {
            holder = HolderInProcLocks(procLocks, file);
            if (holder == 0) holder = HolderInFile(fd);
        }
        close(fd);
        return Failure(Error(error, lockPath.string()), holder);
    }
    // Locked; but a file no longer at the path keeps nobody off it.
    if (!StillAtPath(path, file)) {
        close(fd);
        return std::nullopt;
    }
    if (created) {
        const std::string pid = std::to_string(getpid()) + "\n";
        [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
    }
    return Result<PortLock, Failure>(PortLock(lockPath, fd));
}

PortLock::PortLock(PortLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

PortLock& PortLock::operator=(PortLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PortLock::~PortLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace kelvane::hw::road
