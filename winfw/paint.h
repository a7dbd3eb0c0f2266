// SPDX-License-Identifier: MIT
#pragma once
// Painting a window: a device context for the window being painted and the
// icon drawing the minimised window needs.

#include "winfw/cwnd.h"

class CDC {
public:
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    // Draws the icon's standard-size image with its top left at (x, y).
    BOOL DrawIcon(int x, int y, HICON icon);
};

// Valid while the window handles WM_PAINT; outside of it, draws nothing.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
};

int GetSystemMetrics(int index);
// The program's icon resource `id`; loaded once, never released.
HICON LoadIcon(UINT id);
