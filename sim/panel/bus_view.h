// SPDX-License-Identifier: MIT
#pragma once
// The panel's view of the bus: the board's latest SMBus transactions,
// newest first, and below them how many port accesses it has seen. The
// count changes at every tick, so it stands outside the group's frame: a
// label inside would have the frame repainted around it each time.

#include <QWidget>
#include <cstdint>
#include <deque>
#include <mutex>

#include "sim/board/simulated_board.h"

class QLabel;
class QTreeWidget;

namespace kelvane::sim::panel {

class BusView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 20;

    BusView();

    // Keeps a copy; the rows change at the next Show. From any thread (the
    // board tells of a transaction on the monitor's bus thread).
    void Add(const board::Transaction& transaction);
    // Brings the rows and the access count into view, touching only what changed.
    void Show(std::uint64_t portAccesses);

    // Wide enough for every column.
    QSize sizeHint() const override;

    // The view's controls, for whoever reads the panel other than by eye.
    struct Controls {
        QTreeWidget* rows;
        QLabel* portAccesses;
    };
    Controls controls() const { return {.rows = rows_, .portAccesses = portAccesses_}; }

private:
    void ShowRows();

    QLabel* portAccesses_ = nullptr;
    QTreeWidget* rows_ = nullptr;
    int columnsWidth_ = 0;                   // as set at the start, before the last one stretched
    std::mutex mutex_;                       // for the two below
    std::deque<board::Transaction> recent_;  // newest first, at most kRows
    bool rowsChanged_ = false;
    std::uint64_t shownPortAccesses_ = ~std::uint64_t{0};
};

}  // namespace kelvane::sim::panel
