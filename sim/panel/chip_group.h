// SPDX-License-Identifier: MIT
#pragma once
// One chip's part of the board panel: where it is present, the fault that
// silences it, and its temperature, set by hand or following a sensor of
// the host. The panel builds one for the LM78 and one for the LM75; what
// differs between them is all in a `ChipGroup::Chip`.

#include <QGroupBox>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/board/simulated_board.h"
#include "sim/panel/deferred_update.h"
#include "sim/panel/host_sensors.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSlider;
class QSpinBox;

namespace kelvane::sim::panel {

class TimedFault;

class ChipGroup final : public QGroupBox {
    Q_OBJECT

public:
    using Board = board::SimulatedBoard;

    // A switch for the chip's presence on one of its interfaces.
    struct Presence {
        const char* text;
        const char* objectName;
        bool (Board::*present)() const;
        void (Board::*setPresent)(bool);
    };

    // The chip's temperature on the board.
    struct Temperature {
        double (Board::*get)() const;
        void (Board::*set)(double);
        void (Board::*follow)(Board::TemperatureSource);
    };

    struct Chip {
        const char* name;  // as a user calls it ("LM78"); lower-cased, it starts the object names
        const char* title;
        std::vector<Presence> presence;
        bool board::Faults::*stopsAnswering;
        int stepsPerDegree;  // what the chip resolves: 1 for whole degrees, 2 for halves
        Temperature temperature;
    };

    // The board and the sensors must outlive the group; the group leaves no
    // source of its own behind on the board.
    ChipGroup(Chip chip, Board& board, HostSensorSource& sensors);
    ~ChipGroup() override;

    // Follows the host sensor at this index of sensors.Sensors(), or with
    // nullopt, the manual controls.
    void SetSource(std::optional<std::size_t> sensor);
    std::optional<std::size_t> Source() const { return source_; }

    // The group's controls, for whoever drives the panel other than by hand.
    struct Controls {
        std::vector<QCheckBox*> present;  // one for each of Chip::presence, in its order
        QCheckBox* stopsAnswering = nullptr;
        QSpinBox* stopsAnsweringAfter = nullptr;  // its "after N polls"
        QComboBox* source = nullptr;
        QSlider* slider = nullptr;  // counts steps, not degrees
        QDoubleSpinBox* spin = nullptr;
    };
    const Controls& controls() const { return c_; }

    // The monitor starts its `poll`th poll (TimedFault::StartingPoll).
    void StartingPoll(std::uint64_t poll);

private:
    void Build();
    void LoadFromBoard();
    void ConnectControls();
    void SetTemperature(int steps);
    void ShowTemperature(int steps);
    void ShowFollowedTemperature();
    void OnSourceChosen(int comboIndex);

    const Chip chip_;
    Board& board_;
    HostSensorSource& sensors_;
    std::optional<std::size_t> source_;
    // A followed sensor changes the chip's temperature at each conversion,
    // inside the monitor's read on the bus thread: shown once the window
    // thread's event loop is back.
    DeferredUpdate followedUpdate_{[this] { ShowFollowedTemperature(); }};

    Controls c_;
    TimedFault* stopsAnswering_ = nullptr;  // c_.stopsAnswering and its box
};

}  // namespace kelvane::sim::panel
