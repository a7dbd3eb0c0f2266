// SPDX-License-Identifier: MIT
#include "res/version.h"

#include "base/version.h"

// The project's version as the block writes its numbers: "1, 0, 0, 1".
// clang-format off
constexpr char kNumbers[] =
    KELVANE_TEXT_OF(KELVANE_VERSION_MAJOR) ", "
    KELVANE_TEXT_OF(KELVANE_VERSION_MINOR) ", "
    KELVANE_TEXT_OF(KELVANE_VERSION_PATCH) ", "
    KELVANE_TEXT_OF(KELVANE_VERSION_TWEAK);
// clang-format on

const kelvane::winfw::VersionResource kVersion{
    .fileVersion = {KELVANE_VERSION_MAJOR, KELVANE_VERSION_MINOR, KELVANE_VERSION_PATCH,
                    KELVANE_VERSION_TWEAK},
    .productVersion = {KELVANE_VERSION_MAJOR, KELVANE_VERSION_MINOR, KELVANE_VERSION_PATCH,
                       KELVANE_VERSION_TWEAK},
    .fileVersionText = kNumbers,
    .productVersionText = kNumbers,
    .language = 0x0409,
    .codePage = 1200,
    .companyName = "",
    .fileDescription = "KELVANE motherboard temperature monitor",
    .internalName = "KELVANE",
    .legalCopyright = "Copyright (C) 2026 the KELVANE developers",
    .legalTrademarks = "",
    .originalFilename = "kelvane",
    .productName = "KELVANE",
};
