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

}  // namespace

Result<PortLock, PortLock::Failure> PortLock::Take(const std::filesystem::path& directory,
                                                   const std::filesystem::path& procLocks) {
    std::filesystem::path lockPath = directory / kPortLockName;
    const char* path = lockPath.c_str();
    bool writable = true;
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kLockMode);
    if (fd < 0 && errno == EACCES) {
        // Another user's file (or a sticky directory refusing O_CREAT on
        // it): flock works as well on a descriptor open for reading.
        writable = false;
        fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    struct stat file {};
    if (fd < 0 || fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        const int error = fd < 0 ? errno : EINVAL;
        if (fd >= 0) close(fd);
        return Failure(Error(error, lockPath.string()));
    }
    // The umask must not keep other users from opening it for reading.
    if (writable && file.st_uid == geteuid()) fchmod(fd, kLockMode);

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
    if (writable) {
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
        }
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
