#include "res/version.h"

const kelvane::winfw::VersionResource kVersion{
    .fileVersion = {1, 0, 0, 1},
    .productVersion = {1, 0, 0, 1},
    .fileVersionText = "1, 0, 0, 1",
    .productVersionText = "1, 0, 0, 1",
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

// The build's project version and this block must not drift apart.
static_assert(KELVANE_VERSION_MAJOR == 1 && KELVANE_VERSION_MINOR == 0 &&
                  KELVANE_VERSION_PATCH == 0 && KELVANE_VERSION_TWEAK == 1,
              "project version in CMakeLists.txt and the version block disagree");
