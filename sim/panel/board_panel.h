// SPDX-License-Identifier: MIT
#pragma once
// The simulated board's control panel: a window of its own beside the
// monitor, with a switch for each part and fault, each chip's temperature
// (set by hand or following a host sensor), and a live view of the bus.
//
// It stays a parentless top-level window on purpose: the monitor's warning
// boxes are modal to the monitor only, and the panel must keep taking input
// while one is up, since that is how a demo cools the board down again.
//
// Once it stands beside the monitor, nothing in it runs while the board is
// left alone: it shows what changed when the board tells of a transaction,
// a port access or a conversion.

#include <QRect>
#include <QSize>
#include <QWidget>

class QScrollArea;
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "io/ports.h"
#include "sim/board/simulated_board.h"
#include "sim/panel/access_reporting_ports.h"
#include "sim/panel/bus_view.h"
#include "sim/panel/chip_group.h"
#include "sim/panel/deferred_update.h"
#include "sim/panel/host_sensors.h"
#include "winfw/hooks.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QTimer;

namespace kelvane::sim::panel {

class TimedFault;

enum class SimChip { kLm78, kLm75 };

class BoardPanel final : public QWidget {
    Q_OBJECT

public:
    // The monitor window once it exists, else nullptr.
    using MonitorLocator = std::function<QWidget*()>;
    static QWidget* MainWindowWidget();

    static constexpr int kBusRows = BusView::kRows;

    // The board and the sensors must outlive the panel; the panel leaves
    // neither a listener nor a source behind on the board.
    BoardPanel(board::SimulatedBoard& board, HostSensorSource& sensors,
               MonitorLocator monitor = &BoardPanel::MainWindowWidget);
    ~BoardPanel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The board's ports, for the monitor to use while the panel is open:
    // the panel's count of port accesses keeps up with them.
    io::PortBackend& Ports() { return ports_; }

    // Follows the host sensor at this index of sensors.Sensors(), or with
    // nullopt, the manual controls.
    void SetSource(SimChip chip, std::optional<std::size_t> sensor);
    std::optional<std::size_t> Source(SimChip chip) const;

    // True once the panel has been moved beside the monitor.
    bool PlacedBesideMonitor() const { return placed_; }

    // The monitor's polls (its timer ticks) so far in this run. The panel
    // counts them itself, as they start; the faults set for "after N
    // polls" turn on as the count passes N.
    std::uint64_t Polls() const { return polls_; }

    // The host's controls. Each fault's switch has its "after N polls" box
    // beside it.
    struct HostControls {
        QCheckBox* present;
        QCheckBox* stuckBusy;
        QSpinBox* stuckBusyAfter;
        QCheckBox* errorBitStuck;
        QSpinBox* errorBitStuckAfter;
        QCheckBox* garbageInData0;
        QSpinBox* garbageInData0After;
        QLabel* polls;
    };

    // Where each chip's presence switches stand in its controls' `present`.
    static constexpr std::size_t kLm78OnIsa = 0;
    static constexpr std::size_t kLm78OnSmbus = 1;
    static constexpr std::size_t kLm75Present = 0;

    // The controls, part by part, for whoever drives the panel other than
    // by hand. The LM78's slider counts whole degrees, the LM75's halves.
    struct Controls {
        HostControls host;
        ChipGroup::Controls lm78;
        ChipGroup::Controls lm75;
        BusView::Controls bus;
    };
    const Controls& controls() const { return c_; }

private:
    // The smallest the panel is made on a small screen, its content then
    // scrolling.
    static constexpr int kNarrowest = 240;
    static constexpr int kShortest = 200;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;

    QWidget* BuildHost();
    ChipGroup& Chip(SimChip chip) const;
    void ShowBus();
    void TryPlaceBesideMonitor();
    void StartingPoll();

    board::SimulatedBoard& board_;
    MonitorLocator monitor_;
    ChipGroup* lm78_ = nullptr;
    ChipGroup* lm75_ = nullptr;
    BusView* bus_ = nullptr;
    std::vector<TimedFault*> hostFaults_;
    Controls c_{};
    std::uint64_t polls_ = 0;

    // A poll's accesses spread over its 420 ms of sleeps: shown together.
    DeferredUpdate busUpdate_{[this] { ShowBus(); }, std::chrono::milliseconds(500)};
    AccessReportingPorts ports_{board_, [this] { busUpdate_.Request(); }};

    std::optional<winfw::ScopedTickObserver> tickObserver_;
    QTimer* placement_ = nullptr;
    bool placed_ = false;
    QRect placedBeside_;  // the monitor's frame and the panel's size, as last placed
    QSize placedSize_;
    int settlePolls_ = 0;
};

}  // namespace kelvane::sim::panel
