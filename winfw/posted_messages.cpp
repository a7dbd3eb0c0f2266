// SPDX-License-Identifier: MIT
#include "winfw/posted_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "winfw/cwnd.h"
#include "winfw/window_handle.h"

namespace kelvane::winfw {
namespace {

struct Posted {
    const void* owner;
    std::function<void()> call;
};

class PostedQueue {
public:
    // On the window's thread.
    void Prepare() {
        if (notifier_) return;
        {
            const std::lock_guard lock(mutex_);
            if (pipe_[0] < 0 && pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
                qWarning("cannot make the window thread's message queue (%s)",
                         std::strerror(errno));
                return;
            }
        }
        // Owned by the application, so it goes with it; a later
        // application gets a notifier of its own.
        notifier_ =
            new QSocketNotifier(pipe_[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_.data(), &QSocketNotifier::activated, notifier_.data(),
                         [this] { DeliverAll(); });
    }

    bool Post(Posted posted) {
        {
            const std::lock_guard lock(mutex_);
            if (pipe_[1] < 0) return false;
            queue_.push_back(std::move(posted));
        }
        Wake();
        return true;
    }

    void Drop(const void* owner) {
        const std::lock_guard lock(mutex_);
        std::erase_if(queue_, [owner](const Posted& p) { return p.owner == owner; });
    }

private:
    void Wake() {
        // A full pipe holds a wake-up already.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(pipe_[1], &byte, 1);
    }

    void DeliverAll() {
        char bytes[64];
        while (read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        for (;;) {
            std::function<void()> call;
            {
                const std::lock_guard lock(mutex_);
                if (queue_.empty()) return;
                call = std::move(queue_.front().call);
                queue_.pop_front();
                // A handler may run a nested loop (a message box): it
                // delivers the rest meanwhile, as the window system's does.
                if (!queue_.empty()) Wake();
            }
            call();
        }
    }

    std::mutex mutex_;
    std::deque<Posted> queue_;
    int pipe_[2] = {-1, -1};  // kept for the process's life
    QPointer<QSocketNotifier> notifier_;
};

PostedQueue& Queue() {
    // Never destroyed: another thread may post until the process ends.
    static PostedQueue* queue = new PostedQueue;
    return *queue;
}

}  // namespace

void PreparePostedMessages() { Queue().Prepare(); }

void PostToWindowThread(const void* owner, std::function<void()> call) {
    Queue().Post({owner, std::move(call)});
}

void DropPosted(const void* owner) { Queue().Drop(owner); }

}  // namespace kelvane::winfw

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    namespace fw = kelvane::winfw;
    if (!window) return FALSE;
    // Looked up only when delivered, on the window's own thread.
    const bool queued = fw::Queue().Post({window, [=] {
                                              if (!fw::IsWindow(window)) return;
                                              fw::DeliveryScope scope;
                                              fw::Send(window, message, wParam, lParam);
                                          }});
    return queued ? TRUE : FALSE;
}
