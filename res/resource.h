// SPDX-License-Identifier: MIT
#pragma once
// Resource and control identifiers.

#define IDM_ABOUTBOX 0x0010
#define IDM_HISTORY 0x0020
#define IDM_AUTOSTART 0x0030
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MONITOR_DIALOG 102
#define IDS_HISTORY 103
#define IDR_MAINFRAME 128
#define IDC_SYS_TEMP 1001
#define IDC_CPU_TEMP 1011
#define IDC_LM78_ISA 1012
#define IDC_LM78_SMB 1013
#define IDC_LM75_SMB 1014
#define IDC_ACTIVITY 1015
#define IDC_ALARM 1018
#define IDC_SYS_LIMIT 1019
#define IDC_CPU_LIMIT 1021

// The poll timer of the monitor window.
#define IDT_POLL 1
