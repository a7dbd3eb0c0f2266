// SPDX-License-Identifier: MIT
#include "monitor/about_dlg.h"

// A plain dialog on the IDD_ABOUTBOX template that adds no data exchange and no message handlers
// to its base.
CAboutDlg::CAboutDlg() : CDialog(CAboutDlg::IDD) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

const CAboutDlg::MessageMap* CAboutDlg::GetMessageMap() const {
    static const MessageMap map{CDialog::GetThisMessageMap(), {}};
    return &map;
}
