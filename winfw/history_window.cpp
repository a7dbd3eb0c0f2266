// SPDX-License-Identifier: MIT
#include "winfw/history_window.h"

namespace kelvane::winfw {
namespace {
HistoryWindowOpener& Opener() {
    static HistoryWindowOpener opener;
    return opener;
}
}  // namespace

HistoryWindowOpener detail::ExchangeHistoryWindowOpener(HistoryWindowOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

}  // namespace kelvane::winfw

BOOL AfxShowHistoryWindow(HWND owner) {
    const kelvane::winfw::HistoryWindowOpener& opener = kelvane::winfw::Opener();
    if (!opener) return FALSE;
    // A copy: the opener may put another in place while it runs.
    const kelvane::winfw::HistoryWindowOpener call = opener;
    call(owner);
    return TRUE;
}
