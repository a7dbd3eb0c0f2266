// SPDX-License-Identifier: MIT
// The monitor window's template and the data that fills its limit lists.

#include "res/dialogs.h"
#include "res/resource.h"

namespace {

using kelvane::winfw::DialogItem;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;
// Read-only, not disabled: the readings are drawn at full contrast. Tab
// reaches them, after the controls the user sets, so that a screen reader
// can read them; the focus starts on the first of those.
constexpr DWORD kReading = kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP;
constexpr DWORD kCheckBox = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLimitList = kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT;

constexpr DialogItem kItems[] = {
    {WC_STATIC, -1, "LM78 status :", 0, 10, 10, 54, 8, kLabel, 0},
    {WC_STATIC, -1, "SYS Temp. (c) : ", 0, 22, 23, 61, 8, kLabel, 0},
    {WC_STATIC, -1, "LM75 status :", 0, 10, 35, 53, 8, kLabel, 0},
    {WC_STATIC, -1, "CPU Temp. (c) : ", 0, 23, 48, 60, 8, kLabel, 0},
    {WC_EDIT, IDC_SYS_TEMP, "", 0, 89, 21, 33, 12, kReading, 0},
    {WC_EDIT, IDC_CPU_TEMP, "", 0, 89, 46, 33, 12, kReading, 0},
    // The check boxes' texts say which way, the names also which chip.
    {WC_BUTTON, IDC_LM78_ISA, "ISA", 0, 65, 11, 23, 8, kCheckBox, 0, "LM78 on ISA"},
    {WC_BUTTON, IDC_LM78_SMB, "SMB bus", 0, 90, 11, 38, 8, kCheckBox, 0, "LM78 on SMB bus"},
    {WC_BUTTON, IDC_LM75_SMB, "SMB bus", 0, 65, 35, 38, 8, kCheckBox | WS_DISABLED, 0,
     "LM75 on SMB bus"},
    // Only the poll moves it: out of the Tab order, and deaf to the user.
    {TRACKBAR_CLASS, IDC_ACTIVITY, "Slider1", 0, 8, 3, 124, 8,
     kChild | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTH | TBS_NOTICKS | TBS_READONLY, 0, "Activity"},
    {WC_BUTTON, -1, "Menu", 0, 10, 56, 122, 24, kChild | BS_GROUPBOX, 0},
    {WC_BUTTON, IDC_ALARM, "&Alarm", 0, 13, 66, 30, 10, kCheckBox, 0},
    // Each limit box's buddy is the label to its left ("SYS:" comes after
    // its box here), whose access key reaches the box.
    {WC_COMBOBOX, IDC_SYS_LIMIT, nullptr, 0, 64, 65, 23, 30, kLimitList, 0, "SYS limit"},
    {WC_STATIC, -1, "&SYS:", 0, 46, 67, 15, 8, kLabel, 0},
    {WC_STATIC, -1, "&CPU:", 0, 89, 67, 15, 8, kLabel, 0},
    {WC_COMBOBOX, IDC_CPU_LIMIT, nullptr, 0, 107, 65, 23, 30, kLimitList, 0, "CPU limit"},
};

constexpr kelvane::winfw::DialogTemplate kTemplate{
    .extended = true,
    .style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
             DS_SETFOREGROUND | DS_SETFONT | DS_3DLOOK | DS_SYSMODAL,
    .exStyle = WS_EX_APPWINDOW,
    .x = 0,
    .y = 0,
    .cx = 138,
    .cy = 90,
    .caption = "      Quillon Technology CO., LTD.",
    .fontFace = "Fixedsys",
    .pointSize = 12,
    .weight = 0,
    .italic = false,
    .charset = 1,
    .items = kItems,
};

// Records: control id, message 0x0403 (add a list entry), length 3, the
// two digits and their terminating zero. Id 0 ends the data.
#define LIMIT_ENTRY(id, tens, units) \
    (id) & 0xFF, (id) >> 8, 0x03, 0x04, 0x03, 0x00, 0x00, 0x00, tens, units, 0x00
#define LIMIT_LIST(id)                                                                   \
    LIMIT_ENTRY(id, '3', '0'), LIMIT_ENTRY(id, '3', '5'), LIMIT_ENTRY(id, '4', '0'),     \
        LIMIT_ENTRY(id, '4', '5'), LIMIT_ENTRY(id, '5', '0'), LIMIT_ENTRY(id, '5', '5'), \
        LIMIT_ENTRY(id, '6', '0'), LIMIT_ENTRY(id, '6', '5'), LIMIT_ENTRY(id, '7', '0'), \
        LIMIT_ENTRY(id, '7', '5'), LIMIT_ENTRY(id, '8', '0'), LIMIT_ENTRY(id, '8', '5'), \
        LIMIT_ENTRY(id, '9', '0'), LIMIT_ENTRY(id, '9', '5')

constexpr std::uint8_t kInitData[] = {
    LIMIT_LIST(IDC_SYS_LIMIT),
    LIMIT_LIST(IDC_CPU_LIMIT),
    0x00,
    0x00,
};

#undef LIMIT_LIST
#undef LIMIT_ENTRY

}  // namespace

const kelvane::winfw::DialogResource kMonitorDialog{IDD_MONITOR_DIALOG, &kTemplate, kInitData};
