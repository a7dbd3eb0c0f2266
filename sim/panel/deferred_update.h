#pragma once
// An update of some widgets that runs once the event loop is back, however
// many times it was asked for meanwhile. The board tells of every port
// access, transaction and conversion from inside the monitor's bus access,
// on the bus thread; the widgets need to hear of a burst of them once, on
// the window's thread, and not at all when nothing happened.

#include <atomic>
#include <functional>
#include <utility>

#include "winfw/posted_messages.h"

namespace kelvane::sim::panel {

class DeferredUpdate {
public:
    // Made on the window's thread, where the update runs; never once the
    // object is gone.
    explicit DeferredUpdate(std::function<void()> update) : update_(std::move(update)) {
        winfw::PreparePostedMessages();
    }
    ~DeferredUpdate() { winfw::DropPosted(this); }
    DeferredUpdate(const DeferredUpdate&) = delete;
    DeferredUpdate& operator=(const DeferredUpdate&) = delete;

    // From any thread.
    void Request() {
        if (queued_.exchange(true)) return;
        winfw::PostToWindowThread(this, [this] {
            queued_ = false;
            update_();
        });
    }

private:
    std::function<void()> update_;
    std::atomic<bool> queued_{false};
};

}  // namespace kelvane::sim::panel
