#pragma once
// An update of some widgets that runs once the event loop is back, however
// many times it was asked for meanwhile. The board tells of every port
// access, transaction and conversion from inside the monitor's bus access;
// the widgets need to hear of a burst of them once, and not at all when
// nothing happened.

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

namespace kelvane::sim::panel {

class DeferredUpdate {
public:
    // The update runs on `context`'s thread, and never once `context` is gone.
    DeferredUpdate(QObject* context, std::function<void()> update)
        : context_(context), update_(std::move(update)) {}
    DeferredUpdate(const DeferredUpdate&) = delete;
    DeferredUpdate& operator=(const DeferredUpdate&) = delete;

    void Request() {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            context_,
            [this] {
                queued_ = false;
                update_();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* context_;
    std::function<void()> update_;
    bool queued_ = false;
};

}  // namespace kelvane::sim::panel
