// SPDX-License-Identifier: MIT
#pragma once
// One monitor per set of real ports: an exclusive flock on a file that any
// user can create under /run/lock. It is held for as long as the descriptor
// stays open, and never passes to a program started later (close-on-exec).
//
// The lock changes only a file it has just created (O_EXCL): the mode, so
// that the umask cannot keep other users out, and its process id. A file
// already there is opened for reading and left as it is; it is refused when
// it is not a regular file (EINVAL), a symbolic link (ELOOP), has more than
// one link (EMLINK, a hard link to someone's file), or belongs to another
// user (EPERM): in the sticky lock directory its owner could remove it
// while we hold it and lock a new file, so a lock on it would keep no one
// off. A file that another monitor holds is still reported as held.
//
// After the flock, the path must still lead to the file locked (fstat
// against lstat): one replaced or removed meanwhile is let go, and the
// lock taken again from the start.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "hw/result.h"

namespace kelvane::hw::road {

inline constexpr const char* kPortLockName = "kelvane-ports.lock";

class PortLock {
public:
    // Why the lock was not taken: the errno of the step that failed,
    // EWOULDBLOCK when another process holds it, or one of the refusals
    // above; the detail is the lock file's path.
    struct Failure : Error {
        explicit Failure(Error error, pid_t holder = 0) : Error(std::move(error)), holder(holder) {}
        pid_t holder;   // EWOULDBLOCK: the holder's process id, 0 when it could not be found
        uid_t owner{};  // EPERM: the file's owner
    };

    // `procLocks` is the kernel's table of locks, where the holder shows.
    // Whose monitor takes it: the user a root start runs for, who then
    // owns a file made here (so that the user's later runs may take it);
    // nothing: this process's own user.
    struct User {
        uid_t uid;
        gid_t gid;
    };

    // `beforeLock` runs between the open and the flock, for tests to swap
    // the file there.
    static Result<PortLock, Failure> Take(const std::filesystem::path& directory,
                                          const std::filesystem::path& procLocks = "/proc/locks",
                                          const std::function<void()>& beforeLock = {},
                                          std::optional<User> forUser = std::nullopt);

    PortLock(PortLock&& other) noexcept;
    PortLock& operator=(PortLock&& other) noexcept;
    ~PortLock();

    const std::filesystem::path& path() const { return path_; }
    // The descriptor that holds it (a process it is forked into holds it too).
    int fd() const { return fd_; }

private:
    // One try: nothing when the file was swapped under it, to start again.
    static std::optional<Result<PortLock, Failure>> TakeOnce(
        const std::filesystem::path& lockPath, const std::filesystem::path& procLocks,
        const std::function<void()>& beforeLock, std::optional<User> forUser);

    PortLock(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace kelvane::hw::road
