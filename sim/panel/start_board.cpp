// SPDX-License-Identifier: MIT
#include "sim/panel/start_board.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>
#include <algorithm>
#include <cmath>

#include "sim/panel/board_panel.h"

namespace kelvane::sim::panel {
namespace {

// A start of 0 goes to the switch because the box takes its own 0 as "by hand" and would leave the
// fault off. An unset start leaves both controls as they are.
void Schedule(const FaultStart& start, QCheckBox* now, QSpinBox* afterPolls) {
    if (!start) return;
    if (*start == 0) {
        now->setChecked(true);
    } else {
        afterPolls->setValue(int(*start));
    }
}

// The chips' temperature controls: whole degrees for the LM78, halves for
// the LM75 (its box shows one decimal), from -55 to 125.
constexpr double kMinCelsius = -55;
constexpr double kMaxCelsius = 125;

// Rounds down below zero too: 40.9 gives 40 and -0.5 gives -1, while 130 stops at 125.
double Lm78AsControlled(double celsius) {
    return std::clamp(std::floor(celsius), kMinCelsius, kMaxCelsius);
}

double Lm75AsControlled(double celsius) {
    // The box rounds to its one decimal as QDoubleSpinBox does, then the
    // chip takes half degrees.
    const double shown =
        QString::number(std::clamp(celsius, kMinCelsius, kMaxCelsius), 'f', 1).toDouble();
    // Doubling, rounding and halving lands on a half degree: 40.74 shows as 40.7, doubles to 81.4,
    // rounds to 81 and gives 40.5.
    return double(std::lround(shown * 2)) / 2;
}

}  // namespace

void ApplyStartSettings(const StartSettings& settings, board::SimulatedBoard& board) {
    board.SetHostPresent(settings.hostPresent);
    board.SetLm78IsaPresent(settings.lm78On == Lm78On::kBoth || settings.lm78On == Lm78On::kIsa);
    board.SetLm78SmbusPresent(settings.lm78On == Lm78On::kBoth ||
                              settings.lm78On == Lm78On::kSmbus);
    board.SetLm75Present(settings.lm75Present);

    // True only for a start that is set and is 0; an unset one, or one after N polls, adds nothing
    // here.
    const auto fromStart = [](const FaultStart& start) { return start && *start == 0; };
    // Read, added to and written back as one set: with |= a fault already on in the board stays
    // on, whatever the settings say.
    board::Faults faults = board.GetFaults();
    faults.hostStuckBusy |= fromStart(settings.hostStuckBusy);
    faults.errorBitStuck |= fromStart(settings.errorBitStuck);
    faults.garbageInData0 |= fromStart(settings.garbageInData0);
    faults.lm78StopsAnswering |= fromStart(settings.lm78StopsAnswering);
    faults.lm75StopsAnswering |= fromStart(settings.lm75StopsAnswering);
    board.SetFaults(faults);

    if (settings.lm78Celsius) {
        board.SetLm78Source(nullptr);
        board.SetLm78Temperature(Lm78AsControlled(*settings.lm78Celsius));
    }
    if (settings.lm75Celsius) {
        board.SetLm75Source(nullptr);
        board.SetLm75Temperature(Lm75AsControlled(*settings.lm75Celsius));
    }
}

// Each presence box is set either way, on or off, while faults are only switched on or scheduled,
// so a fault switch that is already on stays on.
void ApplyStartSettings(const StartSettings& settings, BoardPanel& panel) {
    const BoardPanel::Controls& c = panel.controls();
    c.host.present->setChecked(settings.hostPresent);
    c.lm78.present[BoardPanel::kLm78OnIsa]->setChecked(settings.lm78On == Lm78On::kBoth ||
                                                       settings.lm78On == Lm78On::kIsa);
    c.lm78.present[BoardPanel::kLm78OnSmbus]->setChecked(settings.lm78On == Lm78On::kBoth ||
                                                         settings.lm78On == Lm78On::kSmbus);
    c.lm75.present[BoardPanel::kLm75Present]->setChecked(settings.lm75Present);

    Schedule(settings.hostStuckBusy, c.host.stuckBusy, c.host.stuckBusyAfter);
    Schedule(settings.errorBitStuck, c.host.errorBitStuck, c.host.errorBitStuckAfter);
    Schedule(settings.garbageInData0, c.host.garbageInData0, c.host.garbageInData0After);
    Schedule(settings.lm78StopsAnswering, c.lm78.stopsAnswering, c.lm78.stopsAnsweringAfter);
    Schedule(settings.lm75StopsAnswering, c.lm75.stopsAnswering, c.lm75.stopsAnsweringAfter);

    if (settings.lm78Celsius) {
        panel.SetSource(SimChip::kLm78, std::nullopt);
        // Floored here so that both overloads agree: -0.5 becomes -1, as in Lm78AsControlled. The
        // LM75 value below goes in as given, because its box does the rounding to one decimal.
        c.lm78.spin->setValue(std::floor(*settings.lm78Celsius));
    }
    if (settings.lm75Celsius) {
        panel.SetSource(SimChip::kLm75, std::nullopt);
        c.lm75.spin->setValue(*settings.lm75Celsius);
    }
}

}  // namespace kelvane::sim::panel
