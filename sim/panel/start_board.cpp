#include "sim/panel/start_board.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <cmath>

#include "sim/panel/board_panel.h"

namespace kelvane::sim::panel {
namespace {

void Schedule(const FaultStart& start, QCheckBox* now, QSpinBox* afterPolls) {
    if (!start) return;
    if (*start == 0) {
        now->setChecked(true);
    } else {
        afterPolls->setValue(int(*start));
    }
}

}  // namespace

void ApplyStartSettings(const StartSettings& settings, BoardPanel& panel) {
    const BoardPanel::Controls& c = panel.controls();
    c.hostPresent->setChecked(settings.hostPresent);
    c.lm78IsaPresent->setChecked(settings.lm78On == Lm78On::kBoth ||
                                 settings.lm78On == Lm78On::kIsa);
    c.lm78SmbusPresent->setChecked(settings.lm78On == Lm78On::kBoth ||
                                   settings.lm78On == Lm78On::kSmbus);
    c.lm75Present->setChecked(settings.lm75Present);

    Schedule(settings.hostStuckBusy, c.hostStuckBusy, c.hostStuckBusyAfter);
    Schedule(settings.errorBitStuck, c.errorBitStuck, c.errorBitStuckAfter);
    Schedule(settings.garbageInData0, c.garbageInData0, c.garbageInData0After);
    Schedule(settings.lm78StopsAnswering, c.lm78StopsAnswering, c.lm78StopsAnsweringAfter);
    Schedule(settings.lm75StopsAnswering, c.lm75StopsAnswering, c.lm75StopsAnsweringAfter);

    if (settings.lm78Celsius) {
        panel.SetSource(SimChip::kLm78, std::nullopt);
        c.lm78Spin->setValue(std::floor(*settings.lm78Celsius));
    }
    if (settings.lm75Celsius) {
        panel.SetSource(SimChip::kLm75, std::nullopt);
        c.lm75Spin->setValue(*settings.lm75Celsius);
    }
}

}  // namespace kelvane::sim::panel
