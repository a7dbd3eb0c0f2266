// SPDX-License-Identifier: MIT
#pragma once
// Whether the program can have a display. Started where none can be opened,
// a program says so in one line on stderr, what it looked for and what to
// do, and ends with status 1 (instead of the toolkit's abort).

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::desktop {

// Where the toolkit will look for a display.
struct DisplayRequest {
    // -platform, else QT_QPA_PLATFORM; empty when Qt chooses.
    std::string platform;
    // DISPLAY and WAYLAND_DISPLAY, when set and not empty.
    std::optional<std::string> display;
    std::optional<std::string> waylandDisplay;
    // Qt's own arguments, which win over the variables: whether the
    // platform came from -platform, and -display's X display.
    bool platformArgument = false;
    std::optional<std::string> displayArgument;
};
DisplayRequest CurrentDisplayRequest(int argc, char** argv);

// True when the request cannot reach any display: the X platform, or Qt's
// own choice, with no X display (DISPLAY, -display) and, for Qt's choice,
// no Wayland one either.
bool ClearlyWithoutDisplay(const DisplayRequest& request);

// The line, without its newline: what was tried (-platform and -display
// when given; a Wayland session without an X server for the X platform)
// and what to do. `missingPlugin`: the platform Qt has no plugin for, when
// that is what failed (Qt may have chosen it itself), else empty.
std::string NoDisplayLine(std::string_view program, const DisplayRequest& request,
                          std::string_view missingPlugin = {});

// Before anything else starts: ends the program with the line and status 1
// when ClearlyWithoutDisplay (status 0 when an end signal came first: see
// end_signals.h).
void EndIfWithoutDisplay(int argc, char** argv);

}  // namespace kelvane::desktop
