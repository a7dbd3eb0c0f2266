// SPDX-License-Identifier: MIT
#pragma once
// The one table of the road choice's words: each reason of road_decision.h
// as the line stderr gets. The same line is the reason a chip kept from
// answering gives for it (NoAnswerReason), which the readings' tips and
// the box at start show.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "hw/road/bus_option.h"
#include "hw/road/road_decision.h"
#include "hw/road/road_facts.h"

namespace kelvane::hw::road {

// What carrying the decision out ran into.
struct Setback {
    Reason reason = Reason::kNone;
    int error = 0;            // the errno of the step that failed
    std::string detail = {};  // the lock file's path, or the keeper's failed step
    pid_t holder = 0;         // kLockHeld: the other monitor, 0 when unknown
    std::string owner = {};   // kLockOfAnotherUser: the file's owner, by name where known
};

// Everything a line may name.
struct Telling {
    std::string programPath;  // as started; its file name begins each line
    // The program's file as a shell word, which the suggested setcap names;
    // empty: programPath, quoted.
    std::string programFile = {};
    BusChoice choice;
    MachineFacts facts;
    RoadDecision decision;
    std::filesystem::path lockDirectory;
    Setback setback = {};
};

// The line for `reason`, without its newline; empty for kNone.
std::string Words(Reason reason, const Telling& telling);

// The line for a read the kernel road forces past a driver holding `address`.
std::string ForcedAddressWords(const std::string& programPath,
                               const std::optional<std::string>& driver, std::uint8_t address,
                               const std::string& device);

}  // namespace kelvane::hw::road
