// SPDX-License-Identifier: MIT
#pragma once
// What must hold in the monitor window after every tick, whatever the bus
// did and whatever the user did before it.

#include <optional>
#include <string>
#include <vector>

#include "testing/monitor_session.h"

namespace kelvane::testing {

// The texts on show before a tick that must leave them as they are: a list
// is open (a refresh would take its state), and each missing chip has had
// the one refresh that brings its "N.A." into view whatever the lists.
struct HeldTexts {
    std::string text[2];
};
std::optional<HeldTexts> TextsToHold(MonitorSession& session);

// A reading the chip did not give: the transfer failed, or the ISA pair
// read all ones.
inline constexpr int kNoAnswer = -1;

// What the driver knows of the run, beyond what the window itself holds.
// Anything left unset is not checked.
struct RunKnowledge {
    bool pairClicked = false;  // the ISA / SMB bus pair was clicked in this run
    struct Pair {
        bool isa, smb;
    };
    std::optional<Pair> pair;      // the pair's boxes as they must be checked
    std::optional<bool> alarm;     // "Alarm" as it must be checked
    std::optional<bool> found[2];  // per sensor: whether its chip answered at start
    // The reading the last read must have given: the byte, or kNoAnswer.
    std::optional<int> reading[2];
    // The repeat count each sensor's alarm must hold (a tick without an
    // answer leaves it as it stood), and the beeps heard in all.
    std::optional<int> snooze[2];
    std::optional<int> beeps;
    std::optional<std::string> limit[2];  // the limit text each sensor must hold
    std::optional<bool> listOpen[2];      // the list-open flag each list must hold
    std::optional<HeldTexts> held;        // taken before the tick just delivered
};

// The reading as the window shows it: the chip's byte as a signed value,
// right-aligned in seven characters; "N.A." for no answer.
std::string DisplayText(int reading);

// The limit text that typing `typed` into a limit box and confirming it
// (Enter, or leaving the box) makes: a whole number from 30 to 95, blanks
// around it allowed, becomes that number; nullopt for anything else, which
// leaves the limit as it was.
std::optional<std::string> LimitFromTyping(const std::string& typed);

// Every invariant broken now, each as one line; none when all hold.
std::vector<std::string> BrokenInvariants(MonitorSession& session, const RunKnowledge& known);

}  // namespace kelvane::testing
