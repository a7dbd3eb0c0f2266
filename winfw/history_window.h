// SPDX-License-Identifier: MIT
#pragma once
// The window that draws the monitor's history is Qt-side code that the
// program puts in place at start; the monitor only asks for it to be
// shown. Without one in place (the monitor's own tests), asking does
// nothing.

#include <functional>
#include <utility>

#include "winfw/win_types.h"

namespace kelvane::winfw {

// Opens the history window beside `owner`, or brings it forward when open.
using HistoryWindowOpener = std::function<void(HWND owner)>;

namespace detail {
HistoryWindowOpener ExchangeHistoryWindowOpener(HistoryWindowOpener opener);
}

// Puts an opener in place for the life of the object, then the one before.
class ScopedHistoryWindowOpener {
public:
    explicit ScopedHistoryWindowOpener(HistoryWindowOpener opener)
        : previous_(detail::ExchangeHistoryWindowOpener(std::move(opener))) {}
    ~ScopedHistoryWindowOpener() { detail::ExchangeHistoryWindowOpener(std::move(previous_)); }
    ScopedHistoryWindowOpener(const ScopedHistoryWindowOpener&) = delete;
    ScopedHistoryWindowOpener& operator=(const ScopedHistoryWindowOpener&) = delete;

private:
    HistoryWindowOpener previous_;
};

}  // namespace kelvane::winfw

// Shows the history window for `owner`; FALSE when the program put none in place.
BOOL AfxShowHistoryWindow(HWND owner);
