// SPDX-License-Identifier: MIT
#include "sim/panel/timed_fault.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSpinBox>

namespace kelvane::sim::panel {

TimedFault::TimedFault(const QString& text, const QString& objectName) {
    switch_ = new QCheckBox(text);
    switch_->setObjectName(objectName);
    after_ = new QSpinBox;
    after_->setObjectName(objectName + QStringLiteral("After"));
    // The special text stands in for the lowest value, so 0 must stay the minimum for "by hand" to
    // show.
    after_->setRange(0, kMostPolls);
    after_->setSpecialValueText(QStringLiteral("by hand"));
    after_->setPrefix(QStringLiteral("after "));
    after_->setSuffix(QStringLiteral(" polls"));
    after_->setAccessibleName(text + QStringLiteral(" after polls"));
    after_->setToolTip(
        QStringLiteral("Turns \"%1\" on once the monitor has made this many polls since the "
                       "start (one every 3 seconds)")
            .arg(text));
    // Typing "12" must not arm it at 1 on its way.
    after_->setKeyboardTracking(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(switch_, 1);
    row->addWidget(after_);
}

void TimedFault::StartingPoll(std::uint64_t poll) {
    const int after = after_->value();
    // `poll` counts the one now starting, hence <=: with 3 in the box, polls 1 to 3 pass and poll
    // 4 turns the switch on.
    if (after == 0 || poll <= std::uint64_t(after)) return;
    // Cleared so that it fires once: later polls return early, and a switch turned off again by
    // hand stays off.
    after_->setValue(0);
    switch_->setChecked(true);
}

}  // namespace kelvane::sim::panel
