// SPDX-License-Identifier: MIT
#pragma once
// The history window: both readings over the last hour, their limits, the
// time above them and each reading's lowest, highest and mean, drawn and
// as a table, kept up to date at each poll while it shows. No Qt in this
// header: the program's application code holds one and hands its Show to
// the framework's history-window opener.

#include <memory>

#include "history/history.h"
#include "winfw/win_types.h"

namespace kelvane::desktop {

class HistoryWindow {
public:
    // `history` must outlive the window.
    explicit HistoryWindow(history::History& history);
    ~HistoryWindow();
    HistoryWindow(const HistoryWindow&) = delete;
    HistoryWindow& operator=(const HistoryWindow&) = delete;

    // Opens the window beside `owner` (nullptr: wherever the desktop puts
    // it), or brings it forward when it is open already.
    void Show(HWND owner);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvane::desktop
