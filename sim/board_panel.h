#pragma once
// The simulated board's control panel: a window of its own beside the
// monitor, with a switch for each part and fault, each chip's temperature
// (set by hand or following a host sensor), and a live view of the bus.
//
// It stays a parentless top-level window on purpose: the monitor's warning
// boxes are modal to the monitor only, and the panel must keep taking input
// while one is up, since that is how a demo cools the board down again.

#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/board/simulated_board.h"
#include "sim/host_sensors.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;
class QTreeWidget;

namespace kelvane::sim {

enum class SimChip { kLm78, kLm75 };

class BoardPanel final : public QWidget {
    Q_OBJECT

public:
    // The monitor window once it exists, else nullptr.
    using MonitorLocator = std::function<QWidget*()>;
    static QWidget* MainWindowWidget();

    static constexpr int kBusRows = 20;

    // The board and the sensors must outlive the panel; the panel leaves
    // neither a listener nor a source behind on the board.
    BoardPanel(platform::board::SimulatedBoard& board, HostSensorSource& sensors,
               MonitorLocator monitor = &BoardPanel::MainWindowWidget);
    ~BoardPanel() override;

    // Follows the host sensor at this index of sensors.Sensors(), or with
    // nullopt, the manual controls.
    void SetSource(SimChip chip, std::optional<std::size_t> sensor);
    std::optional<std::size_t> Source(SimChip chip) const;

    // True once the panel has been moved beside the monitor.
    bool PlacedBesideMonitor() const { return placed_; }

    // The controls, for whoever drives the panel other than by hand.
    struct Controls {
        QCheckBox* hostPresent;
        QCheckBox* hostStuckBusy;
        QCheckBox* errorBitStuck;
        QCheckBox* garbageInData0;

        QCheckBox* lm78IsaPresent;
        QCheckBox* lm78SmbusPresent;
        QCheckBox* lm78StopsAnswering;
        QComboBox* lm78Source;
        QSlider* lm78Slider;  // whole degrees
        QSpinBox* lm78Spin;

        QCheckBox* lm75Present;
        QCheckBox* lm75StopsAnswering;
        QComboBox* lm75Source;
        QSlider* lm75Slider;  // half degrees
        QDoubleSpinBox* lm75Spin;

        QTreeWidget* bus;
        QLabel* portAccesses;
    };
    const Controls& controls() const { return c_; }

private:
    QWidget* BuildHost();
    QWidget* BuildLm78();
    QWidget* BuildLm75();
    QWidget* BuildBus();
    void LoadFromBoard();
    void ConnectControls();

    void SetFault(bool platform::board::Faults::*fault, bool on);
    void SetLm78(int celsius);
    void SetLm75(int halfDegrees);
    void OnSourceChosen(SimChip chip, int comboIndex);
    void ShowFollowedTemperatures();

    void OnTransaction(const platform::board::Transaction& transaction);
    void RefreshBus();
    void ShowPortAccesses();
    void TryPlaceBesideMonitor();

    platform::board::SimulatedBoard& board_;
    HostSensorSource& sensors_;
    MonitorLocator monitor_;
    Controls c_{};

    std::optional<std::size_t> lm78Source_;
    std::optional<std::size_t> lm75Source_;

    std::deque<platform::board::Transaction> recent_;  // newest first, at most kBusRows
    bool busRefreshQueued_ = false;
    std::uint64_t shownPortAccesses_ = ~std::uint64_t{0};

    QTimer* placement_ = nullptr;
    QTimer* refresh_ = nullptr;
    bool placed_ = false;
    QRect placedBeside_;  // the monitor's frame and the panel's, as last placed
    QSize placedSize_;
    int settlePolls_ = 0;
};

}  // namespace kelvane::sim
