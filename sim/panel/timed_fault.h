// SPDX-License-Identifier: MIT
#pragma once
// One fault's row on the board panel: its switch, and beside it an "after
// N polls" box. Set to N, the box turns the switch on once the monitor has
// made N polls since the start of the run, then clears; at its lowest it
// reads "by hand" and leaves the switch alone. A poll is one timer tick of
// the monitor window.

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QSpinBox;

namespace kelvane::sim::panel {

class TimedFault final : public QWidget {
    Q_OBJECT

public:
    // The most polls the box takes: a month and more of them.
    static constexpr int kMostPolls = 999999;

    // `objectName` names the switch; the box is named after it with "After".
    TimedFault(const QString& text, const QString& objectName);

    QCheckBox* Switch() const { return switch_; }
    QSpinBox* After() const { return after_; }

    // A poll is starting, the `poll`th of the run: the switch turns on in
    // time for it once more polls have gone than the box says.
    void StartingPoll(std::uint64_t poll);

private:
    QCheckBox* switch_ = nullptr;
    QSpinBox* after_ = nullptr;
};

}  // namespace kelvane::sim::panel
