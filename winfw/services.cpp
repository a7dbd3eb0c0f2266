// SPDX-License-Identifier: MIT
#include "winfw/services.h"

#include <utility>

namespace kelvane::winfw {
namespace {

DesktopServices& Services() {
    // Built at the first call, so code that runs during static initialisation can already use it.
    static DesktopServices services;
    return services;
}

}  // namespace

const DesktopServices& TheDesktopServices() { return Services(); }

// Returns the replaced set, so the caller can put it back.
DesktopServices detail::ExchangeDesktopServices(DesktopServices services) {
    return std::exchange(Services(), std::move(services));
}

}  // namespace kelvane::winfw
