// SPDX-License-Identifier: MIT
#pragma once
// A user whose every action is the fuzzer's: each action byte is a tick, a
// click, something done with a limit list or typed into a limit's field;
// inside a warning box, a tick
// that arrives under it or the box's acknowledgement. Every invariant is
// checked after start-up and after every tick; a broken one is reported
// and aborts, which the fuzzer records as a finding.

#include <cstdint>
#include <optional>

#include "fuzz/input_bus.h"
#include "testing/monitor_invariants.h"
#include "testing/monitor_session.h"

namespace kelvane::fuzz {

class FuzzedUser {
public:
    // Enough for the alarm's paths and the lists' without slowing the fuzzer.
    static constexpr int kMaxTicks = 24;
    static constexpr int kMaxActions = 64;
    static constexpr int kMaxBoxDepth = 3;

    FuzzedUser(testing::MonitorSession& session, InputBus& bus);

    // Start-up, the actions, and one last tick.
    void Run();

private:
    void Act(std::uint8_t action);
    void CloseList(std::uint8_t action);
    void ClickPair(bool isa);
    void WhileBoxUp();
    void Tick();
    void Check();

    testing::MonitorSession& session_;
    InputBus& bus_;
    testing::RunKnowledge known_;
    std::optional<testing::Sensor> listDown_;
    int boxDepth_ = 0;
};

}  // namespace kelvane::fuzz
