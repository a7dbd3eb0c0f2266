// SPDX-License-Identifier: MIT
#include "testing/shared_port_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace kelvane::testing {

// Holds the fake's whole state in one fixed-size block placed in a shared mapping, so that every
// process holding the mapping reads and writes the same scripts, echoes, grants and log. Arrays
// stand in for vectors because heap memory would be private to each process. Script, Echo and
// Refuse set up the answers; In, Out and RecordSleep then append to the log through Log, and
// Events copies it out. The counters are plain ints without a lock, so the log's order relies on
// callers taking turns.
struct SharedPortIo::Shared {
    static constexpr int kScripts = 16, kScriptLength = 32, kEvents = 16384, kGrants = 8,
                         kEchoes = 4;
    struct Script {
        std::uint16_t port;
        int length, next;
        std::uint8_t bytes[kScriptLength];
    };
    Script scripts[kScripts];
    int scriptCount = 0;
    std::uint16_t echoes[kEchoes];
    std::uint8_t echoed[kEchoes];
    int echoCount = 0;
    int refuse = 0;
    hw::direct::PortRange grants[kGrants];
    int grantCount = 0;
    pid_t grantedBy = 0;
    PortEvent events[kEvents];
    int eventCount = 0;
    bool overflowed = false;
};

// An anonymous shared mapping reaches other processes only by inheritance, so the object must
// exist before the fork.
SharedPortIo::SharedPortIo() {
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    // Construction in place sets the counters to zero; array entries are read only below their
    // counter.
    shared_ = new (memory) Shared;
}

SharedPortIo::SharedPortIo(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The file must be grown to full size first, since touching a mapped page past a file's end
    // raises SIGBUS.
    if (fd < 0 || ftruncate(fd, sizeof(Shared)) != 0) {
        if (fd >= 0) close(fd);
        throw std::bad_alloc();
    }
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);  // the mapping stays
    if (memory == MAP_FAILED) throw std::bad_alloc();
    shared_ = new (memory) Shared;
}

// Gives an empty list when the file cannot be opened or mapped, or is still too short. Unlike
// Events, it adds no marker for an overflowed log.
std::vector<PortEvent> SharedPortIo::EventsIn(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat status {};
    // Another process may have created the file but not yet sized it.
    if (fstat(fd, &status) != 0 || status.st_size < static_cast<off_t>(sizeof(Shared))) {
        close(fd);
        return {};
    }
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED) return {};
    const auto* shared = static_cast<const Shared*>(memory);
    const int count = std::clamp(shared->eventCount, 0, Shared::kEvents);
    // The events are copied out before the mapping goes.
    std::vector<PortEvent> events(shared->events, shared->events + count);
    munmap(memory, sizeof(Shared));
    return events;
}

// Only this process's mapping ends; a backing file stays on disk, and EventsIn can still read it.
SharedPortIo::~SharedPortIo() {
    shared_->~Shared();
    munmap(shared_, sizeof(Shared));
}

void SharedPortIo::Script(std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    Shared::Script& script = shared_->scripts[shared_->scriptCount++];
    script.port = port;
    // Bytes past the first 32 are dropped.
    script.length = std::min<int>(bytes.size(), Shared::kScriptLength);
    script.next = 0;
    std::copy_n(bytes.begin(), script.length, script.bytes);
}

void SharedPortIo::Echo(std::uint16_t port) {
    if (shared_->echoCount == Shared::kEchoes) return;
    shared_->echoes[shared_->echoCount] = port;
    shared_->echoed[shared_->echoCount++] = 0x00;
}

void SharedPortIo::Refuse(int error) { shared_->refuse = error; }

hw::Status SharedPortIo::Grant(std::uint16_t first, std::uint16_t count) {
    // The request is recorded before any refusal, so Grants lists refused ones too. Past 8
    // requests the list stops growing, but each is still answered.
    if (shared_->grantCount < Shared::kGrants)
        shared_->grants[shared_->grantCount++] = {first, count};
    shared_->grantedBy = getpid();
    if (shared_->refuse != 0) return hw::Error(shared_->refuse);
    return {};
}

// Later matches override earlier ones: 0xFF, then an echo, then a script. A script of 0x01, 0x02
// reads as 0x01, 0x02, 0x02 and so on.
std::uint8_t SharedPortIo::In(std::uint16_t port) {
    std::uint8_t value = 0xFF;
    for (int i = 0; i < shared_->echoCount; ++i) {
        if (shared_->echoes[i] == port) value = shared_->echoed[i];
    }
    for (int i = 0; i < shared_->scriptCount; ++i) {
        Shared::Script& script = shared_->scripts[i];
        // An empty script leaves the echo or 0xFF standing.
        if (script.port != port || script.length == 0) continue;
        value = script.bytes[script.next];
        if (script.next + 1 < script.length) ++script.next;
    }
    Log(Read(port, value));
    return value;
}

void SharedPortIo::Out(std::uint16_t port, std::uint8_t value) {
    // The write is stored even if the port is also scripted, though In then answers from the
    // script.
    for (int i = 0; i < shared_->echoCount; ++i) {
        if (shared_->echoes[i] == port) shared_->echoed[i] = value;
    }
    Log(Write(port, value));
}

void SharedPortIo::RecordSleep(std::uint32_t milliseconds) { Log(Slept(milliseconds)); }

void SharedPortIo::Log(PortEvent event) {
    // A full log keeps its first 16384 events and drops later ones, leaving only the flag to tell.
    if (shared_->eventCount < Shared::kEvents) {
        shared_->events[shared_->eventCount++] = event;
    } else {
        shared_->overflowed = true;
    }
}

std::vector<PortEvent> SharedPortIo::Events() const {
    std::vector<PortEvent> events(shared_->events, shared_->events + shared_->eventCount);
    // A log that ran out of room must not compare equal to a shorter one.
    if (shared_->overflowed) events.push_back(Slept(0xFFFFFFFF));
    return events;
}

std::vector<hw::direct::PortRange> SharedPortIo::Grants() const {
    return {shared_->grants, shared_->grants + shared_->grantCount};
}

pid_t SharedPortIo::GrantedBy() const { return shared_->grantedBy; }

}  // namespace kelvane::testing
