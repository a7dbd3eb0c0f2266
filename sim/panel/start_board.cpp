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
        c.lm78.spin->setValue(std::floor(*settings.lm78Celsius));
    }
    if (settings.lm75Celsius) {
        panel.SetSource(SimChip::kLm75, std::nullopt);
        c.lm75.spin->setValue(*settings.lm75Celsius);
    }
}

}  // namespace kelvane::sim::panel
