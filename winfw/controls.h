// SPDX-License-Identifier: MIT
#pragma once
// The controls the program binds members to. Each operation is a message
// to the control, as the window system defines it.

#include "winfw/cwnd.h"

// Turns typed member calls into messages sent to the inherited window handle, packing arguments
// into WPARAM and LPARAM and converting the answers back to int or BOOL. The wrappers keep no
// state of their own, so each getter asks the control afresh. An object must first be attached to
// a window, as DDX_Control does, before its calls reach one.
class CButton : public CWnd {
public:
    int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
    // Sends no click notification.
    void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
};

class CComboBox : public CWnd {
public:
    int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
    int AddString(const char* text) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(text))); }
    // The first item at or after `startAfter` + 1 that begins with `text`.
    int SelectString(int startAfter, const char* text) {
        return int(SendMessage(CB_SELECTSTRING, WPARAM(startAfter), LPARAM(text)));
    }
    // LPARAM carries the address of a CString here, not of a character buffer, so whatever handles
    // this message must write through a CString pointer.
    void GetLBText(int index, CString& text) const {
        SendMessage(CB_GETLBTEXT, WPARAM(index), LPARAM(&text));
    }
    BOOL GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE)); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, WPARAM(show)); }
};

class CSliderCtrl : public CWnd {
public:
    int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
    // The TRUE in WPARAM asks for a redraw; LPARAM holds the position.
    void SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, LPARAM(position)); }
    int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
    // Two messages, minimum first, so the control briefly has the new minimum with the old
    // maximum.
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE) {
        SendMessage(TBM_SETRANGEMIN, WPARAM(redraw), LPARAM(minimum));
        SendMessage(TBM_SETRANGEMAX, WPARAM(redraw), LPARAM(maximum));
    }
    void SetSelection(int start, int end) {
        SendMessage(TBM_SETSELSTART, FALSE, LPARAM(start));
        SendMessage(TBM_SETSELEND, FALSE, LPARAM(end));
    }
    void GetSelection(int& start, int& end) const {
        start = int(SendMessage(TBM_GETSELSTART));
        end = int(SendMessage(TBM_GETSELEND));
    }
};
