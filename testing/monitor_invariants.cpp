// SPDX-License-Identifier: MIT
#include "testing/monitor_invariants.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "monitor/monitoring_state.h"

namespace kelvane::testing {
namespace {

// The snooze counter never ends a tick at this; 0..19 are its values.
constexpr int kSnoozeLimit = 20;

// One sensor's share of g_state under common names, so that CheckSensor is written once for both.
// The flags stay int, which lets boxUp be compared with a count of boxes.
struct SensorState {
    int found;
    int reading;
    int boxUp;
    int snooze;
    int listOpen;
};

// The initialisers must keep the struct's field order: the fields are all int, so two swapped ones
// would compile and be checked under each other's name.
SensorState StateOf(Sensor sensor) {
    const MonitoringState& s = g_state;
    return sensor == Sensor::kSystem
               ? SensorState{s.bLM78Found, s.nSysTemp, s.bSysBoxUp, s.nSysSnooze, s.bSysListOpen}
               : SensorState{s.bLM75Found, s.nCpuTemp, s.bCpuBoxUp, s.nCpuSnooze, s.bCpuListOpen};
}

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

class Findings {
public:
    // The attribute counts the implicit this as argument 1, so the format is argument 2 and the
    // values it describes start at 3.
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
        char line[256];
        std::va_list args;
        va_start(args, format);
        // A line longer than 255 characters is cut to fit and still terminated.
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        lines_.emplace_back(line);
    }
    // Moves the lines out, so it belongs after the last Add.
    std::vector<std::string> Take() { return std::move(lines_); }

private:
    std::vector<std::string> lines_;
};

void CheckPair(MonitorSession& session, const RunKnowledge& known, Findings& findings) {
    const bool isa = session.Checked(IDC_LM78_ISA);
    const bool smb = session.Checked(IDC_LM78_SMB);
    // Equality covers both ways to break the pair: both boxes checked, or neither.
    if (known.pairClicked && isa == smb) {
        findings.Add("after a click on the pair, ISA is %s and SMB bus %s: not exactly one checked",
                     isa ? "checked" : "unchecked", smb ? "checked" : "unchecked");
    }
    if (known.pair && (known.pair->isa != isa || known.pair->smb != smb)) {
        findings.Add("the pair shows ISA %d, SMB bus %d; expected %d, %d", isa, smb,
                     known.pair->isa, known.pair->smb);
    }
    // Inside this branch the box is known to be the opposite of *known.alarm, so the message gets
    // the actual state by negating the expected one.
    if (known.alarm && session.Checked(IDC_ALARM) != *known.alarm) {
        findings.Add("\"Alarm\" is %s; the user left it %s", *known.alarm ? "unchecked" : "checked",
                     *known.alarm ? "checked" : "unchecked");
    }
}

// Compares one copy of the sensor's state with what the session shows and with whatever the driver
// has set in known. Checks add findings and carry on, so one fault can yield several lines; a
// missing chip returns early, before the checks on its reading.
void CheckSensor(MonitorSession& session, const RunKnowledge& known, Sensor sensor,
                 Findings& findings) {
    const int i = SensorIndex(sensor);
    const char* name = SensorName(sensor);
    const SensorState state = StateOf(sensor);

    if (state.snooze < 0 || state.snooze >= kSnoozeLimit) {
        findings.Add("the %s snooze counter is %d, outside 0..19", name, state.snooze);
    }
    if (known.snooze[i] && state.snooze != *known.snooze[i]) {
        findings.Add("the %s snooze counter is %d; it stood at %d and the chip gave no answer",
                     name, state.snooze, *known.snooze[i]);
    }
    if (session.BoxesUp(sensor) > 1) {
        findings.Add("%d %s warning boxes are up at once", session.BoxesUp(sensor), name);
    }
    // The flag must equal the count the session keeps itself. With two boxes up and the flag at 1,
    // this reports as well as the check above.
    if (state.boxUp != session.BoxesUp(sensor)) {
        findings.Add("the %s box flag is %d while %d of its boxes are up", name, state.boxUp,
                     session.BoxesUp(sensor));
    }
    if (known.limit[i] && session.LimitText(sensor) != *known.limit[i]) {
        findings.Add("the %s limit is %s; the user chose %s", name,
                     Quoted(session.LimitText(sensor)).c_str(), Quoted(*known.limit[i]).c_str());
    }
    // Only acceptance is tested, not the form: "30" and "95" pass, "96" is reported, and a limit
    // held as "045" would pass too.
    if (!LimitFromTyping(session.LimitText(sensor))) {
        findings.Add("the %s limit is %s, not a whole number from 30 to 95", name,
                     Quoted(session.LimitText(sensor)).c_str());
    }
    // Typing is confirmed or put back as it is left, so after a refresh
    // the field shows the limit.
    const bool refreshed = session.TicksDelivered() > 0 && !g_state.bSysListOpen &&
                           !g_state.bCpuListOpen && (g_state.bLM78Found || g_state.bLM75Found);
    if (refreshed && session.LimitFieldText(sensor) != session.LimitText(sensor)) {
        findings.Add("the %s limit field shows %s after a refresh; the limit is %s", name,
                     Quoted(session.LimitFieldText(sensor)).c_str(),
                     Quoted(session.LimitText(sensor)).c_str());
    }
    // Checked one way only: a set flag with no visible list is not reported here.
    if (session.ListShown(sensor) && !state.listOpen) {
        findings.Add("the %s list is down but its flag is clear", name);
    }
    // The flag is reduced to bool first, so any non-zero value counts as open.
    if (known.listOpen[i] && bool(state.listOpen) != *known.listOpen[i]) {
        findings.Add("the %s list flag is %d; expected %d", name, state.listOpen,
                     int(*known.listOpen[i]));
    }
    if (known.found[i] && bool(state.found) != *known.found[i]) {
        findings.Add("the %s chip is %s, yet it %s at start", name,
                     state.found ? "marked found" : "marked missing",
                     *known.found[i] ? "answered" : "did not answer");
    }

    const std::string shown = session.ShownText(sensor);
    if (known.held && shown != known.held->text[i]) {
        findings.Add("the %s text went from %s to %s while a list was open", name,
                     Quoted(known.held->text[i]).c_str(), Quoted(shown).c_str());
    }
    // "N.A." always says why, and a reading carries no reason; what the
    // pointer shows is what a screen reader reads.
    const std::string tip = session.TipText(sensor);
    // Equal truth values are the broken cases: "N.A." with an empty tip, or a reading with a tip
    // that is not empty.
    if ((shown == "N.A.") == tip.empty()) {
        findings.Add("the %s box shows %s with the tip %s", name, Quoted(shown).c_str(),
                     Quoted(tip).c_str());
    }
    if (session.AccessibleDescription(sensor) != tip) {
        findings.Add("the %s box's accessible description %s is not its tip %s", name,
                     Quoted(session.AccessibleDescription(sensor)).c_str(), Quoted(tip).c_str());
    }
    if (!state.found) {
        // A missing chip's text is not judged until a tick has been delivered, since its "N.A."
        // comes with a refresh.
        if (session.TicksDelivered() > 0 && shown != "N.A.") {
            findings.Add("the %s chip did not answer at start, but the window shows %s", name,
                         Quoted(shown).c_str());
        }
        return;
    }
    // The reading is held as the raw byte, 0 to 255; the sign is applied only when DisplayText
    // formats it. A stored -1 therefore means no answer, while a chip's minus one degree is stored
    // as 255.
    if (state.reading != kNoAnswer && (state.reading < 0 || state.reading > 255)) {
        findings.Add("the %s reading is %d, neither a byte nor no answer", name, state.reading);
    }
    if (known.reading[i] && state.reading != *known.reading[i]) {
        findings.Add("the %s reading is %d; the chip gave %d", name, state.reading,
                     *known.reading[i]);
    }
    // A refresh was due unless a list was open; both branches refresh the
    // whole window, so each text must be the latest reading's.
    if (refreshed && shown != DisplayText(state.reading)) {
        findings.Add("the %s reading is %d, but the window shows %s", name, state.reading,
                     Quoted(shown).c_str());
    }
}

}  // namespace

// Bytes from 128 up are negative in two's complement: 127 stays 127, 128 becomes -128, and 200
// gives 200 - 256 = -56, padded with four spaces to seven characters. kNoAnswer is handled first,
// or it would be printed as -1.
std::string DisplayText(int reading) {
    if (reading == kNoAnswer) return "N.A.";
    char text[16];
    std::snprintf(text, sizeof text, "%7d", reading >= 128 ? reading - 256 : reading);
    return text;
}

// Trims spaces, insists on digits, drops leading zeros and then checks the range, so " 045 "
// becomes "045", then "45", and is returned as "45". A sign, a decimal point or a tab makes the
// text invalid.
std::optional<std::string> LimitFromTyping(const std::string& typed) {
    const auto first = typed.find_first_not_of(' ');
    // Empty or all-blank text ends here, so digits below holds at least one character.
    if (first == std::string::npos) return std::nullopt;
    std::string digits = typed.substr(first, typed.find_last_not_of(' ') + 1 - first);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // At most size - 1 characters go, so one digit is left for stoi. For "000" the search finds
    // nothing and returns npos, the minimum is 2, and "0" remains, which the range check then
    // refuses.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // Done after the zeros are gone, so "0095" is accepted; it also keeps a long run of digits
    // from overflowing stoi, which would throw.
    if (digits.size() > 2) return std::nullopt;
    const int value = std::stoi(digits);
    if (value < 30 || value > 95) return std::nullopt;
    return std::to_string(value);
}

std::optional<HeldTexts> TextsToHold(MonitorSession& session) {
    const MonitoringState& s = g_state;
    if (!s.bSysListOpen && !s.bCpuListOpen) return std::nullopt;
    // A missing chip's one refresh comes at the first tick that reaches its
    // branch, which may be one nested in a box the first tick opened.
    if ((!s.bLM78Found && !s.bSysAbsentShown) || (!s.bLM75Found && !s.bCpuAbsentShown)) {
        return std::nullopt;
    }
    // The order must match SensorIndex, system first, because CheckSensor picks the text by that
    // index.
    return HeldTexts{{session.ShownText(Sensor::kSystem), session.ShownText(Sensor::kCpu)}};
}

// Gathers the findings of all the checks rather than stopping at the first. To compare texts
// across a tick, the caller takes TextsToHold before it and passes the result in known.held.
std::vector<std::string> BrokenInvariants(MonitorSession& session, const RunKnowledge& known) {
    Findings findings;
    CheckPair(session, known, findings);
    for (const Sensor sensor : kSensors) CheckSensor(session, known, sensor, findings);
    // SecondBoxes and UnannouncedBoxes are running totals for the session, so once one is above
    // zero it is reported on each later call as well.
    if (session.SecondBoxes() > 0) {
        findings.Add("%d warning boxes opened while one of the same sensor was up",
                     session.SecondBoxes());
    }
    if (session.UnannouncedBoxes() > 0) {
        findings.Add("%d warning boxes opened without their desktop notification",
                     session.UnannouncedBoxes());
    }
    // known.beeps is a total, not an increase: with 5 expected and 7 heard, the line gives 7
    // beeps, 2 more than before.
    if (known.beeps && session.beeps != *known.beeps) {
        findings.Add("%d beeps, %d more than before a tick on which no chip gave a reading",
                     session.beeps, session.beeps - *known.beeps);
    }
    if (!session.WindowOpen()) findings.Add("the monitor window has ended");
    return findings.Take();
}

}  // namespace kelvane::testing
