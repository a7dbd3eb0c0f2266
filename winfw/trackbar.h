// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: a trackbar that the program moves and the user only
// watches (TBS_READONLY). It is drawn as any trackbar, takes no mouse,
// wheel or key, never takes the focus, and tells assistive technology that
// it is a progress indicator whose value cannot be set.

#include <QSlider>

namespace kelvane::winfw {

class IndicatorSlider : public QSlider {
public:
    explicit IndicatorSlider(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kelvane::winfw
