// SPDX-License-Identifier: MIT
#pragma once
// The soak: the whole monitor on the simulated board for many ticks, with
// temperatures, faults, new runs and the user's gestures drawn from a
// seeded generator, and every invariant checked after every tick.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "desktop/history_window.h"
#include "history/csv_log.h"
#include "history/textfile.h"
#include "sim/board/simulated_board.h"
#include "soak/board_settings.h"
#include "soak/process_usage.h"
#include "soak/soak_random.h"
#include "testing/monitor_invariants.h"
#include "testing/monitor_session.h"

namespace kelvane::soak {

using testing::BrokenInvariants;
using testing::HeldTexts;
using testing::LimitFromTyping;
using testing::MonitorSession;
using testing::RunKnowledge;
using testing::Sensor;
using testing::SensorIndex;
using testing::SensorName;
using testing::TextsToHold;

struct SoakFigures {
    long ticks = 0;        // every tick delivered, those inside warning boxes too
    long nestedTicks = 0;  // of which inside a warning box
    long runs = 0;         // program runs, each from a fresh start-up
    long faultsInjected = 0;
    long gestures = 0;
    long boxes = 0;
    long beeps = 0;
    // Memory and descriptors once the first thousand ticks are behind, and
    // at the end.
    ProcessUsage settled;
    ProcessUsage end;
};

// Where each poll goes besides the window, as --log, --textfile and an
// open history window would send it; empty or false: nowhere.
struct SoakOutputs {
    std::string log;
    std::string textfile;
    bool historyWindow = false;
};

class SoakRun {
public:
    // Memory the process may gain from the first thousand ticks to the
    // last: allocator and Qt caches settling, not a leak.
    static constexpr std::size_t kResidentSlackKiB = 2048;
    static constexpr std::size_t kHeapSlackKiB = 512;
    static constexpr long kSettledAfterTicks = 1000;

    // `bus`: where each run's bus work runs (the same port traffic either way).
    SoakRun(std::uint64_t seed, long ticks, BusMode bus, SoakOutputs outputs = {});
    ~SoakRun();

    // Runs until all ticks are delivered or an invariant breaks; false then.
    bool Run();
    const SoakFigures& figures() const { return figures_; }
    // What broke, where, and the steps that led there.
    const std::string& failure() const { return failure_; }

private:
    enum Fault {
        kStuckBusy,
        kErrorBit,
        kHostGone,
        kGarbage,
        kLm78Silent,
        kLm75Silent,
        kLm78OffIsa,
        kLm78OffSmbus,
        kLm75Gone,
        kFaultCount
    };

    void CheckFlat(const ProcessUsage& from, const ProcessUsage& to);
    void StartRun();
    void DriveBoard();
    void SetTemperature(Sensor sensor);
    void StartFault(Fault fault, int ticks);
    void SetFault(Fault fault, bool on);
    void Gesture();
    void CloseList();
    void ClickPair(bool isa);
    void WhileBoxUp(Sensor sensor);
    void Tick();
    void EndRun();
    void CheckHistory();
    RunKnowledge Knowledge() const;
    void Log(std::string step);
    void Fail(const std::string& what);

    std::uint64_t seed_;
    long target_;
    BusMode bus_;
    SoakRandom random_;
    sim::board::SimulatedBoard board_;
    BoardSettings settings_;
    SoakOutputs outputs_;
    std::unique_ptr<history::CsvLog> log_;
    std::unique_ptr<history::Textfile> textfile_;
    std::unique_ptr<MonitorSession> session_;
    std::unique_ptr<desktop::HistoryWindow> historyWindow_;
    long pollsBefore_ = 0;     // the polls that came back in the runs before this one
    long logLinesBefore_ = 0;  // in the log as the soak began
    SoakFigures figures_;
    std::string failure_;
    std::deque<std::string> recent_;

    // What this run's user has done, and what the start-up must have found.
    struct RunModel {
        bool pairClicked = false;
        bool isa = false, smb = false;
        bool alarm = true;
        std::optional<bool> found[2];
        std::string limit[2] = {"55", "65"};
        std::optional<bool> listOpen[2] = {false, false};
        std::optional<Sensor> listDown;
    } model_;
    int faultTicksLeft_[kFaultCount] = {};
    int boxDepth_ = 0;
};

}  // namespace kelvane::soak
