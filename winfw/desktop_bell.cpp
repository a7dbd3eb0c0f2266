// SPDX-License-Identifier: MIT
#include "winfw/desktop_bell.h"

namespace kelvane::winfw {

// Rings through a sound connection that is opened on demand and kept between rings, and falls back
// to the X bell callback whenever the sound did not play.
DesktopBell::DesktopBell(MakeSounds makeSounds, std::function<void()> xBell)
    : makeSounds_(std::move(makeSounds)), xBell_(std::move(xBell)) {}

DesktopBell::~DesktopBell() = default;

BellWay DesktopBell::Ring() {
    if (!sounds_) {
        if (ringsBeforeTry_ > 0) {
            --ringsBeforeTry_;
        } else if (auto made = makeSounds_(); made && made->Open()) {
            sounds_ = std::move(made);
        } else {
            // This ring was the failed try: the counter becomes 19, rings 2 to 20 count it down to
            // 0, and ring 21 tries again.
            ringsBeforeTry_ = kRingsPerTry - 1;
        }
    }
    if (sounds_) {
        switch (sounds_->Play("bell")) {
            case EventSounds::Result::kPlayed:
                return BellWay::kSoundTheme;
            case EventSounds::Result::kNotPlayed:
                break;
            case EventSounds::Result::kServerLost:
                // The next ring connects anew: the server may be back by then.
                sounds_.reset();
                break;
        }
    }
    xBell_();
    return BellWay::kXBell;
}

}  // namespace kelvane::winfw
