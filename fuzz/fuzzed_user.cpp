// SPDX-License-Identifier: MIT
#include "fuzz/fuzzed_user.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvane::fuzz {
namespace {

using testing::Sensor;

// What an action byte asks for: its low three bits. The rest picks a list
// entry to choose, or the field to type into (bit 3), the text typed (bits
// 4 to 6) and whether Enter confirms it or Tab leaves the field (bit 7).
enum Kind {
    kTick,
    kClickIsa,
    kClickSmb,
    kClickAlarm,
    kSystemList,
    kCpuList,
    kBesideOrType,
    kTickToo
};
constexpr int kKinds = 8;
constexpr int kListEntries = 14;  // "30" to "95" in steps of 5
// Both ends of the range and a limit between the list's entries, next to
// texts that are no limit at all.
constexpr const char* kTypedTexts[] = {"30", "95", "72", "29", "96", "70abc", "", "1e3"};

bool IsTick(std::uint8_t action) {
    const int kind = action % kKinds;
    return kind == kTick || kind == kTickToo;
}

}  // namespace

FuzzedUser::FuzzedUser(testing::MonitorSession& session, InputBus& bus)
    : session_(session), bus_(bus) {
    known_.alarm = true;
    known_.limit[0] = "55";
    known_.limit[1] = "65";
    known_.listOpen[0] = known_.listOpen[1] = false;
}

void FuzzedUser::Run() {
    session_.whileBoxUp = [this](Sensor) { WhileBoxUp(); };
    session_.Open(testing::MonitorSession::Ticks::kOnlyTick);
    // Whatever the bus said, start-up leaves the pair as found; clicks
    // move it from there.
    known_.pair =
        testing::RunKnowledge::Pair{session_.Checked(IDC_LM78_ISA), session_.Checked(IDC_LM78_SMB)};
    Check();
    for (int n = 0; n < kMaxActions && session_.TicksDelivered() < kMaxTicks; ++n) {
        const std::optional<std::uint8_t> action = bus_.NextAction();
        if (!action) break;
        Act(*action);
    }
    Tick();
}

void FuzzedUser::Act(std::uint8_t action) {
    const int kind = action % kKinds;
    if (kind == kTick || kind == kTickToo) return Tick();
    // With a list down, a click anywhere else first closes it.
    if (listDown_) return CloseList(action);
    switch (kind) {
        case kClickIsa:
            return ClickPair(true);
        case kClickSmb:
            return ClickPair(false);
        case kClickAlarm:
            session_.ClickAlarm();
            known_.alarm = !*known_.alarm;
            return;
        case kSystemList:
        case kCpuList: {
            const Sensor sensor = kind == kSystemList ? Sensor::kSystem : Sensor::kCpu;
            session_.DropList(sensor);
            listDown_ = sensor;
            known_.listOpen[testing::SensorIndex(sensor)] = true;
            return;
        }
        default: {
            // Typed over a limit's field, then confirmed: a whole number
            // from 30 to 95 becomes the limit, anything else is put back.
            const Sensor sensor = (action >> 3) & 1 ? Sensor::kCpu : Sensor::kSystem;
            const std::string text = kTypedTexts[(action >> 4) & 7];
            session_.TypeIntoLimitField(sensor, text,
                                        action & 0x80 ? testing::MonitorSession::Then::kEnter
                                                      : testing::MonitorSession::Then::kTab);
            if (const auto limit = testing::LimitFromTyping(text)) {
                known_.limit[testing::SensorIndex(sensor)] = *limit;
            }
            return;
        }
    }
}

void FuzzedUser::CloseList(std::uint8_t action) {
    const Sensor sensor = *listDown_;
    const int i = testing::SensorIndex(sensor);
    listDown_.reset();
    switch (action % kKinds) {
        case kSystemList: {
            const int entry = (action / kKinds) % kListEntries;
            session_.ChooseFromList(sensor, entry);
            known_.limit[i] = std::to_string(30 + 5 * entry);
            known_.listOpen[i] = false;
            return;
        }
        case kCpuList:
            session_.EscapeList(sensor);
            break;
        default:
            session_.ClickBesideList(sensor);
            break;
    }
    // Closed without a choice: whether the poll refreshes again is the
    // window's business.
    known_.listOpen[i].reset();
}

void FuzzedUser::ClickPair(bool isa) {
    testing::RunKnowledge::Pair& pair = *known_.pair;
    const bool wasChecked = isa ? pair.isa : pair.smb;
    isa ? session_.ClickIsa() : session_.ClickSmb();
    known_.pairClicked = true;
    pair.isa = isa != wasChecked;
    pair.smb = !pair.isa;
}

void FuzzedUser::WhileBoxUp() {
    // The monitor takes no input under its box: the user waits through
    // ticks, then acknowledges it.
    while (boxDepth_ < kMaxBoxDepth && session_.TicksDelivered() < kMaxTicks) {
        const std::optional<std::uint8_t> action = bus_.NextAction();
        if (!action || !IsTick(*action)) return;
        ++boxDepth_;
        Tick();
        --boxDepth_;
    }
}

void FuzzedUser::Tick() {
    known_.held = testing::TextsToHold(session_);
    session_.Tick();
    Check();
}

void FuzzedUser::Check() {
    const std::vector<std::string> broken = testing::BrokenInvariants(session_, known_);
    if (broken.empty()) return;
    std::fprintf(stderr, "after %d ticks:\n", session_.TicksDelivered());
    for (const std::string& line : broken) std::fprintf(stderr, "  %s\n", line.c_str());
    std::abort();
}

}  // namespace kelvane::fuzz
