// SPDX-License-Identifier: MIT
#include "winfw/trackbar.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace kelvane::winfw {
namespace {

// Qt's own interface for a slider lets a screen reader set its value; an
// indicator's value is the program's alone.
class IndicatorAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit IndicatorAccessible(IndicatorSlider* slider)
        : QAccessibleWidget(slider, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QVariant currentValue() const override { return Slider()->value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
};

QAccessibleInterface* IndicatorFactory(const QString&, QObject* object) {
    // Asked for every slider's class; only the indicators are ours.
    auto* indicator = dynamic_cast<IndicatorSlider*>(object);
    return indicator ? new IndicatorAccessible(indicator) : nullptr;
}

}  // namespace

IndicatorSlider::IndicatorSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    static const bool installed = [] {
        QAccessible::installFactory(&IndicatorFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::NoFocus);
}

// Ignored, so they go on to the dialog as on any inert part of it.
void IndicatorSlider::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void IndicatorSlider::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
void IndicatorSlider::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
void IndicatorSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }
void IndicatorSlider::keyPressEvent(QKeyEvent* event) { event->ignore(); }

}  // namespace kelvane::winfw
