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
#include <sstream>
#include <string_view>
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

// What another user's kelvane leaves: a 0644 regular file holding its
// process id (or nothing yet).
bool PlainLockFile(int fd, const struct stat& file) {
    if ((file.st_mode & 07777) != kLockMode || file.st_size > 24) return false;
    char text[32] = {};
    const ssize_t length = pread(fd, text, sizeof text - 1, 0);
    if (length < 0) return false;
    const std::string_view content(text, static_cast<std::size_t>(length));
    const std::string_view digits =
        content.ends_with('\n') ? content.substr(0, length - 1) : content;
    return digits.find_first_not_of("0123456789") == std::string_view::npos &&
           (content.empty() || !digits.empty());
}

}  // namespace

Result<PortLock, PortLock::Failure> PortLock::Take(const std::filesystem::path& directory,
                                                   const std::filesystem::path& procLocks) {
    std::filesystem::path lockPath = directory / kPortLockName;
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
        // Someone's file already (an earlier run's, another user's, or not a
        // lock at all): flock works as well on a descriptor open for
        // reading, and nothing in it is ever changed.
        fd = open(path, O_RDONLY | kFlags);
        if (fd < 0) return failed(errno == ENOENT ? error : errno, -1);
    }
    struct stat file {};
    if (fstat(fd, &file) != 0) return failed(errno, fd);
    if (!S_ISREG(file.st_mode)) return failed(EINVAL, fd);
    if (!created) {
        // A hard link made to someone's file: locking it would be harmless,
        // but it is not ours to take.
        if (file.st_nlink != 1) return failed(EMLINK, fd);
        if (file.st_uid != geteuid() && !PlainLockFile(fd, file)) return failed(EPERM, fd);
    }
    // The umask must not keep other users from opening it for reading.
    if (created) fchmod(fd, kLockMode);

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
    if (created) {
        const std::string pid = std::to_string(getpid()) + "\n";
        [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
    }
    return PortLock(std::move(lockPath), fd);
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
