// SPDX-License-Identifier: MIT
#include "soak/soak_run.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <QApplication>
#include <QWidget>

#include "desktop/history_window.h"
#include "history/csv_log.h"
#include "history/textfile.h"
#include "monitor/monitoring_state.h"
#include "winfw/qt_bridge.h"

namespace kelvane::soak {
namespace {

// How often things happen, as "once in so many ticks" on average. Faults
// that make each status wait run its full course are rare and short, so
// the soak spends its time on ticks, not on spins.
constexpr int kNewRunEvery = 2500;
constexpr int kTemperatureChangeEvery = 3;
constexpr int kHeavyFaultEvery = 1500;
constexpr int kLightFaultEvery = 120;
constexpr int kGestureEvery = 10;
constexpr int kListClosesEvery = 3;
constexpr int kTicksInBoxEvery = 3;
// WhileBoxUp delivers ticks that may raise further boxes, which call WhileBoxUp again. This bounds
// that recursion: a box that comes up at depth 3 is acknowledged without any ticks inside it.
constexpr int kMaxBoxDepth = 3;
constexpr int kRecentSteps = 40;

constexpr int kListEntries = 14;  // "30" to "95" in steps of 5

// The result holds at most 159 characters; longer text is cut, not overrun. The attribute lets the
// compiler check the arguments against the format string.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char text[160];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Indexed by Fault, so the names must stay in the order of that enum, and a new fault needs its
// name at the same place. kFaultCount has no name and must not be passed.
const char* FaultName(int fault) {
    static const char* const names[] = {
        "host stuck busy",       "error bit latched",  "host gone",
        "garbage in data 0",     "LM78 silent",        "LM75 silent",
        "LM78 off the ISA pair", "LM78 off the SMBus", "LM75 gone"};
    return names[fault];
}

long LinesIn(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    long lines = 0;
    for (int c; file && (c = std::fgetc(file)) != EOF;) lines += c == '\n';
    if (file) std::fclose(file);
    return lines;
}

}  // namespace

SoakRun::SoakRun(std::uint64_t seed, long ticks, BusMode bus, SoakOutputs outputs)
    : seed_(seed), target_(ticks), bus_(bus), random_(seed), outputs_(std::move(outputs)) {
    // One program's outputs: each run's monitor, a new start of it, goes on
    // writing to them.
    if (!outputs_.log.empty()) {
        logLinesBefore_ = LinesIn(outputs_.log);
        log_ = std::make_unique<history::CsvLog>(outputs_.log, "kelvane_soak", std::cerr);
    }
    if (!outputs_.textfile.empty()) {
        textfile_ =
            std::make_unique<history::Textfile>(outputs_.textfile, "kelvane_soak", std::cerr);
    }
}

SoakRun::~SoakRun() = default;

bool SoakRun::Run() {
    StartRun();
    while (failure_.empty() && figures_.ticks < target_) {
        if (random_.OneIn(kNewRunEvery)) StartRun();
        DriveBoard();
        Gesture();
        Tick();
    }
    EndRun();
    figures_.end = CurrentUsage();
    if (!failure_.empty()) return false;
    // Every poll that came back, in every run, is one line after the header.
    if (log_ && log_->Working()) {
        const long header = logLinesBefore_ == 0 ? 1 : 0;
        const long lines = LinesIn(outputs_.log) - logLinesBefore_;
        if (lines != pollsBefore_ + header) {
            Fail(Format("the log gained %ld lines for %ld polls%s", lines, pollsBefore_,
                        header ? " and its header" : ""));
        }
    }

    if (figures_.ticks > kSettledAfterTicks) CheckFlat(figures_.settled, figures_.end);
    return failure_.empty();
}

// Descriptors must match exactly, so a drop fails as well as a rise. Memory fails only when it
// grows past its slack: with 512 KiB allowed, a heap of 4000 KiB may end at 4512 but not at 4513.
void SoakRun::CheckFlat(const ProcessUsage& from, const ProcessUsage& to) {
    if (to.openDescriptors != from.openDescriptors) {
        Fail(Format("open descriptors went from %zu after %ld ticks to %zu at the end",
                    from.openDescriptors, kSettledAfterTicks, to.openDescriptors));
    }
    if (to.heapInUseKiB > from.heapInUseKiB + kHeapSlackKiB) {
        Fail(Format("the heap in use grew from %zu KiB after %ld ticks to %zu KiB",
                    from.heapInUseKiB, kSettledAfterTicks, to.heapInUseKiB));
    }
    if (kResidentSizeIsTheProgramsOwn && to.residentKiB > from.residentKiB + kResidentSlackKiB) {
        Fail(Format("resident memory grew from %zu KiB after %ld ticks to %zu KiB",
                    from.residentKiB, kSettledAfterTicks, to.residentKiB));
    }
}

void SoakRun::EndRun() {
    if (!session_) return;
    figures_.boxes += long(session_->boxes.size());
    figures_.beeps += session_->beeps;
    pollsBefore_ += long(session_->dlg().PollsAnswered());
    historyWindow_.reset();
    session_.reset();
}

void SoakRun::StartRun() {
    EndRun();
    ++figures_.runs;

    // A board as it may be found at start: parts missing now and then, a
    // fault already there now and then.
    for (int f = 0; f < kFaultCount; ++f) SetFault(Fault(f), false);
    settings_.hostPresent = !random_.OneIn(10);
    settings_.lm78OnIsa = !random_.OneIn(6);
    settings_.lm78OnSmbus = !random_.OneIn(8);
    settings_.lm75Present = !random_.OneIn(6);
    model_ = {};
    SetTemperature(Sensor::kSystem);
    SetTemperature(Sensor::kCpu);
    if (random_.OneIn(6)) StartFault(Fault(random_.Between(kGarbage, kLm75Silent)), 5);
    if (random_.OneIn(40)) StartFault(Fault(random_.Between(kStuckBusy, kErrorBit)), 1);
    settings_.ApplyTo(board_);
    Log(Format("new run %ld: host %s, LM78 %s ISA, %s SMBus, LM75 %s", figures_.runs,
               settings_.hostPresent ? "there" : "gone", settings_.lm78OnIsa ? "on" : "off",
               settings_.lm78OnSmbus ? "on" : "off", settings_.lm75Present ? "there" : "gone"));

    // What the start-up must find: nothing without a host; the LM78 over
    // ISA, read over the SMBus from then on; the LM75 over the SMBus.
    if (!settings_.hostPresent) {
        model_.found[0] = model_.found[1] = false;
    } else {
        // Found unless no answer came: 0 C and -1 C are readings.
        model_.found[0] = Lm78OverIsa(settings_) != testing::kNoAnswer;
        if (const auto cpu = Lm75OverSmbus(settings_)) {
            model_.found[1] = *cpu != testing::kNoAnswer;
        }
    }
    model_.smb = model_.found[0].value_or(false);

    session_ = std::make_unique<MonitorSession>(board_, bus_);
    session_->whileBoxUp = [this](Sensor sensor) { WhileBoxUp(sensor); };
    CMonitorDlg& dlg = session_->Open(MonitorSession::Ticks::kOnlyTick);
    if (log_) {
        dlg.m_history.AddObserver(
            [this](const history::Sample& sample, const history::Sources& sources) {
                log_->Write(sample, sources);
            });
    }
    if (textfile_) {
        dlg.m_history.AddObserver(
            [this](const history::Sample& sample, const history::Sources& sources) {
                textfile_->Write(sample, sources);
            });
    }
    if (outputs_.historyWindow) {
        historyWindow_ = std::make_unique<desktop::HistoryWindow>(dlg.m_history);
        historyWindow_->Show(dlg.m_hWnd);
        // The user comes back to the monitor, whose fields take the typing.
        QWidget* monitor = winfw::WidgetOf(dlg.m_hWnd);
        monitor->activateWindow();
        for (int i = 0; i < 1000 && QApplication::activeWindow() != monitor; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (QApplication::activeWindow() != monitor) Fail("the monitor never became active again");
    }
    if (!model_.found[1]) model_.found[1] = g_state.bLM75Found != 0;
    RunKnowledge known = Knowledge();
    // The start-up read the LM78 over the ISA pair, whatever the pair says now.
    known.reading[0] = Lm78OverIsa(settings_);
    for (const std::string& broken : BrokenInvariants(*session_, known)) Fail(broken);
}

// Running faults are counted down before new ones are drawn, so a fault started here with a count
// of 2 is there for this pass and the next and ends at the start of the third. Ticks inside boxes
// don't count down. The board gets the settings once, after all the changes of the pass.
void SoakRun::DriveBoard() {
    bool changed = false;
    for (int f = 0; f < kFaultCount; ++f) {
        // The first test keeps idle faults at 0; without it they would be counted below zero.
        if (faultTicksLeft_[f] > 0 && --faultTicksLeft_[f] == 0) {
            SetFault(Fault(f), false);
            Log(Format("%s over", FaultName(f)));
            changed = true;
        }
    }
    if (random_.OneIn(kHeavyFaultEvery)) {
        StartFault(Fault(random_.Between(kStuckBusy, kHostGone)), random_.Between(1, 2));
        changed = true;
    }
    if (random_.OneIn(kLightFaultEvery)) {
        StartFault(Fault(random_.Between(kGarbage, kFaultCount - 1)), random_.Between(1, 30));
        changed = true;
    }
    if (random_.OneIn(kTemperatureChangeEvery)) {
        SetTemperature(random_.OneIn(2) ? Sensor::kSystem : Sensor::kCpu);
        changed = true;
    }
    if (changed) settings_.ApplyTo(board_);
}

void SoakRun::SetTemperature(Sensor sensor) {
    // Mostly around the limit, so that alarms come and go; now and then
    // anywhere in the chips' range, below zero included.
    const int limit = std::atoi(model_.limit[SensorIndex(sensor)].c_str());
    // With a limit of 55, three draws in four give 47 to 63 degrees. The half degree added below
    // makes 124.5 the highest value from the wide range, and turns -1 into -0.5.
    const int whole = random_.OneIn(4) ? random_.Between(-55, 124) : limit + random_.Between(-8, 8);
    const double celsius = whole + (random_.OneIn(2) ? 0.5 : 0.0);
    (sensor == Sensor::kSystem ? settings_.lm78Celsius : settings_.lm75Celsius) = celsius;
    Log(Format("%s at %.1f C", sensor == Sensor::kSystem ? "LM78" : "LM75", celsius));
}

// A fault already running keeps its remaining time and is neither counted nor logged again.
// `ticks` must be above 0, because DriveBoard ends only faults with a positive count. Like
// SetFault and SetTemperature, this changes only the settings; the caller hands them to the board
// with ApplyTo.
void SoakRun::StartFault(Fault fault, int ticks) {
    if (faultTicksLeft_[fault] > 0) return;
    SetFault(fault, true);
    faultTicksLeft_[fault] = ticks;
    ++figures_.faultsInjected;
    Log(Format("%s for %d ticks", FaultName(fault), ticks));
}

void SoakRun::SetFault(Fault fault, bool on) {
    // Clearing the countdown too means a fault switched off by StartRun can't expire a second time
    // in the new run and bring back a part drawn as missing.
    if (!on) faultTicksLeft_[fault] = 0;
    sim::board::Faults& faults = settings_.faults;
    switch (fault) {
        case kStuckBusy:
            faults.hostStuckBusy = on;
            break;
        case kErrorBit:
            faults.errorBitStuck = on;
            break;
        // Faults that take a part away are kept as the opposite of its presence flag, so ending
        // one always makes the part present, whatever it was before.
        case kHostGone:
            settings_.hostPresent = !on;
            break;
        case kGarbage:
            faults.garbageInData0 = on;
            break;
        case kLm78Silent:
            faults.lm78StopsAnswering = on;
            break;
        case kLm75Silent:
            faults.lm75StopsAnswering = on;
            break;
        case kLm78OffIsa:
            settings_.lm78OnIsa = !on;
            break;
        case kLm78OffSmbus:
            settings_.lm78OnSmbus = !on;
            break;
        case kLm75Gone:
            settings_.lm75Present = !on;
            break;
        case kFaultCount:
            break;
    }
}

void SoakRun::Gesture() {
    // While a list is down the only gesture is closing it, on average after three passes.
    // CloseList relies on this: it reads listDown without checking it.
    if (model_.listDown) {
        if (random_.OneIn(kListClosesEvery)) CloseList();
        return;
    }
    if (!random_.OneIn(kGestureEvery)) return;
    ++figures_.gestures;
    // Out of 11 draws, 3 click ISA, 3 click SMB, 2 click the alarm, 1 types a limit and the
    // remaining 2 drop a list.
    switch (random_.Below(11)) {
        case 0:
        case 1:
        case 2:
            ClickPair(true);
            break;
        case 3:
        case 4:
        case 5:
            ClickPair(false);
            break;
        case 6:
        case 7:
            session_->ClickAlarm();
            // The model flips its own copy instead of reading the program's, so the invariants
            // compare two independent accounts of the box.
            model_.alarm = !model_.alarm;
            Log(Format("\"Alarm\" clicked, now %s", model_.alarm ? "on" : "off"));
            break;
        case 8: {
            // Typed and left with Tab: a whole number from 30 to 95 becomes
            // the limit, anything else leaves it as it was.
            const Sensor sensor = random_.OneIn(2) ? Sensor::kSystem : Sensor::kCpu;
            static const char* const kNotNumbers[] = {"", "70abc", "-5", "1e3", "6 5", "+60"};
            const std::string text = random_.OneIn(4)
                                         ? kNotNumbers[random_.Below(int(std::size(kNotNumbers)))]
                                         : std::to_string(random_.Between(0, 150));
            session_->TypeIntoLimitField(sensor, text);
            // The model takes the text that LimitFromTyping returns; without one, as for "150" or
            // "70abc", the earlier limit stands.
            if (const auto limit = LimitFromTyping(text))
                model_.limit[SensorIndex(sensor)] = *limit;
            Log(Format("typed \"%s\" into the %s limit", text.c_str(), SensorName(sensor)));
            break;
        }
        default: {
            const Sensor sensor = random_.OneIn(2) ? Sensor::kSystem : Sensor::kCpu;
            session_->DropList(sensor);
            model_.listDown = sensor;
            // listOpen is what the checks are told, listDown is which list the user must close
            // next. They part when the list closes: listDown is cleared at once, while listOpen
            // may become unknown.
            model_.listOpen[SensorIndex(sensor)] = true;
            Log(Format("%s list dropped", SensorName(sensor)));
            if (!session_->ListShown(sensor)) Fail("a dropped list is not shown");
            break;
        }
    }
}

void SoakRun::CloseList() {
    ++figures_.gestures;
    const Sensor sensor = *model_.listDown;
    const int i = SensorIndex(sensor);
    model_.listDown.reset();
    switch (random_.Below(4)) {
        case 0:
        case 1: {
            const int entry = random_.Below(kListEntries);
            session_->ChooseFromList(sensor, entry);
            // Entry 0 is "30" and entry 13, the last, is 30 + 5 * 13 = "95".
            model_.limit[i] = std::to_string(30 + 5 * entry);
            model_.listOpen[i] = false;
            Log(Format("%s list: chose %s", SensorName(sensor), model_.limit[i].c_str()));
            break;
        }
        case 2:
            session_->EscapeList(sensor);
            // Whether the poll may refresh again is the window's business.
            model_.listOpen[i].reset();
            Log(Format("%s list: Escape", SensorName(sensor)));
            break;
        default:
            session_->ClickBesideList(sensor);
            model_.listOpen[i].reset();
            Log(Format("%s list: clicked beside it", SensorName(sensor)));
            break;
    }
    if (session_->ListShown(sensor)) Fail("a list closed by the user is still shown");
}

void SoakRun::ClickPair(bool isa) {
    // A click on the unchecked box of the pair moves the selection to it,
    // a click on the checked one to the other box.
    const bool wasChecked = isa ? model_.isa : model_.smb;
    isa ? session_->ClickIsa() : session_->ClickSmb();
    model_.pairClicked = true;
    // ISA clicked while unchecked: true != false selects ISA. ISA clicked while checked: true !=
    // true selects SMB. SMB clicked while checked: false != true selects ISA. From the first click
    // on, exactly one of the two is set.
    model_.isa = isa != wasChecked;
    model_.smb = !model_.isa;
    Log(Format("%s clicked", isa ? "ISA" : "SMB bus"));
}

// Runs inside session_->Tick(), while the box waits for its acknowledgement. Only temperatures
// change here; faults, missing parts and gestures wait for the main loop, which Tick relies on
// when it judges a silent chip.
void SoakRun::WhileBoxUp(Sensor sensor) {
    Log(Format("%s box up", SensorName(sensor)));
    if (boxDepth_ < kMaxBoxDepth && random_.OneIn(kTicksInBoxEvery)) {
        ++boxDepth_;
        // A nested tick that breaks an invariant ends the loop, so no further ticks are delivered
        // from this box.
        for (int n = random_.Between(1, 3); n > 0 && failure_.empty(); --n) {
            if (random_.OneIn(2)) {
                SetTemperature(random_.OneIn(2) ? Sensor::kSystem : Sensor::kCpu);
                settings_.ApplyTo(board_);
            }
            ++figures_.nestedTicks;
            Tick();
        }
        --boxDepth_;
    }
    Log(Format("%s box acknowledged", SensorName(sensor)));
}

void SoakRun::Tick() {
    const long tick = ++figures_.ticks;
    Log(Format("tick %ld", tick));
    const std::optional<HeldTexts> held = TextsToHold(*session_);
    const int snoozeBefore[2] = {g_state.nSysSnooze, g_state.nCpuSnooze};
    const int beepsBefore = session_->beeps;
    session_->Tick();
    if (tick == kSettledAfterTicks) figures_.settled = CurrentUsage();
    RunKnowledge known = Knowledge();
    known.held = held;
    // A chip without an answer takes no part in the alarm: its count stands
    // (the board's parts change only between ticks, so it gave none to a
    // tick nested in this one either), and with no reading at all nothing
    // beeps.
    bool anyReading = false;
    for (int i = 0; i < 2; ++i) {
        if (!model_.found[i].value_or(false)) continue;
        if (known.reading[i] == testing::kNoAnswer) {
            known.snooze[i] = snoozeBefore[i];
        } else {
            anyReading = true;
        }
    }
    if (!anyReading) known.beeps = beepsBefore;
    for (const std::string& broken : BrokenInvariants(*session_, known)) Fail(broken);
    CheckHistory();
}

// The history holds the run's polls up to its hour, the newest last, with
// a gap exactly where the newest poll got no answer: never a 0 for none.
void SoakRun::CheckHistory() {
    const CMonitorDlg& dlg = session_->dlg();
    const history::Ring& ring = dlg.m_history.Samples();
    const std::size_t polls = dlg.PollsAnswered();
    if (ring.Size() != std::min<std::size_t>(polls, ring.Capacity())) {
        Fail(Format("the history holds %zu samples after %zu polls", ring.Size(), polls));
        return;
    }
    if (ring.Empty() || dlg.PollOnTheBus()) return;
    const RunKnowledge known = Knowledge();
    for (int i = 0; i < 2; ++i) {
        const Sensor sensor = i == 0 ? Sensor::kSystem : Sensor::kCpu;
        const history::Reading& kept = history::ReadingOf(
            ring.Newest(), i == 0 ? history::Sensor::kSystem : history::Sensor::kCpu);
        // Junk in data 0 leaves the reading unknown: nothing to hold it to.
        if (model_.found[i].value_or(false) && !known.reading[i]) continue;
        const bool answered =
            model_.found[i].value_or(false) && *known.reading[i] != testing::kNoAnswer;
        if (kept.celsius.has_value() != answered) {
            Fail(Format("the history's newest %s sample is %s, the poll %s", SensorName(sensor),
                        kept.celsius ? "a reading" : "a gap",
                        answered ? "had an answer" : "had none"));
        }
    }
}

// Gathers what the checks may expect from the model and the board settings. Tick adds the held
// texts, snooze counts and beeps, which need values from before the tick.
RunKnowledge SoakRun::Knowledge() const {
    RunKnowledge known;
    known.pairClicked = model_.pairClicked;
    known.pair = RunKnowledge::Pair{model_.isa, model_.smb};
    known.alarm = model_.alarm;
    for (int i = 0; i < 2; ++i) {
        known.found[i] = model_.found[i];
        known.limit[i] = model_.limit[i];
        known.listOpen[i] = model_.listOpen[i];
    }
    // The LM78 goes over the path the pair selects at this very read.
    known.reading[0] = model_.isa   ? std::optional<int>(Lm78OverIsa(settings_))
                       : model_.smb ? Lm78OverSmbus(settings_)
                                    : std::optional<int>(0);
    known.reading[1] = Lm75OverSmbus(settings_);
    return known;
}

void SoakRun::Log(std::string step) {
    recent_.push_back(std::move(step));
    if (recent_.size() > kRecentSteps) recent_.pop_front();
}

// Only the first failure is kept, with the steps logged up to that moment; later calls return at
// once. A non-empty failure_ is also what stops Run, so callers need not return early.
void SoakRun::Fail(const std::string& what) {
    if (!failure_.empty()) return;
    // Only the heading goes through Format; `what` and the steps are appended as strings, so its
    // length limit can't cut them.
    failure_ = Format("seed %llu, tick %ld, run %ld, bus work %s: ",
                      static_cast<unsigned long long>(seed_), figures_.ticks, figures_.runs,
                      testing::BusModeName(bus_)) +
               what + "\nthe steps before it, oldest first:\n";
    for (const std::string& step : recent_) failure_ += "  " + step + "\n";
}

}  // namespace kelvane::soak
