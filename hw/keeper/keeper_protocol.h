// SPDX-License-Identifier: MIT
#pragma once
// The messages between the window process and the port keeper, one per
// SOCK_SEQPACKET packet: a request for one port operation, and its reply.
// Both carry the request's sequence number (1, 2, ... in the order sent),
// so that a reply is never taken for another request's. The first request
// the keeper refuses, or cannot read as the next request, is the last it
// answers: it says why on stderr and ends. A refusal can only come from a
// bug or from code that has taken over the window process, so nothing more
// is carried out for either.

#include <cstddef>
#include <cstdint>

namespace kelvane::hw::keeper {

enum Op : std::uint8_t { kRead = 1, kWrite = 2 };

struct Request {
    std::uint32_t sequence;
    std::uint8_t op;
    std::uint8_t value;  // to write
    std::uint16_t port;
};

enum class ReplyStatus : std::uint8_t {
    kDone = 1,       // carried out; `value` is what a read gave
    kRefused = 2,    // not one of the monitor's transactions; the keeper has ended
    kMalformed = 3,  // not a request, or not the next one; the keeper has ended
};

enum class Refusal : std::uint8_t {
    kNone = 0,
    kNotAllowed = 1,      // the policy refuses the operation itself
    kAddressChanged = 2,  // a start, but the host's address register held `value`
};

struct Reply {
    std::uint32_t sequence;  // the request's; 0 where none could be read
    ReplyStatus status;
    std::uint8_t value;
    Refusal refusal;
};

// The line the keeper puts on stderr as it ends over `request` (without
// allocating: it runs under the keeper's seccomp filter). The window
// process keeps the same line as the reason nothing answers. Gives its
// length, at most `size` - 1.
std::size_t EndingLine(const Request& request, const Reply& reply, char* line, std::size_t size);

}  // namespace kelvane::hw::keeper
