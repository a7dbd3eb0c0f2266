// SPDX-License-Identifier: MIT
#pragma once
// Whether the session bus answers, asked before the toolkit starts: Qt's
// accessibility bridge asks the session bus for its own bus while the
// application object is made, and a bus that accepts the connection but
// never authenticates (or never answers Hello) holds that start for good
// (or for libdbus's 25 s). So the program asks first, within a bound: a
// bus that does not answer in time is left out for the whole run (the
// address then points nowhere, so every later call fails at once), and
// the program goes on without the bus's services, saying so once.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::desktop {

inline constexpr std::chrono::milliseconds kSessionBusBound{1000};

// The session bus's address as the bus library would take it: the
// variable, else $XDG_RUNTIME_DIR/bus where that socket exists; nothing
// when there is none.
std::optional<std::string> SessionBusAddress();

// Asks the bus at `address` to authenticate (EXTERNAL, as this user) and
// answer Hello, within `bound`. Empty when it answered, or when the address
// names no local socket this can ask (then the library's own way stands);
// else why not, for the line.
std::string SessionBusSilence(const std::string& address, std::chrono::milliseconds bound);

// Before the application object: asks the bus, and where it does not
// answer points the address nowhere and says so in one line on stderr,
// beginning with `program`.
void LeaveOutASilentSessionBus(std::string_view program,
                               std::chrono::milliseconds bound = kSessionBusBound);

}  // namespace kelvane::desktop
