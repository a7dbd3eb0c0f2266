// SPDX-License-Identifier: MIT
#include "desktop/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace kelvane::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Where the variable sends a bus that was left out: no such socket, so the
// bus library fails at once, and never launches a bus of its own.
constexpr const char* kNowhere = "unix:path=/nonexistent/kelvane-left-out-a-silent-session-bus";

// A D-Bus address's value, with its %XX escapes undone.
std::string Unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The test needs two characters after the '%', so "%2" at the very end is copied as it
        // stands, while "%2F" becomes '/'.
        if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(
                std::strtol(std::string(value.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The first local socket the address names: its sockaddr, or nothing.
struct Socket {
    sockaddr_un address{};
    socklen_t length = 0;
};
std::optional<Socket> LocalSocket(const std::string& address) {
    std::size_t from = 0;
    // Each pass moves `from` one past the entry's end, so the last entry leaves it at size + 1 and
    // the loop ends. An empty address gives one empty entry, which is skipped.
    while (from <= address.size()) {
        const std::size_t end = std::min(address.find(';', from), address.size());
        const std::string_view entry = std::string_view(address).substr(from, end - from);
        from = end + 1;
        if (!entry.starts_with("unix:")) continue;
        std::string_view keys = entry.substr(5);
        while (!keys.empty()) {
            const std::size_t comma = std::min(keys.find(','), keys.size());
            const std::string_view pair = keys.substr(0, comma);
            keys.remove_prefix(std::min(comma + 1, keys.size()));
            const bool path = pair.starts_with("path="), abstract = pair.starts_with("abstract=");
            if (!path && !abstract) continue;
            const std::string name = Unescaped(pair.substr(pair.find('=') + 1));
            Socket socket;
            socket.address.sun_family = AF_UNIX;
            // An abstract name starts at sun_path[1]. The byte before it stays zero from the
            // initialiser, and that leading NUL is what marks the name as abstract.
            const std::size_t offset = abstract ? 1 : 0;
            // The strict bound keeps room for a path's closing NUL. A name that is empty or too
            // long is passed over, and the search goes on with the entry's next key.
            if (name.empty() || name.size() + offset >= sizeof socket.address.sun_path) continue;
            std::memcpy(socket.address.sun_path + offset, name.data(), name.size());
            // The length has to be exact, since every byte it covers counts as part of an abstract
            // name. With sun_path at offset 2, an 8-character path gives 2 + 8 + 1 for its NUL =
            // 11, and an 8-character abstract name gives 2 + 1 + 8 = 11.
            socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                   name.size() + (abstract ? 0 : 1));
            return socket;
        }
    }
    return std::nullopt;
}

// The bus's Hello call, as the protocol marshals it (little-endian, serial 1).
std::vector<unsigned char> HelloMessage() {
    // The fixed 16-byte header. Its last four bytes hold the size of the header fields, zero here
    // and filled in once the fields are written.
    std::vector<unsigned char> m = {'l', 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    auto pad = [&](std::size_t to) {
        while (m.size() % to != 0) m.push_back(0);
    };
    // Appends one header field, starting on an 8-byte boundary: code, a one-letter signature with
    // its NUL, the text's length in four bytes, then the text. The length leaves out the closing
    // NUL, though that is sent too.
    auto field = [&](unsigned char code, char type, const char* text) {
        pad(8);
        m.insert(m.end(), {code, 1, static_cast<unsigned char>(type), 0});
        const auto length = static_cast<std::uint32_t>(std::strlen(text));
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<unsigned char>(length >> (8 * i)));
        m.insert(m.end(), text, text + length + 1);
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    field(6, 's', "org.freedesktop.DBus");
    // Taken before the last padding, which the size must not count: the four fields end at byte
    // 125, so it is 109, and the padding then brings the message to 128.
    const auto fields = static_cast<std::uint32_t>(m.size() - 16);
    for (int i = 0; i < 4; ++i) m[12 + i] = static_cast<unsigned char>(fields >> (8 * i));
    pad(8);
    return m;
}

// Waits for `events` on `fd` until the deadline; false on silence.
bool Ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out anew on each pass, so interrupting signals cannot stretch the wait. Rounding
        // up turns a last 0.3 ms into 1 rather than giving up early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int polled = poll(&p, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) continue;
        // An error or hang-up also counts as ready; the send or recv that follows then meets it.
        return polled > 0;
    }
}

bool SendAll(int fd, const void* data, std::size_t size, Clock::time_point deadline) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (!Ready(fd, POLLOUT, deadline)) return false;
        // Without MSG_NOSIGNAL, a bus that closed its end would raise SIGPIPE, which by default
        // ends the program.
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads until `done` says the bytes so far suffice; false on silence or end.
template <typename Done>
bool ReceiveUntil(int fd, std::string& got, Clock::time_point deadline, Done done) {
    // Asked before the first read, so bytes that already suffice cost no wait.
    while (!done(got)) {
        if (!Ready(fd, POLLIN, deadline)) return false;
        char buffer[256];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Closes its descriptor on every way out of the scope. Keep one per descriptor: a copy would close
// it a second time.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::optional<std::string> SessionBusAddress() {
    // A variable that is set but empty is still returned, and the runtime folder is not tried.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::nullopt;
    const std::string path = std::string(runtime) + "/bus";
    struct stat file {};
    if (stat(path.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode)) return std::nullopt;
    return "unix:path=" + path;
}

std::string SessionBusSilence(const std::string& address, std::chrono::milliseconds bound) {
    const std::optional<Socket> where = LocalSocket(address);
    if (!where) return {};
    // Non-blocking, so that the only waiting is done in Ready, where the deadline applies.
    const Fd socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0) return {};
    // One deadline for all the steps: with a bound of 1000 ms, a login that takes 400 leaves 600
    // for Hello.
    const auto deadline = Clock::now() + bound;
    if (connect(socket.fd, reinterpret_cast<const sockaddr*>(&where->address), where->length) !=
        0) {
        // Not there, or refusing: the library fails as fast, and says so itself.
        if (errno != EINPROGRESS && errno != EAGAIN) return {};
        if (!Ready(socket.fd, POLLOUT, deadline)) return "it did not accept the connection";
    }
    char uid[16];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(geteuid()));
    // The length is given because the text starts with a NUL, at which a plain C string would end:
    // 1 + 14 = 15 bytes.
    std::string auth("\0AUTH EXTERNAL ", 15);
    for (const char* c = uid; *c; ++c) {
        char hex[3];
        // The user id goes as the hex of its decimal digits: 1000 is sent as "31303030".
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
        auth += hex;
    }
    auth += "\r\n";
    std::string got;
    if (!SendAll(socket.fd, auth.data(), auth.size(), deadline) ||
        !ReceiveUntil(socket.fd, got, deadline,
                      [](const std::string& g) { return g.find("\r\n") != std::string::npos; })) {
        return "it never authenticated the connection";
    }
    // Refused: the bus answered, and the library will hear the same at once.
    if (!got.starts_with("OK ")) return {};
    const std::vector<unsigned char> hello = HelloMessage();
    // BEGIN gets no reply of its own, so Hello follows in the same send.
    std::string begin = "BEGIN\r\n";
    begin.append(hello.begin(), hello.end());
    // Otherwise the login's reply would count towards the 16 bytes awaited next.
    got.clear();
    // A full fixed header is enough. Its content is not looked at, so an error reply counts as an
    // answer too.
    if (!SendAll(socket.fd, begin.data(), begin.size(), deadline) ||
        !ReceiveUntil(socket.fd, got, deadline,
                      [](const std::string& g) { return g.size() >= 16; })) {
        return "it never answered Hello";
    }
    return {};
}

void LeaveOutASilentSessionBus(std::string_view program, std::chrono::milliseconds bound) {
    const std::optional<std::string> address = SessionBusAddress();
    if (!address) return;
    const std::string silence = SessionBusSilence(*address, bound);
    if (silence.empty()) return;
    // Changes the environment of the whole process, so call this before other threads may read it.
    // Overwriting matters where the variable was set, and setting it also overrides an address
    // found through the runtime folder.
    setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
    std::cerr << program << ": the session bus (" << *address << ") did not answer within "
              << bound.count() << " ms (" << silence
              << "); going on without it: no desktop notifications and no accessibility bridge."
              << std::endl;
}

}  // namespace kelvane::desktop
