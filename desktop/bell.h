// SPDX-License-Identifier: MIT
#pragma once
// The bell behind MessageBeep, once the desktop is in place (desktop.h):
// the desktop sound theme's "bell" event through a sound server
// (PulseAudio, or PipeWire's PulseAudio server) when one answers, else the
// X bell. One beep per ring, never both.

#include <functional>
#include <memory>

#include "winfw/hooks.h"

namespace kelvane::desktop {

// A connection to the sound server that plays the theme's event sounds:
// libcanberra in the program, a fake in tests.
class EventSounds {
public:
    enum class Result {
        kPlayed,
        kNotPlayed,   // the server answers, but this sound is missing or event sounds are off
        kServerLost,  // the connection is gone
    };

    virtual ~EventSounds() = default;
    // Connects; false when no sound server answers.
    virtual bool Open() = 0;
    virtual Result Play(const char* eventId) = 0;
};

// libcanberra's, to the PulseAudio protocol only: a sound server, never the
// raw sound device.
std::unique_ptr<EventSounds> MakeCanberraEventSounds();

enum class BellWay { kSoundTheme, kXBell };

class DesktopBell {
public:
    using MakeSounds = std::function<std::unique_ptr<EventSounds>()>;

    // Without a sound server a connection is tried on one ring in this many,
    // so a server that starts later is found without every beep paying for
    // a failed connection.
    static constexpr int kRingsPerTry = 20;

    // Makes nothing yet: the connection is made at the first ring and kept.
    DesktopBell(MakeSounds makeSounds, std::function<void()> xBell);
    ~DesktopBell();

    BellWay Ring();

private:
    MakeSounds makeSounds_;
    std::function<void()> xBell_;
    std::unique_ptr<EventSounds> sounds_;
    int ringsBeforeTry_ = 0;
};

// Rings the program's bell (libcanberra, the X bell), made at the first
// ring: its sound-server connection lives as long as it.
void RingTheDesktopBell();

namespace detail {
// Puts its argument in place of the program's bell and gives back what was
// there; nullptr is the real one.
std::unique_ptr<DesktopBell> ExchangeDesktopBell(std::unique_ptr<DesktopBell> bell);
}  // namespace detail

using ScopedDesktopBell =
    winfw::ScopedHook<std::unique_ptr<DesktopBell>, &detail::ExchangeDesktopBell>;

}  // namespace kelvane::desktop
