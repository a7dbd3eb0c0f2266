// SPDX-License-Identifier: MIT
// The About box's template.

#include "base/version.h"
#include "res/dialogs.h"
#include "res/resource.h"

namespace {

using kelvane::winfw::DialogItem;

// Describes the About box as constant data: an icon, two lines of text and an OK button, gathered
// into a template that is exported under its dialog id.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// "KELVANE Version 1.0": the major and minor numbers of the project's version.
constexpr char kVersionLine[] = "KELVANE Version " KELVANE_TEXT_OF(
    KELVANE_VERSION_MAJOR) "." KELVANE_TEXT_OF(KELVANE_VERSION_MINOR);

// The OK button ends at 178 + 32 = 210, inside the template's width of 217.
constexpr DialogItem kItems[] = {
    {WC_STATIC, -1, nullptr, IDR_MAINFRAME, 11, 17, 20, 20, kChild | SS_ICON, 0},
    {WC_STATIC, -1, kVersionLine, 0, 40, 10, 119, 8, kChild | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0},
    {WC_STATIC, -1, "Watches your board's temperatures", 0, 40, 25, 119, 8,
     kChild | WS_GROUP | SS_LEFT, 0},
    {WC_BUTTON, IDOK, "OK", 0, 178, 7, 32, 14, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
     0},
};

constexpr kelvane::winfw::DialogTemplate kTemplate{
    .extended = false,
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    .exStyle = 0,
    .x = 0,
    .y = 0,
    .cx = 217,
    .cy = 55,
    .caption = "About KELVANE",
    .fontFace = "MS Sans Serif",
    .pointSize = 8,
    .weight = 0,
    .italic = false,
    .charset = 1,
    .items = kItems,
};

}  // namespace

const kelvane::winfw::DialogResource kAboutDialog{IDD_ABOUTBOX, &kTemplate, {}};
