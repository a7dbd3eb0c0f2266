// SPDX-License-Identifier: MIT
#pragma once
// An update of some widgets that runs once the event loop is back, however
// many times it was asked for meanwhile. The board tells of every port
// access, transaction and conversion from inside the monitor's bus access,
// on the bus thread; the widgets need to hear of a burst of them once, on
// the window's thread, and not at all when nothing happened.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

#include "winfw/posted_messages.h"

namespace kelvane::sim::panel {

class DeferredUpdate {
public:
    // Made on the window's thread, where the update runs; never once the
    // object is gone. With a `gap`, the update waits that long after the
    // first request, so that a burst spread over time (a poll's accesses,
    // which the bus thread makes while the window's thread is free to
    // show each) comes into view at once.
    explicit DeferredUpdate(std::function<void()> update,
                            std::chrono::milliseconds gap = std::chrono::milliseconds(0))
        : update_(std::move(update)), gap_(gap) {
        winfw::PreparePostedMessages();
    }
    ~DeferredUpdate() { winfw::DropPosted(this); }
    DeferredUpdate(const DeferredUpdate&) = delete;
    DeferredUpdate& operator=(const DeferredUpdate&) = delete;

    // From any thread.
    void Request() {
        if (queued_.exchange(true)) return;
        winfw::PostToWindowThread(this, [this] {
            if (gap_.count() == 0) return Run();
            QTimer::singleShot(gap_, &context_, [this] { Run(); });
        });
    }

private:
    void Run() {
        queued_ = false;
        update_();
    }

    std::function<void()> update_;
    std::chrono::milliseconds gap_;
    QObject context_;  // a pending wait goes with the object
    std::atomic<bool> queued_{false};
};

}  // namespace kelvane::sim::panel
