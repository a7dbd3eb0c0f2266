// SPDX-License-Identifier: MIT
#include "desktop/bell.h"

#include <QApplication>
#include <utility>

namespace kelvane::desktop {
namespace {

// Starts out null; RingTheDesktopBell fills it and ExchangeDesktopBell swaps it.
std::unique_ptr<DesktopBell>& TheDesktopBell() {
    static std::unique_ptr<DesktopBell> bell;
    return bell;
}

}  // namespace

DesktopBell::DesktopBell(MakeSounds makeSounds, std::function<void()> xBell)
    : makeSounds_(std::move(makeSounds)), xBell_(std::move(xBell)) {}

DesktopBell::~DesktopBell() = default;

BellWay DesktopBell::Ring() {
    if (!sounds_) {
        if (ringsBeforeTry_ > 0) {
            --ringsBeforeTry_;
        } else if (auto made = makeSounds_(); made && made->Open()) {
            // Kept only once Open has succeeded, so Play never runs on an unopened connection.
            sounds_ = std::move(made);
        } else {
            // If ring 1 fails, this sets 19; rings 2 to 20 count it down to 0 and ring 21 tries
            // again.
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
                // This ring still goes to the X bell. The countdown is 0 whenever a connection is
                // held, so the next ring tries at once.
                break;
        }
    }
    xBell_();
    return BellWay::kXBell;
}

void RingTheDesktopBell() {
    auto& bell = TheDesktopBell();
    // Also null after ExchangeDesktopBell was given nullptr: the next ring then builds the real
    // bell.
    if (!bell) {
        bell =
            std::make_unique<DesktopBell>(&MakeCanberraEventSounds, [] { QApplication::beep(); });
    }
    bell->Ring();
}

std::unique_ptr<DesktopBell> detail::ExchangeDesktopBell(std::unique_ptr<DesktopBell> bell) {
    return std::exchange(TheDesktopBell(), std::move(bell));
}

}  // namespace kelvane::desktop
