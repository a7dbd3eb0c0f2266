// SPDX-License-Identifier: MIT
// Window timers. A tick is queued rather than delivered from the timer's
// own signal: Qt does not fire a timer again while its signal is still
// being handled, and the program opens message boxes from a tick while
// later ticks must keep coming. As with the window system, at most one
// tick per timer waits to be delivered.

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "winfw/cwnd.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {
namespace {

void DeliverTick(const QPointer<QWidget>& widget, UINT_PTR id) {
    HWND window = HandleOfWidget(widget);
    if (!window) return;
    const auto slot = window->timers.find(id);
    if (slot == window->timers.end()) return;
    slot->second.pending = false;
    // Killed meanwhile: the tick goes with the timer.
    if (!slot->second.timer || !slot->second.timer->isActive()) return;
    DeliveryScope scope;
    Send(window, WM_TIMER, id, 0);
}

void QueueTick(const QPointer<QWidget>& widget, UINT_PTR id) {
    HWND window = HandleOfWidget(widget);
    if (!window) return;
    const auto slot = window->timers.find(id);
    if (slot == window->timers.end() || slot->second.pending) return;
    slot->second.pending = true;
    QMetaObject::invokeMethod(
        widget, [widget, id] { DeliverTick(widget, id); }, Qt::QueuedConnection);
}

}  // namespace

void StopTimers(WindowHandle& window) {
    for (auto& [id, slot] : window.timers) {
        if (slot.timer) slot.timer->stop();
    }
}

}  // namespace kelvane::winfw

namespace fw = kelvane::winfw;

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void* timerProc) {
    if (timerProc || !fw::IsWindow(m_hWnd) || !m_hWnd->widget) return 0;
    QPointer<QWidget> widget = m_hWnd->widget;
    fw::TimerSlot& slot = m_hWnd->timers[id];
    if (!slot.timer) {
        slot.timer = new QTimer(widget);
        slot.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(slot.timer, &QTimer::timeout, widget,
                         [widget, id] { fw::QueueTick(widget, id); });
    }
    // Program milliseconds, compressed in tests; never under a millisecond.
    const auto micros = kelvane::base::RealDuration(elapse).count();
    const int interval = std::max(1, int(std::lround(double(micros) / 1000.0)));
    slot.timer->start(interval);  // the same id again restarts it
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    if (!fw::IsWindow(m_hWnd)) return FALSE;
    const auto slot = m_hWnd->timers.find(id);
    if (slot == m_hWnd->timers.end() || !slot->second.timer || !slot->second.timer->isActive()) {
        return FALSE;
    }
    slot->second.timer->stop();
    return TRUE;
}
