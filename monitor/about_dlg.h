// SPDX-License-Identifier: MIT
#pragma once
// The About box, opened from the monitor window's system menu.

#include "res/resource.h"
#include "winfw/framework.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    enum { IDD = IDD_ABOUTBOX };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    const MessageMap* GetMessageMap() const override;
};
