// SPDX-License-Identifier: MIT
#pragma once
// Private, Qt side: SIGTERM, SIGINT and SIGHUP end the program the way a
// user would. Every open modal box ends, newest first, and then the main
// window closes as its Close does; the program then ends as after any
// close. The handler itself only records the signal and writes its number
// into a pipe; the rest runs on the window's thread once its event loop
// reads it. A signal recorded before (end_signals.h) is served the same
// way, by the first loop that runs.

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace kelvane::desktop {

class CloseOnSignals {
public:
    // A signal the program was started with ignored (nohup, a background
    // job) stays ignored.
    CloseOnSignals();
    // Puts back what each signal did before.
    ~CloseOnSignals();
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    void OnReadable();
    void CloseStep();

    static constexpr int kSignalCount = 3;  // SIGTERM, SIGINT, SIGHUP

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[kSignalCount] = {};
    bool installed_[kSignalCount] = {};
};

}  // namespace kelvane::desktop
