#pragma once
// The project's version as text, "1.0.0.1", from the build's numbers.

#define KELVANE_TEXT_OF_(x) #x
#define KELVANE_TEXT_OF(x) KELVANE_TEXT_OF_(x)

// clang-format off
inline constexpr char kProgramVersion[] =
    KELVANE_TEXT_OF(KELVANE_VERSION_MAJOR) "."
    KELVANE_TEXT_OF(KELVANE_VERSION_MINOR) "."
    KELVANE_TEXT_OF(KELVANE_VERSION_PATCH) "."
    KELVANE_TEXT_OF(KELVANE_VERSION_TWEAK);
// clang-format on
