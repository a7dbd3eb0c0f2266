#pragma once
// One monitor per set of real ports: an exclusive flock on a file that any
// user can create under /run/lock. It is held for as long as the descriptor
// stays open, and never passes to a program started later (close-on-exec).

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kelvane::hw::road {

inline constexpr const char* kPortLockName = "kelvane-ports.lock";

class PortLock {
public:
    enum class Status {
        kTaken,        // this process holds it
        kHeld,         // another process does
        kUnavailable,  // the file could not be opened or locked
    };

    // `procLocks` is the kernel's table of locks, where the holder shows.
    static PortLock Take(const std::filesystem::path& directory,
                         const std::filesystem::path& procLocks = "/proc/locks");

    PortLock(PortLock&& other) noexcept;
    PortLock& operator=(PortLock&& other) noexcept;
    ~PortLock();

    Status status() const { return status_; }
    const std::filesystem::path& path() const { return path_; }
    // kHeld: the holder's process id, 0 when it could not be found.
    pid_t holder() const { return holder_; }
    // kUnavailable: the errno of the step that failed.
    int error() const { return error_; }
    // kTaken: the descriptor that holds it (a process it is forked into holds it too).
    int fd() const { return fd_; }

private:
    PortLock() = default;

    Status status_ = Status::kUnavailable;
    std::filesystem::path path_;
    int fd_ = -1;
    pid_t holder_ = 0;
    int error_ = 0;
};

}  // namespace kelvane::hw::road
